#pragma once
#include <QDialog>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "autopost/PostingRun.h"
#include "remittance/AutopostCheck.h"
#include "remittance/AutopostWindow.h"

class Database;
class QAction;
class RecordLocks;
class QDateEdit;
class QLabel;
class QMenu;
class QTabWidget;
class QTableView;
class QToolBar;
class WorkingRowsModel;
struct ReviewOptions;

// The auto-post window: one check, read into its working tables, as a grid
// of claims with their service lines, and under a line its adjustment reasons
// and remark codes; the commands that review, post, print, undo and correct
// the check. The 835 viewer opens it for the check the user applies
// (OpenWorkingFolder, then ShowDetails) and learns from the result whether
// the check was posted.
//
// The grid only shows: every change to the check goes through the commands
// below and the adjustment review (Tfrm835Adjs).
class Tfrm835Autopost : public QDialog, public AutopostWindow {
  Q_OBJECT
 public:
  explicit Tfrm835Autopost(QWidget* parent = nullptr);
  ~Tfrm835Autopost() override;

  static constexpr const char* kLevel1Key = "Software\\Sablecrest\\frm835Autopost\\GridSettings\\Level1";
  static constexpr const char* kLevel2Key = "Software\\Sablecrest\\frm835Autopost\\GridSettings\\Level2";
  static constexpr const char* kLayoutName = "Settings";

  // Tool bar, left to right.
  QToolBar* ToolBar1;
  QAction* tbPost;       // "Post Payments and Adjustments"; off until a review has run
  QAction* ToolButton2;  // "Review Adjustments"
  QAction* tbPrint;      // "Print Posting Report"
  QAction* ToolButton4;  // "Print Posting Report with only posted items"
  QAction* ToolButton5;  // "Print Posting Report with only non-posted items"
  QAction* ToolButton3;  // "Remove Posted Payments and Adjustments"
  QAction* ToolButton1;  // "Exit"

  // The panel above the grid.
  QDateEdit* cxDateEdit1;  // "Payment Date": the posting date
  QLabel* lblDepositID;    // "Deposit ID": ERA1000.DepositID
  QMenu* PopupMenu2;
  QAction* DeleteDepositReference1;

  // The grid: claims (level 1), the expanded claim's lines (level 2), and the
  // current line's "Adjustment Reasons" and "Remark Codes".
  QWidget* cxGrid1;
  QTableView* cxGrid1DBTableView1;
  QTableView* cxGrid1DBTableView2;
  QTabWidget* cxGrid1Level3;
  QTableView* cxGrid1DBTableView3;
  QTableView* cxGrid1DBTableView4;
  WorkingRowsModel* claimsModel;
  WorkingRowsModel* linesModel;
  WorkingRowsModel* adjustmentsModel;
  WorkingRowsModel* remarksModel;

  // The grid's pop-up menu, in order.
  QMenu* PopupMenu1;
  QAction* CollapseAllLevels1;
  QAction* PrintEOBforthisClaim1;
  QAction* PrintEntireEOB1;
  QAction* PrintSecondaryClaimPostingReport1;
  QAction* RemoveChargeEntryNumber1;
  QAction* RemovePayorIdentifiers1;
  QMenu* OverrideClaimStatus1;
  QAction* Primary1;
  QAction* Secondary1;
  QAction* OverridePatientControlUsingPatientSearch1;
  QAction* OverridePatientControlUsingClaimNumber1;  // Ctrl+Alt+C
  QAction* CopyPayerClaimNumber1;

  // AutopostWindow.
  AutopostCheck& check() override { return check_; }
  void OpenWorkingFolder(const QString& workingFolder, const QDate& postingDate) override;
  void CloseWorkingFolder() override;
  bool ShowDetails(bool review, const QString& insuranceCode) override;
  ModalResult ShowAdjustments(bool silent) override;
  bool Record835() override;

  // How the window was last left (mrYes after a completed posting run).
  ModalResult modalResult() const { return modalResult_; }
  // The posting date of cxDateEdit1.
  QDate PostingDate() const;

  // The review of the check (ClaimReview.h) with the progress window
  // "Reviewing 835 Content."; false when it stopped on an error (shown,
  // naming the claim), and then nothing of that run was stored.
  bool ReviewData();
  // The ERA options the review reads, from the ERA setup's controls.
  static ReviewOptions reviewOptions();

  // The posting run (PostingRun.h): the check posts whole or not at all,
  // waiting with a message while another user holds one of its patients.
  // True when the check was posted; the window's result is then mrYes.
  bool Post835();
  static PostingRun::Options postingOptions();
  PostingContext postingContext() const;
  void CreateTasks();
  void SaveReasonNotes();

  // The EOB of the claims that match the filter (none: every claim).
  void Print835(const ClaimFilter& filter = {});

  // Commands.
  void tbPostClick();
  void ToolButton2Click();
  void tbPrintClick();
  void ToolButton4Click();
  void ToolButton5Click();
  void ToolButton3Click();
  void ToolButton1Click();
  void DeleteDepositReference1Click();
  void CollapseAllLevels1Click() { CollapseAll(); }
  void PrintEOBforthisClaim1Click();
  void PrintEntireEOB1Click();
  void PrintSecondaryClaimPostingReport1Click();
  void RemoveChargeEntryNumber1Click();
  void RemovePayorIdentifiers1Click();
  void Primary1Click();
  void Secondary1Click();
  void OverridePatientControlUsingPatientSearch1Click();
  void OverridePatientControlUsingClaimNumber1Click();
  void CopyPayerClaimNumber1Click();

  // The grid.
  void RefreshGrid();
  void SetCurrentClaim(int row);
  int CurrentClaim() const;  // row of the claims view, -1 when none
  QVariantMap CurrentClaimRow();  // the whole ERA2100 row
  void ExpandClaim(int row);
  int ExpandedClaim() const { return expandedClaim_; }
  void SetCurrentLine(int row);
  void CollapseAll();

  void FormShow();
  void FormClose();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildWindow();
  void finish(ModalResult result);
  int showModal();
  void overrideClaimStatus(bool secondary);
  void setPatientControl(int id2100, const QString& chart);
  void markChangedByUser(int id2100);
  void printPostingReport(const ClaimFilter& filter);
  void showDepositID();
  void withNormalSize(const std::function<void()>& work);
  bool holdPatients(RecordLocks& locks, Database& lockDb, const QStringList& charts, QStringList& held);
  void releasePatients(RecordLocks& locks, Database& lockDb, const QStringList& held);

  AutopostCheck check_;
  ModalResult modalResult_ = ModalResult::None;
  int expandedClaim_ = -1;
  bool shownModal_ = false;
};
