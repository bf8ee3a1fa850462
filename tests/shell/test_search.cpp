#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/Database.h"
#include "shell/PracticeSearch.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"

namespace {

using TestDialogs::script;
using TestDialogs::dialogLog;

void addPatients(PracticeFixture& f) {
  f.add("MWPAT", {{"Chart Number", "SMIJO000"}, {"Last Name", "Smith"}, {"First Name", "John"}});
  f.add("MWPAT", {{"Chart Number", "ADAMA000"}, {"Last Name", "Adams"}, {"First Name", "Mary"}});
  f.add("MWPAT", {{"Chart Number", "SMIAN000"}, {"Last Name", "Smith"}, {"First Name", "Anna"}});
  f.add("MWPAT", {{"Chart Number", "OBRPA000"}, {"Last Name", "O'Brien (Jr)"}, {"First Name", "Pat"}});
}

void addProviders(PracticeFixture& f) {
  f.add("MWPHY", {{"Code", "DR2"}, {"Last Name", "Young"}, {"First Name", "Ed"}});
  f.add("MWPHY", {{"Code", "DR1"}, {"Last Name", "Baker"}, {"First Name", "Lee"}});
}

// The search shown modally; when something else is, it is closed so the test
// fails instead of waiting.
TfrmPracticeSearch* activeSearch() {
  QWidget* modal = QApplication::activeModalWidget();
  auto* search = qobject_cast<TfrmPracticeSearch*>(modal);
  if (!search) {
    ADD_FAILURE() << "the search is not the modal window";
    if (modal) modal->close();
  }
  return search;
}

}  // namespace

// The list is sorted by name and narrowed by plain text in any column.
TEST(PracticeSearch, ListNarrowsByTypedText) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  addPatients(f);
  TfrmPracticeSearch search(TfrmPracticeSearch::Kind::Patient);
  search.Load(f.db());
  EXPECT_EQ(search.VisibleCodes(), QStringList({"ADAMA000", "OBRPA000", "SMIAN000", "SMIJO000"}));
  EXPECT_EQ(search.SelectedCode(), "ADAMA000");

  search.edtSearch->setText("smith");
  EXPECT_EQ(search.VisibleCodes(), QStringList({"SMIAN000", "SMIJO000"}));
  EXPECT_EQ(search.SelectedCode(), "SMIAN000");
  search.edtSearch->setText("jo");
  EXPECT_EQ(search.VisibleCodes(), QStringList({"SMIJO000"}));
  // Pattern characters are only text.
  search.edtSearch->setText("n (j");
  EXPECT_EQ(search.VisibleCodes(), QStringList({"OBRPA000"}));
  search.edtSearch->setText(".*");
  EXPECT_TRUE(search.VisibleCodes().isEmpty());
  EXPECT_EQ(search.SelectedCode(), "");
  EXPECT_FALSE(search.SelectCode("SMIJO000"));

  search.edtSearch->clear();
  EXPECT_TRUE(search.SelectCode("SMIJO000"));
  EXPECT_EQ(search.SelectedCode(), "SMIJO000");
}

// Under a dialog script: the scripted code, empty on Cancel, and empty for a
// code the practice does not have.
TEST(PracticeSearch, ScriptedAnswersReturnChosenCodeOrEmpty) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  addPatients(f);
  addProviders(f);
  script({"SMIJO000", "Cancel", "NOSUCH00", "DR2", "Cancel", "smijo000"});
  EXPECT_EQ(SearchPatient(f.db()), "SMIJO000");
  EXPECT_EQ(SearchPatient(f.db()), "");
  EXPECT_EQ(SearchPatient(f.db()), "");
  EXPECT_EQ(SearchProvider(f.db()), "DR2");
  EXPECT_EQ(SearchProvider(f.db()), "");
  // A code is chosen as the practice stores it, not by a look-alike.
  EXPECT_EQ(SearchPatient(f.db()), "");
  const QString log = dialogLog();
  EXPECT_TRUE(log.contains("CHOICE Patient Search [ADAMA000|OBRPA000|SMIAN000|SMIJO000] => SMIJO000")) << log.toStdString();
  EXPECT_TRUE(log.contains("CHOICE Provider Search [DR1|DR2] => DR2")) << log.toStdString();
}

// A practice without patients offers nothing, so the default answer
// chooses nothing.
TEST(PracticeSearch, EmptyPracticeReturnsEmpty) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  script({""});
  EXPECT_EQ(SearchPatient(f.db()), "");
  EXPECT_EQ(SearchProvider(f.db()), "");
}

// The window itself, shown modally without a script: typing narrows the
// list, OK returns the selected code, Cancel returns empty.
TEST(PracticeSearch, ModalWindowOkAndCancel) {
  PracticeFixture f(TestEnv::makeDir("practice"));
  addPatients(f);
  addProviders(f);
  qunsetenv("SABLECREST_DIALOG_SCRIPT");

  auto answer = [](const QString& typed, bool ok) {
    QTimer::singleShot(0, [typed, ok] {
      auto* search = activeSearch();
      if (!search) return;
      search->edtSearch->setText(typed);
      (ok ? search->btnOK : search->btnCancel)->click();
    });
  };
  answer("anna", true);
  EXPECT_EQ(SearchPatient(f.db()), "SMIAN000");
  answer("", false);
  EXPECT_EQ(SearchPatient(f.db()), "");
  answer("baker", true);
  EXPECT_EQ(SearchProvider(f.db()), "DR1");
  // OK with nothing in the list does not close the search; Cancel then does.
  QTimer::singleShot(0, [] {
    auto* search = activeSearch();
    if (!search) return;
    search->edtSearch->setText("nobody");
    search->btnOK->click();
    EXPECT_TRUE(search->isVisible());
    search->btnCancel->click();
  });
  EXPECT_EQ(SearchProvider(f.db()), "");
}

TEST(PracticeSearch, DatabaseErrorsAreRaised) {
  auto db = Database::openFolder(TestEnv::makeDir("empty"), "MWDDF.ADD");
  script({"X"});
  EXPECT_THROW(SearchPatient(*db), DbError);
  EXPECT_THROW(SearchProvider(*db), DbError);
}
