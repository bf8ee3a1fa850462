#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "claims/Tfrm837.h"
#include "shell/ReceiverSettings.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestEnv.h"

// Enter in an option's edit neither saves nor closes the window: the options
// reach the settings file only through "&Save".
TEST(ClaimOptionsKeys, EnterInAnEditDoesNotSave) {
  ReceiverSettings& rs = receiverSettings();
  rs = ReceiverSettings();
  rs.PartnerCode = "CAPARIO";
  rs.SubmitterID = "SUB1";
  rs.ReceiverCode = "EDI01";
  rs.DataDirectory = TestEnv::makeDir("practice");
  rs.PracticeReceiverSettingsFile = rs.DataDirectory + "EDI01.ini";

  Tfrm837 options;
  options.show();
  options.PageControl1->setCurrentIndex(1);
  options.edt2010ABex->setFocus();
  QApplication::processEvents();
  options.edt2010ABex->setText(";12345;");
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(options.edt2010ABex, &press);

  EXPECT_TRUE(options.isVisible());
  EXPECT_FALSE(QFile::exists(rs.PracticeReceiverSettingsFile));
  EXPECT_TRUE(TestDialogs::dialogLog().isEmpty()) << TestDialogs::dialogLog().toStdString();
  for (QPushButton* b : options.findChildren<QPushButton*>()) EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
}
