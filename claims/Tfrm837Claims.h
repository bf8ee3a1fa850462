#pragma once
#include <QDate>
#include <QDialog>
#include <QPair>
#include <QString>
#include <QStringList>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class RadioGroup;

// "Electronic Claims": where the user sends claims. It collects the claim
// filters, the claim sequence and the claim type, runs the builder, shows the
// verification report, asks whether to send, hands the file to the
// clearinghouse (TransmitClaims), marks the claims billed, records the batch,
// copies the file to the claim export folder and downloads the waiting
// files (ReceiveOnly). It also opens the report inbox and the last
// verification report.
//
// The dispatch (TransmitClaims, ReceiveOnly) lives in claims/TransmitDispatch.cpp
// with its partner table; the billing write-back (SetBillStatus1/2) in
// claims/BillingStatus.cpp.
class Tfrm837Claims : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm837Claims(QWidget* parent = nullptr);

  QTabWidget* PageControl1;

  // Buttons on the right.
  QPushButton* Button1;         // "&Send Claims"
  QPushButton* btnDownload;     // "Download"
  QPushButton* btnViewReports;  // "View Reports"
  QPushButton* Button4;         // "Open Verifcation"
  QPushButton* Button3;         // "Primary EOB", hidden, no action
  QPushButton* Button2;         // "&Close"

  // "Send Claims"
  RadioGroup* rgClaimSeq;       // "Primary", "Secondary"
  RadioGroup* rgClaimType;      // "Professional (1500)", "Institutional (UB)"
  RadioGroup* rgTHCICQuarter;   // shown only with the claim option "THCIC Data Collection"

  // "Filters"
  QLineEdit* edtChartFrm;
  QLineEdit* edtChartTo;
  QPushButton* btnChartFrm;     // the patient search for each chart field
  QPushButton* btnChartTo;
  QLineEdit* edtClaimFrm;
  QLineEdit* edtClaimTo;
  QLineEdit* edtProviderFrm;
  QLineEdit* edtProviderTo;
  QPushButton* btnProviderFrm;  // the provider search for each provider field
  QPushButton* btnProviderTo;
  QLineEdit* edtCodeFrm;
  QLineEdit* edtCodeTo;
  QDateEdit* edtDCFrom;
  QDateEdit* edtDCTo;
  QLineEdit* edtBatch;
  QCheckBox* cbDiagnostic;      // "Do not send file. (For diagnostic purposes only)"
  QCheckBox* cbDiagnostic2;     // "Include Queries"
  QCheckBox* cbProduction;      // "Assume Production", only for the developer submitter IDs

  // What one pass of "&Send Claims" ended with.
  enum class SendOutcome {
    NoSubmitterID,  // nothing built
    NotBuilt,       // no file came back (builder errors, nothing to send, no builder)
    Diagnostic,     // "Do not send file.": shown, then deleted
    Declined,       // "No" to sending: deleted
    NotSent,        // the transfer failed: deleted, nothing recorded or marked
    Sent,           // transferred, marked, recorded, copied, reports downloaded
    ManualUpload,   // "Upload File manually...": marked, recorded, copied
    THCIC,          // "THCIC Data Collection": recorded, copied, deleted, not marked
    Failed,         // an error ended the pipeline (its message shown)
  };

  // What showing the dialog does: empty filters and check boxes, the full
  // date range, the default claim type, "Assume Production" and the THCIC
  // quarters shown as the settings say.
  void FormShow();
  // Shows the dialog modally. Under a dialog script the script answers with
  // the buttons to press, one answer each, until "Close" (the default).
  int ShowModal();

  // "&Send Claims".
  void Button1Click();
  SendOutcome SendClaims();
  // "Download": the receive-only pass.
  void btnDownloadClick();
  // "View Reports": the report inbox on the reports folder, then the
  // Availity customer ID the inbox may have found goes into "Extra 4".
  void btnViewReportsClick();
  // "Open Verifcation": the last verification report's preview.
  void Button4Click();
  // The search buttons.
  void btnChartFrmClick();
  void btnChartToClick();
  void btnProviderFrmClick();
  void btnProviderToClick();
  // Entering the empty "To" claim number copies the "From" number into it.
  void edtClaimToEnter();
  // A THCIC quarter sets the "Claim Date Created" range.
  void rgTHCICQuarterClick(int index);

  // The dispatch (claims/TransmitDispatch.cpp). TransmitClaims sends the
  // file through the partner's routine: true when it was sent; otherwise
  // "The file was not sent." has been shown. ReceiveOnly fetches what waits
  // for the practice and shows how many files came in.
  bool TransmitClaims(const QString& FileName);
  void ReceiveOnly();

  // The billing write-back of the last build (claims/BillingStatus.cpp).
  void SetBillStatus1();
  void SetBillStatus2();

  // The eleven filter texts in the builder's order (dates "MM/dd/yyyy").
  QStringList FilterTexts() const;
  // A batch number, or equal and non-empty claim numbers, bill whatever the status.
  bool IgnoreClaimStatus() const;

  // "Developer Submitter IDs" of Software\Sablecrest in the registry store:
  // submitter IDs separated by ';', empty unless set.
  static QString DeveloperSubmitterIDs();
  // Whether submitterID is one of the IDs of the list, whole and in any
  // letter case.
  static bool IsDeveloperSubmitter(const QString& submitterID, const QString& list);
  // The "Claim Date Created" range of a THCIC quarter (index as the radio
  // group's items) in the year of today; an invalid pair for another index.
  static QPair<QDate, QDate> THCICQuarterRange(int index, const QDate& today);

  static constexpr const char* kNoSubmitter = "You do not have a submitter ID 1 for this EMC/EDI Receiver.";
  static constexpr const char* kErrorPrompt =
      "An error was encountered during file creation. It should be corrected before transmitting the file. Do you "
      "wish to print a report?";
  static constexpr const char* kICDPrompt =
      "One or more of your Payers does not have an ICD version specified. Please select one from the following "
      "prompt.";
  static constexpr const char* kSendPrompt = "Do you wish to send claims now?";
  static constexpr const char* kNoExportName = "Error, Filename is not setup in the EDI receiver.";
  static constexpr const char* kOpenVerification =
      "This function is used to open previously saved EMC verification reports. The program will show you the last "
      "report you viewed. You have to click on the Open icon (folder at the top) and select the report that you "
      "saved.";

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SendOutcome runPipeline();
  void chooseICDVersion();
  void showFileInOutput(const QString& fileName);
  void recordBatch(const QString& fileName, const QString& done);
  void exportCopy(const QString& fileName, bool manualUpload);
  void markClaims(const QString& fileName, bool secondary);
  void setButtonsEnabled(bool enabled);
  void search(QLineEdit* edit, bool patient);
};
