#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QPushButton>

#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "tests/support/TestEnv.h"

using Dialogs::Button;

namespace {

// Points the process at a fresh script and log.
class DialogScript : public ::testing::Test {
 protected:
  void SetUp() override { useScript({}); }

  void useScript(const QStringList& lines, const QString& name = QStringLiteral("script.txt")) {
    scriptPath_ = TestEnv::tempRoot() + u'/' + name;
    logPath_ = TestEnv::tempRoot() + QStringLiteral("/dialogs.log");
    QFile f(scriptPath_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString& l : lines) f.write(l.toUtf8() + '\n');
    f.close();
    QFile::remove(logPath_);
    qputenv("SABLECREST_DIALOG_SCRIPT", scriptPath_.toUtf8());
    qputenv("SABLECREST_DIALOG_LOG", logPath_.toUtf8());
    Dialogs::resetScript();
  }

  QStringList logLines() const {
    QFile f(logPath_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }

  QString scriptPath_;
  QString logPath_;
};

TEST_F(DialogScript, AnswersComeInOrderAndAreLogged) {
  useScript({"No", "", "Cancel", "Retry", "  typed text", "Cancel", "/tmp/in.837", "", "Arial,12", "Cancel",
             "Dr. Smith"});
  EXPECT_TRUE(Dialogs::isScripted());
  EXPECT_FALSE(Dialogs::askYesNo("Delete the batch?\nIt cannot be undone."));
  // Empty line: the default button.
  EXPECT_EQ(Dialogs::askYesNoCancel("Save?", Button::No), Button::No);
  EXPECT_EQ(Dialogs::askYesNoCancel("Save again?"), Button::Cancel);
  EXPECT_EQ(Dialogs::message("Locked", {Button::Abort, Button::Retry, Button::Ignore}, std::nullopt,
                             Dialogs::Icon::Warning),
            Button::Retry);
  EXPECT_EQ(Dialogs::inputBox("PIN", "Enter the PIN", "000"), QString("  typed text"));  // blanks kept
  EXPECT_EQ(Dialogs::inputBox("PIN", "Enter the PIN", "000"), std::nullopt);
  EXPECT_EQ(Dialogs::openFile("Open 837", "/tmp", "X12 (*.837)"), QString("/tmp/in.837"));
  EXPECT_EQ(Dialogs::pickFolder("Reports folder", "/srv/reports"), QString("/srv/reports/"));  // default
  const auto font = Dialogs::pickFont(QFont("Courier", 9));
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->family(), "Arial");
  EXPECT_EQ(font->pointSize(), 12);
  EXPECT_FALSE(Dialogs::confirmPrint("Print report"));
  EXPECT_EQ(Dialogs::scriptedChoice("Provider", {"Dr. Jones", "Dr. Smith"}), QString("Dr. Smith"));
  Dialogs::log("Label: done");

