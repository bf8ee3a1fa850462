#pragma once
// The inbox window under test: a receiver whose index already holds one file
// of each kind, and looks at the grid and the viewer.
#include <QCheckBox>
#include <QTextEdit>

#include "inbox/TfrmPostTransmit.h"
#include "platform/Database.h"
#include "tests/inbox/InboxTestSupport.h"
#include "tests/support/DialogScript.h"

namespace InboxWindowTest {

using namespace InboxTest;

struct Indexed {
  const char* name;
  const char* ext;
  int type;
  const char* date;
  const char* text;  // nullptr: no file in the folder
};

// An IBR batch header whose free text is "needle", and the report it shows.
inline constexpr const char* kBatchIbr = "1|20240112|1030||AVAIL01|FCN01|1|125.00|1|125.00|0|0.00|needle|CUST01||ORIG.837|\n";
inline const QString kBatchIbrShown = QStringList({"", QString(94, '*'), "Batch Received:    20240112 : 1030",
                                                   "Availity Batch ID: AVAIL01   File Control Number: FCN01",
                                                   "Customer ID : CUST01\tOriginal File Name : ORIG.837",
                                                   "   Total Claims Received: 1\tTotal Amount Received: 125.00",
                                                   "   Claims Accepted: 1\t\tAccepted Amount: 125.00",
                                                   "   Claims Rejected: 0\t\tRejected Amount: 0.00", "needle"})
                                          .join('\n');

// One row of each kind the views tell apart, a day apart, so the grid's Date
// order is the order below; file names sort otherwise.
inline const Indexed kFixtureIndex[] = {
    {"000000123.837", "837", 5, "2024-01-10", "ISA*00*CLAIM FILE~\nGS*HC~\n"},
    {"INTERCHANGE.TA1", "TA1", 5, "2024-01-11", "ISA*00*TA1 ACK~\nTA1*000000123*240115*1200*A*000~\n"},
    {"BATCH01.IBR", "IBR", 10, "2024-01-12", kBatchIbr},
    {"BATCH01.EBR", "EBR", 10, "2024-01-13", "EBR HEADER|AVAIL01\n"},
    {"BATCH01.DPR", "DPR", 10, "2024-01-14", "DPR HEADER|AVAIL01\n"},
    {"ACK0001.997", "997", 10, "2024-01-15", "ISA*00*997 ACK~\nAK1*HC*123~\n"},
    {"ACK0002.999", "999", 10, "2024-01-16", "ISA*00*999 ACK~\nAK1*HC*124~\n"},
    {"CLAIMACK.277", "277CA", 10, "2024-01-17", "ISA*00*277CA~\nSTC*A1:20*20240115~\n"},
    {"STATEMENT.PDF", "PDF", 10, "2024-01-18", "%PDF-1.4\n"},
    {"OLDACK.ACK", "ACK", 8, "2024-01-19", "OLD ACKNOWLEDGEMENT\n"},
};

// The fixture's acknowledgements are stand-ins rather than real ones: tests of
// the window that read their text hold this to see them as loaded (the
// converters have tests of their own).
struct RawAcknowledgements {
  ReportConverters::SlotOverride raw997{"Convert997", ReportConverters::ShowAsLoaded};
  ReportConverters::SlotOverride raw999{"Convert999", ReportConverters::ShowAsLoaded};
};

inline ReportRow rowOf(const Indexed& f) {
  ReportRow r;
  r.FileName = f.name;
  r.EXT = f.ext;
  r.Type = f.type;
  r.Date = f.date;
  r.Amount = "0";
  return r;
}

// Rows in the index of folder (its table created as the inbox opens it), and
// their files beside it.
inline void addRows(ReportIndex& index, const QString& folder, std::initializer_list<Indexed> files) {
  for (const Indexed& f : files) {
    index.qryAddFile(rowOf(f));
    if (f.text) writeFile(folder + f.name, f.text);
  }
}

inline void addFixtureIndex(ReportIndex& index, const QString& folder) {
  for (const Indexed& f : kFixtureIndex) {
    index.qryAddFile(rowOf(f));
    if (f.text) writeFile(folder + f.name, f.text);
  }
}

// The practice's claim status code tables, so that showing a 277CA fetches
// nothing.
inline void placeClaimStatusTables() {
  std::unique_ptr<Database> shared = Database::openFolder(receiverSettings().SharedProductDirectory);
  for (const char* table : {"ClaimStatusCodes", "ClaimStatusCategoryCodes"})
    shared->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (\"Code\" TEXT, \"Description\" TEXT)").arg(table));
}

// The inbox of a receiver, its live index filled with the fixture rows.
struct Inbox : Receiver {
  explicit Inbox(const QString& partner = "AVAILITY", bool fixtureRows = true) : Receiver(partner) {
    receiverSettings().InboxSettingsFile = receiverSettings().UserProductDirectory + partner + "_SUB01_1.ini";
    if (fixtureRows) addFixtureIndex(index(), reports());
    placeClaimStatusTables();
    inbox().connPostTransmit.close();
  }
  TfrmPostTransmit& w() { return inbox(); }
  // The window as ViewReports leaves it just before it is shown.
  void open(const QString& folder = QString()) {
    ASSERT_TRUE(w().OpenReports(folder.isEmpty() ? reports() : folder, QString()));
  }
  QStringList displayed() {
    QStringList names;
    for (int i = 0; i < w().DisplayedRowCount(); ++i) names << w().DisplayedRow(i).FileName;
    return names;
  }
  QString focused() {
    const auto row = w().FocusedRow();
    return row ? row->FileName : QString();
  }
  QString viewer() { return w().reFile->toPlainText(); }
  bool focus(const QString& name) { return w().FocusFileName(name); }
  QList<ReportRow> rows() { return index().qryReportsx(); }
};

}  // namespace InboxWindowTest
