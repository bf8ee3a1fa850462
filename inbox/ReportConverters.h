#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

// Turning a received report into the readable text the inbox shows and
// prints. Nothing here knows of a window: the inbox's viewer, printing and
// tests all call ConvertReport on the lines of a file.
//
// A converter is a function from the file's lines (as loaded, one entry a
// line, line breaks removed) to the report's lines plus a colour for the whole
// text. The colour is a cue for the user only; nothing decides by it.
//
// The dispatcher table (ConverterSlots) holds one slot per kind of report, in
// the order the inbox tries them, each with the condition under which it runs.
// Every slot whose condition holds runs, in order, each on the lines the one
// before it produced (a condition may look at those lines). A slot whose
// converter is not written yet holds ShowAsLoaded, so its reports show as they
// came. To add a converter: write it as a ReportConverter in a file of its own,
// include that file's header in ReportConverters.cpp and put the function into
// its slot's row; the slot's name, order and condition stay.
//
// A converter that fails throws. ReportConversionError carries the report as
// far as it was written, which the viewer then shows; any other exception
// leaves the viewer with the lines as loaded. Either way the inbox shows
// "An Error Occured in viewing the file " and the file's path.

enum class ReportColour { Unchanged, Red, Blue };  // Red: rejections; Blue: partly accepted

struct ConvertedReport {
  QStringList lines;
  ReportColour colour = ReportColour::Unchanged;
};

// What a converter may need besides the lines.
struct ReportSource {
  QString fileName;     // the index row's FileName (some reports carry a batch id in it)
  QString ext;          // the index row's EXT
  QString path;         // the file the lines were read from
  QString partnerCode;  // the receiver's clearinghouse partner word
};

using ReportConverter = ConvertedReport (*)(const QStringList& lines, const ReportSource& source);

class ReportConversionError : public std::runtime_error {
 public:
  ReportConversionError(const QString& message, const QStringList& partial)
      : std::runtime_error(message.toStdString()), message_(message), partial_(partial) {}
  QString message() const { return message_; }
  // The report as far as it was written; empty when there is nothing to show.
  const QStringList& partial() const { return partial_; }

 private:
  QString message_;
  QStringList partial_;
};

struct ConverterSlot {
  const char* name;  // the converter's name ("Convert997"), for printing and error texts
  // Whether the slot runs for this report; lines are the report's lines so far.
  bool (*applies)(const ReportSource& source, const QStringList& lines);
  ReportConverter convert;
};

namespace ReportConverters {

// The slots in the order they are tried:
//   ConvertEBR       EXT "EBR", partner AVAILITY
//   ConvertIBR       EXT "IBR", partner AVAILITY or CLAIMMD
//   ConvertDPR       EXT "DPR", partner AVAILITY or CLAIMMD
//   Convert277CA     EXT "277CA"
//   Convert27S       EXT "27S"
//   Convert997       EXT "997"
//   Convert999       EXT "999" or "TA1"
//   ConvertRSPpi     partner PRACTICEINSIGHT, EXT "RSP" or "INS"
//   ConvertCAREVUCSV partner CAREVU, first line begins OrigCHClaimID (bare or quoted)
const QList<ConverterSlot>& ConverterSlots();
// The slot of that name; null when there is none.
const ConverterSlot* ConverterSlotNamed(const QString& name);

// Runs every slot whose condition holds, in order. The colour is the last one
// a converter set. Throws what a converter throws.
ConvertedReport ConvertReport(const QStringList& lines, const ReportSource& source);

// The converter of a slot whose converter is still to come: the lines as loaded.
ConvertedReport ShowAsLoaded(const QStringList& lines, const ReportSource& source);

// Puts another converter into a named slot for as long as it lives, so that a
// test can see which slot a report reaches and what the viewer does with a
// colour or a failure. Throws std::invalid_argument for an unknown name.
class SlotOverride {
 public:
  SlotOverride(const QString& name, ReportConverter convert);
  ~SlotOverride();
  SlotOverride(const SlotOverride&) = delete;
  SlotOverride& operator=(const SlotOverride&) = delete;

 private:
  int slot_;
  ReportConverter previous_;
};

}  // namespace ReportConverters

// The amount format of the clearinghouse reports: an empty text gives "0.00";
// a text with one decimal after its '.' ("12.5") gets a "0"; one without '.'
// gets ".00"; any other text is returned as it is.
QString FormatStrAmt(const QString& amount);