  const QStringList expected = {
      "MESSAGE [Yes|No] Delete the batch?\\nIt cannot be undone. => No",
      "MESSAGE [Yes|No|Cancel] Save? => No",
      "MESSAGE [Yes|No|Cancel] Save again? => Cancel",
      "MESSAGE [Abort|Retry|Ignore] Locked => Retry",
      "INPUT PIN|Enter the PIN =>   typed text",
      "INPUT PIN|Enter the PIN => Cancel",
      "OPENFILE Open 837 => /tmp/in.837",
      "FOLDER Reports folder => /srv/reports",
      "FONT Courier,9 => Arial,12",
      "PRINT Print report => Cancel",
      "CHOICE Provider [Dr. Jones|Dr. Smith] => Dr. Smith",
      "LOG Label: done",
  };
  EXPECT_EQ(logLines(), expected);
}

TEST_F(DialogScript, ExhaustedOrMissingScriptGivesDefaults) {
  useScript({"Yes"});
  EXPECT_TRUE(Dialogs::askYesNo("First?", Button::No));
  // Used up: every dialog takes its default.
  EXPECT_FALSE(Dialogs::askYesNo("Second?", Button::No));
  EXPECT_EQ(Dialogs::message("Plain"), Button::Ok);
  EXPECT_EQ(Dialogs::inputBox("Code", "Code?", "ABC"), QString("ABC"));
  EXPECT_EQ(Dialogs::openFile("Open"), std::nullopt);  // no file to default to
  EXPECT_EQ(Dialogs::saveFile("Save", "/tmp/out.txt"), QString("/tmp/out.txt"));
  EXPECT_TRUE(Dialogs::confirmPrint("Print"));
  EXPECT_EQ(Dialogs::scriptedChoice("Receiver", {"A", "B"}), QString("A"));
  EXPECT_EQ(Dialogs::pickFont(QFont("Courier", 9))->family(), "Courier");

  // A script file that does not exist answers everything by default too.
  qputenv("SABLECREST_DIALOG_SCRIPT", (TestEnv::tempRoot() + "/no-such-script.txt").toUtf8());
  EXPECT_EQ(Dialogs::askYesNoCancel("Third?"), Button::Yes);
  EXPECT_TRUE(logLines().contains("MESSAGE [Yes|No|Cancel] Third? => Yes"));
}

TEST_F(DialogScript, AnswersAppendedLaterAreTakenAndCursorRunsOn) {
  useScript({"No"});
  EXPECT_FALSE(Dialogs::askYesNo("One?"));
  QFile f(scriptPath_);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("No\nYes\n");
  f.close();
  EXPECT_FALSE(Dialogs::askYesNo("Two?"));
  EXPECT_TRUE(Dialogs::askYesNo("Three?"));
}

TEST_F(DialogScript, UnofferedAnswerTakesDefaultAndSaysSo) {
  useScript({"Yes", "Retry"});
  EXPECT_EQ(Dialogs::message("Done."), Button::Ok);
  EXPECT_EQ(Dialogs::confirmPrint("Print"), true);
  const QStringList log = logLines();
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0], "MESSAGE [OK] Done. => OK (script answer \"Yes\" not offered)");
  EXPECT_EQ(log[1], "PRINT Print => OK (script answer \"Retry\" not offered)");
}

TEST_F(DialogScript, PasswordNeverLoggedAndEmptyAnswerScriptable) {
  useScript({"s3cret!", "\"\""});
  EXPECT_EQ(Dialogs::inputBox("Login", "Password", QString(), true), QString("s3cret!"));
  EXPECT_EQ(Dialogs::inputBox("Login", "User", "admin"), QString(""));
  const QStringList log = logLines();
  EXPECT_EQ(log.value(0), "INPUT Login|Password => ***");
  EXPECT_EQ(log.value(1), "INPUT Login|User => ");
  for (const QString& line : log) EXPECT_FALSE(line.contains("s3cret"));
}

TEST_F(DialogScript, ButtonNamesRoundTrip) {
  for (Button b : {Button::Ok, Button::Cancel, Button::Yes, Button::No, Button::Abort, Button::Retry,
                   Button::Ignore, Button::All, Button::YesToAll, Button::NoToAll}) {
    EXPECT_EQ(Dialogs::buttonFromName(Dialogs::buttonName(b)), b);
    EXPECT_EQ(Dialogs::buttonFromName(Dialogs::buttonName(b).toLower()), b);
  }
  EXPECT_EQ(Dialogs::buttonName(Button::YesToAll), "YesToAll");
  EXPECT_EQ(Dialogs::buttonFromName("Maybe"), std::nullopt);
}

TEST_F(DialogScript, LauncherOnlyLogsUnderAScript) {
  EXPECT_TRUE(Launcher::open("/tmp/report.pdf"));
  EXPECT_TRUE(Launcher::open("https://example.invalid/help"));
  EXPECT_TRUE(Launcher::run("wordpad", {"/tmp/a b.txt", "-x"}));
  const QStringList expected = {"OPEN /tmp/report.pdf", "OPEN https://example.invalid/help",
                                "RUN wordpad /tmp/a b.txt -x"};
  EXPECT_EQ(logLines(), expected);
}

