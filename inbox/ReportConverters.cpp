#include "inbox/ReportConverters.h"

#include <stdexcept>

#include "inbox/AcknowledgementReport.h"
#include "inbox/converters/ClearinghouseReports.h"

namespace ReportConverters {

namespace {

bool partnerIs(const ReportSource& s, std::initializer_list<const char*> partners) {
  for (const char* p : partners)
    if (s.partnerCode == QLatin1String(p)) return true;
  return false;
}

bool extIs(const ReportSource& s, std::initializer_list<const char*> kinds) {
  for (const char* k : kinds)
    if (s.ext == QLatin1String(k)) return true;
  return false;
}

bool ebr(const ReportSource& s, const QStringList&) { return extIs(s, {"EBR"}) && partnerIs(s, {"AVAILITY"}); }
bool ibr(const ReportSource& s, const QStringList&) { return extIs(s, {"IBR"}) && partnerIs(s, {"AVAILITY", "CLAIMMD"}); }
bool dpr(const ReportSource& s, const QStringList&) { return extIs(s, {"DPR"}) && partnerIs(s, {"AVAILITY", "CLAIMMD"}); }
bool claimStatus(const ReportSource& s, const QStringList&) { return extIs(s, {"277CA"}); }
bool tmhpStatus(const ReportSource& s, const QStringList&) { return extIs(s, {"27S"}); }
bool ack997(const ReportSource& s, const QStringList&) { return extIs(s, {"997"}); }
bool ack999(const ReportSource& s, const QStringList&) { return extIs(s, {"999", "TA1"}); }
// An empty EXT never matches: ";;" does not occur within the list.
bool practiceInsight(const ReportSource& s, const QStringList&) {
  return partnerIs(s, {"PRACTICEINSIGHT"}) && extIs(s, {"RSP", "INS"});
}
// CareVu's CSV summary is known by its header, whatever the file is called.
bool careVuCsv(const ReportSource& s, const QStringList& lines) {
  if (!partnerIs(s, {"CAREVU"}) || lines.isEmpty()) return false;
  const QString& first = lines.first();
  return first.startsWith(QLatin1String("OrigCHClaimID")) || first.startsWith(QLatin1String("\"OrigCHClaimID\",\""));
}

QList<ConverterSlot>& slotTable() {
  static QList<ConverterSlot> table = {
      {"ConvertEBR", ebr, ConvertEBR},
      {"ConvertIBR", ibr, ConvertIBR},
      {"ConvertDPR", dpr, ConvertDPR},
      {"Convert277CA", claimStatus, Convert277CA},
      {"Convert27S", tmhpStatus, Convert27S},
      {"Convert997", ack997, Convert997},
      {"Convert999", ack999, Convert999},
      {"ConvertRSPpi", practiceInsight, ConvertRSPpi},
      {"ConvertCAREVUCSV", careVuCsv, ConvertCAREVUCSV},
  };
  return table;
}

}  // namespace

const QList<ConverterSlot>& ConverterSlots() { return slotTable(); }

const ConverterSlot* ConverterSlotNamed(const QString& name) {
  for (const ConverterSlot& slot : ConverterSlots())
    if (name == QLatin1String(slot.name)) return &slot;
  return nullptr;
}

ConvertedReport ConvertReport(const QStringList& lines, const ReportSource& source) {
  ConvertedReport report{lines, ReportColour::Unchanged};
  for (const ConverterSlot& slot : ConverterSlots()) {
    if (!slot.applies(source, report.lines)) continue;
    ConvertedReport next = slot.convert(report.lines, source);
    if (next.colour == ReportColour::Unchanged) next.colour = report.colour;
    report = std::move(next);
  }
  return report;
}

ConvertedReport ShowAsLoaded(const QStringList& lines, const ReportSource&) { return {lines, ReportColour::Unchanged}; }

SlotOverride::SlotOverride(const QString& name, ReportConverter convert) : slot_(-1), previous_(nullptr) {
  QList<ConverterSlot>& table = slotTable();
  for (int i = 0; i < table.size(); ++i)
    if (name == QLatin1String(table[i].name)) slot_ = i;
  if (slot_ < 0) throw std::invalid_argument("no converter slot named " + name.toStdString());
  previous_ = table[slot_].convert;
  table[slot_].convert = convert;
}

SlotOverride::~SlotOverride() { slotTable()[slot_].convert = previous_; }

}  // namespace ReportConverters

QString FormatStrAmt(const QString& amount) {
  if (amount.isEmpty()) return QStringLiteral("0.00");
  if (!amount.contains(u'.')) return amount + QStringLiteral(".00");
  if (amount.size() >= 2 && amount.at(amount.size() - 2) == u'.') return amount + u'0';
  return amount;
}
