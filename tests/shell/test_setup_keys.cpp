#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "shell/ReceiverSettings.h"
#include "shell/TfrmSetup.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"
#include "tests/support/TestEnv.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

void knownReceiver() {
  ReceiverSettings& rs = receiverSettings();
  rs = ReceiverSettings();
  rs.PartnerCode = "CAPARIO";
  rs.SubmitterID = "SUB1";
  rs.ReceiverCode = "EDI01";
  PracticeTestSupport::makeProductFolders(rs);
  rs.ReceiverSettingsFile = rs.SharedProductDirectory + "CAPARIO_SUB1.ini";
  rs.UserSettingsFile = rs.UserProductDirectory + "CAPARIO_SUB1.ini";
  rs.GlobalSettingsFile = rs.SharedProductDirectory + "SBCR.ini";
}

void pressKey(QWidget* target, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

// The window as the user has it: shown, on a page, with the focus in an edit.
void focusIn(TfrmSetup& setup, QWidget* page, QLineEdit* edit) {
  setup.show();
  setup.PageControl1->setCurrentWidget(page);
  edit->setFocus();
  QApplication::processEvents();
}

}  // namespace

// Enter in a folder edit must not press a button of the window: the first
// "Select" would fill the claims folder with a folder chosen for another edit.
TEST(SetupKeys, EnterInAnEditPressesNoButton) {
  knownReceiver();
  TfrmSetup setup;
  for (QLineEdit* edit : {setup.edtERAExport, setup.edt837Export, setup.edtAttachments}) {
    focusIn(setup, setup.tabExport, edit);
    TestDialogs::script({"/srv/picked/"});
    pressKey(edit, Qt::Key_Return);
    EXPECT_TRUE(setup.isVisible()) << edit->objectName().toStdString();
  }
  EXPECT_FALSE(TestDialogs::dialogLog().contains("FOLDER")) << TestDialogs::dialogLog().toStdString();
  EXPECT_TRUE(setup.edt837Export->text().isEmpty());
  for (QPushButton* b : setup.findChildren<QPushButton*>()) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

// Enter in the PIN edit connects and does nothing else.
TEST(SetupKeys, EnterInThePinEditOnlyConnects) {
  knownReceiver();
  TfrmSetup setup;
  focusIn(setup, setup.tabUpdatesSupport, setup.edtLogmein123);
  setup.edtLogmein123->setText("12");
  pressKey(setup.edtLogmein123, Qt::Key_Return);
  const QStringList shown = TestDialogs::messages();
  ASSERT_EQ(shown.size(), 1) << TestDialogs::dialogLog().toStdString();
  EXPECT_TRUE(shown[0].contains("Pin Code was not 6 digits."));
  EXPECT_TRUE(setup.isVisible());
  EXPECT_TRUE(setup.Button6->isEnabled());
}

// Escape is the "&Cancel" button: the saved settings come back, so an unsaved
// change never stays in force for the windows that read these controls.
TEST(SetupKeys, EscapeIsCancelAndReloadsTheSavedSettings) {
  knownReceiver();
  TfrmSetup setup;
  ASSERT_TRUE(setup.LoadSettings());
  setup.edtERAExport->setText("/srv/era");
  ASSERT_TRUE(setup.SaveSettings());

  focusIn(setup, setup.tabExport, setup.edtERAExport);
  setup.edtERAExport->setText("/srv/not saved");
  pressKey(setup.edtERAExport, Qt::Key_Escape);
  EXPECT_FALSE(setup.isVisible());
  EXPECT_EQ(setup.result(), QDialog::Rejected);
  EXPECT_EQ(setup.edtERAExport->text(), "/srv/era");
}