TEST_F(DialogScript, FindRunsEachScriptedRequestUntilClosed) {
  useScript({"Up|claim 12", "No", "Down|payer", "plain text", "", "Down|never asked"});
  QStringList asked;
  Dialogs::FindOptions options;
  options.caption = "Find file";
  options.text = "start";
  Dialogs::find(options, [&](const Dialogs::FindRequest& r) {
    asked << QString("%1:%2").arg(r.direction == Dialogs::FindDirection::Up ? "Up" : "Down", r.text);
    // A search may ask questions of its own; their answers come next.
    if (r.text == "claim 12") Dialogs::askYesNo("Do you wish to continue searching?");
    return true;
  });
  // Plain text keeps the direction the dialog was opened with; an empty line closes it.
  EXPECT_EQ(asked, QStringList({"Up:claim 12", "Down:payer", "Down:plain text"}));
  const QStringList expected = {
      "FIND Find file [Up|Down] start => Up|claim 12",
      "MESSAGE [Yes|No] Do you wish to continue searching? => No",
      "FIND Find file [Up|Down] claim 12 => Down|payer",
      "FIND Find file [Up|Down] payer => Down|plain text",
      "FIND Find file [Up|Down] plain text => Cancel",
  };
  EXPECT_EQ(logLines(), expected);

  // Without the direction choice every request runs down; the handler can close it.
  useScript({"Up|first", "second"});
  asked.clear();
  options.directionShown = false;
  options.direction = Dialogs::FindDirection::Up;
  Dialogs::find(options, [&](const Dialogs::FindRequest& r) {
    asked << QString("%1:%2").arg(r.direction == Dialogs::FindDirection::Up ? "Up" : "Down", r.text);
    return false;
  });
  EXPECT_EQ(asked, QStringList({"Down:first"}));
  EXPECT_EQ(logLines(), QStringList({"FIND Find file [Down] start => Down|first"}));
}

TEST_F(DialogScript, TheProgramsFindDialogIsModelessAndOnePerName) {
  qunsetenv("SABLECREST_DIALOG_SCRIPT");  // the dialog the user sees; find() does not wait for it
  QWidget owner;
  QStringList asked;
  Dialogs::FindOptions options;
  options.text = "first";
  options.direction = Dialogs::FindDirection::Up;
  auto handler = [&](const Dialogs::FindRequest& r) {
    asked << QString("%1:%2").arg(r.direction == Dialogs::FindDirection::Up ? "Up" : "Down", r.text);
    return r.text != "last";
  };
  Dialogs::find(options, handler, &owner);
  QDialog* dialog = owner.findChild<QDialog*>("FindDialog1");
  ASSERT_NE(dialog, nullptr);
  const QPointer<QDialog> guard(dialog);
  EXPECT_TRUE(dialog->isVisible());
  QPushButton* next = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text().contains("Find Next")) next = b;
  ASSERT_NE(next, nullptr);
  next->click();
  // A second call brings the same dialog up with its new text.
  options.text = "last";
  options.direction = Dialogs::FindDirection::Down;
  Dialogs::find(options, handler, &owner);
  EXPECT_EQ(owner.findChildren<QDialog*>("FindDialog1").size(), 1);
  next->click();  // the handler closes it
  EXPECT_EQ(asked, QStringList({"Up:first", "Down:last"}));
  EXPECT_TRUE(!guard || !guard->isVisible());
}

TEST_F(DialogScript, SeveralFilesAtOnceAndAProgramInAFolder) {
  useScript({"/tmp/a.rsp|/tmp/b c.rsp", "Cancel"});
  EXPECT_EQ(Dialogs::openFiles("Add report(s)", "/tmp", "All Files (*)"), QStringList({"/tmp/a.rsp", "/tmp/b c.rsp"}));
  EXPECT_EQ(Dialogs::openFiles("Add report(s)", "/tmp"), std::nullopt);
  EXPECT_TRUE(Launcher::run("editor", {}, "/work/temp/"));
  const QStringList expected = {"OPENFILES Add report(s) => /tmp/a.rsp|/tmp/b c.rsp", "OPENFILES Add report(s) => Cancel",
                                "RUN editor IN /work/temp/"};
  EXPECT_EQ(logLines(), expected);
}

}  // namespace
