#pragma once
#include <QDialog>
#include <memory>

#include "platform/ReportDocument.h"

class Database;
class QLabel;
class QTabWidget;

// "Reports": holds the "EMC Verification" report over the last build's work
// tables. The window itself is never shown, only the report's preview.
class TfrmReports : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmReports(QWidget* parent = nullptr);
  ~TfrmReports() override;

  QTabWidget* PageControl1;  // one page, "EMC Professional"
  // The page footer's file name: the interchange writers set it to
  // "File Name:  " + the claim file's name, and it keeps the last one.
  QLabel* QRLabel1;
  QLabel* QRLabel11;  // the page footer's "EDI Version: " line

  // The work tables of the folder (the practice's product folder), open only
  // while a report is made; the claims dialog disconnects it before a build.
  std::unique_ptr<Database> connVorlandRep;
  void connectWorkTables(const QString& folder);
  void disconnectWorkTables();

  // The report over the connected work tables.
  ReportDocument renderVerification();
  // Connects to the folder's work tables, shows the print dialog first when
  // printerPrompt, shows the preview until the user closes it, and
  // disconnects. True when the user printed from the preview.
  bool PreviewVerification(const QString& folder, bool printerPrompt);

  void TitleBand1BeforePrint();
};
