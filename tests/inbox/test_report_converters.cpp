// The dispatcher table of the report converters, window-free, and the
// clearinghouse reports' amount format.
#include <gtest/gtest.h>

#include "inbox/ReportConverters.h"
#include "inbox/converters/ClearinghouseReports.h"

using namespace ReportConverters;

namespace {

QStringList slotsFor(const QString& ext, const QString& partner, const QStringList& lines = {"LINE"}) {
  const ReportSource source{"FILE." + ext, ext, "/reports/FILE." + ext, partner};
  QStringList names;
  for (const ConverterSlot& slot : ConverterSlots())
    if (slot.applies(source, lines)) names << slot.name;
  return names;
}

ConvertedReport addsHeader(const QStringList& lines, const ReportSource& source) {
  QStringList out{"REPORT " + source.fileName};
  out += lines;
  return {out, ReportColour::Blue};
}

}  // namespace

TEST(ConverterSlots, NineSlotsInTheirOrder) {
  QStringList names;
  for (const ConverterSlot& slot : ConverterSlots()) names << slot.name;
  EXPECT_EQ(names, QStringList({"ConvertEBR", "ConvertIBR", "ConvertDPR", "Convert277CA", "Convert27S", "Convert997",
                                "Convert999", "ConvertRSPpi", "ConvertCAREVUCSV"}));
  EXPECT_NE(ConverterSlotNamed("Convert997"), nullptr);
  EXPECT_EQ(ConverterSlotNamed("ConvertXYZ"), nullptr);
}

TEST(ConverterSlots, EachKindReachesItsSlotOnlyForItsPartners) {
  struct Case {
    const char* ext;
    const char* partner;
    QStringList lines;
    QStringList expected;
  };
  const QStringList csvHead = {"OrigCHClaimID,PayerID,Amount"};
  const QStringList quotedHead = {"\"OrigCHClaimID\",\"PayerID\""};
  const Case cases[] = {
      {"EBR", "AVAILITY", {"X"}, {"ConvertEBR"}},
      {"EBR", "CLAIMMD", {"X"}, {}},
      {"IBR", "AVAILITY", {"X"}, {"ConvertIBR"}},
      {"IBR", "CLAIMMD", {"X"}, {"ConvertIBR"}},
      {"IBR", "NAVICURE", {"X"}, {}},
      {"DPR", "CLAIMMD", {"X"}, {"ConvertDPR"}},
      {"DPR", "ZIRMED", {"X"}, {}},
      {"277CA", "NAVICURE", {"X"}, {"Convert277CA"}},
      {"277", "NAVICURE", {"X"}, {}},
      {"27S", "TMHP", {"X"}, {"Convert27S"}},
      {"997", "ZIRMED", {"X"}, {"Convert997"}},
      {"999", "ZIRMED", {"X"}, {"Convert999"}},
      {"TA1", "ZIRMED", {"X"}, {"Convert999"}},
      {"RSP", "PRACTICEINSIGHT", {"X"}, {"ConvertRSPpi"}},
      {"INS", "PRACTICEINSIGHT", {"X"}, {"ConvertRSPpi"}},
      {"", "PRACTICEINSIGHT", {"X"}, {}},
      {"RSP", "CAREVU", {"X"}, {}},
      {"CSV", "CAREVU", csvHead, {"ConvertCAREVUCSV"}},
      {"RSP", "CAREVU", quotedHead, {"ConvertCAREVUCSV"}},
      {"CSV", "CAREVU", {"PayerID,OrigCHClaimID"}, {}},
      {"CSV", "CAREVU", {}, {}},
      {"CSV", "AVAILITY", csvHead, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + " " + c.partner);
    EXPECT_EQ(slotsFor(c.ext, c.partner, c.lines), c.expected);
  }
}

TEST(ConverterSlots, ConvertReportRunsTheSlotsWhoseConditionHolds) {
  const ReportSource status{"CLAIMACK.277", "277CA", "/reports/CLAIMACK.277", "AVAILITY"};
  // A file that no slot takes shows as loaded.
  const ConvertedReport raw = ConvertReport({"ISA*00", "STC*A1:20~"}, {"NOTES.TXT", "TXT", "/reports/NOTES.TXT", "AVAILITY"});
  EXPECT_EQ(raw.lines, QStringList({"ISA*00", "STC*A1:20~"}));
  EXPECT_EQ(raw.colour, ReportColour::Unchanged);
  {
    SlotOverride converted("Convert277CA", addsHeader);
    const ConvertedReport report = ConvertReport({"ISA*00"}, status);
    EXPECT_EQ(report.lines, QStringList({"REPORT CLAIMACK.277", "ISA*00"}));
    EXPECT_EQ(report.colour, ReportColour::Blue);
    // A slot whose condition does not hold is not run.
    SlotOverride other("Convert27S", addsHeader);
    EXPECT_EQ(ConvertReport({"ISA*00"}, {"RESP.IBR", "IBR", "/reports/RESP.IBR", "TMHP"}).lines, QStringList({"ISA*00"}));
  }
  EXPECT_EQ(ConverterSlotNamed("Convert277CA")->convert, &Convert277CA);  // the override has gone
  EXPECT_THROW(SlotOverride("NoSuchSlot", addsHeader), std::invalid_argument);
}

TEST(FormatStrAmt, ClearinghouseAmounts) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "0.00"}, {"12", "12.00"}, {"12.5", "12.50"}, {"12.50", "12.50"}, {"0.5", "0.50"},
      {".5", ".50"}, {"12.", "12."},  {"12.505", "12.505"}, {"-3", "-3.00"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FormatStrAmt(in), out) << in;
}
