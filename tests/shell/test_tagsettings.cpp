#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QSpinBox>
#include <QTextEdit>

#include "platform/IniFile.h"
#include "shell/TagSettings.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestFiles.h"

namespace {

using TestFiles::sectionOnDisk;

// A window with one control of every kind in each of two groups, plus
// controls that must never be stored.
struct Window : QDialog {
  QCheckBox* check[2];
  QLineEdit* edit[2];
  QLabel* label[2];
  QSpinBox* spin[2];
  QComboBox* combo[2];
  RadioGroup* radio[2];
  QTextEdit* rich;
  QAction* menuItem;
  QLineEdit* untagged;
  QCheckBox* nested;

  explicit Window(const QString& name) {
    setObjectName(name);
    const int groups[2] = {10, 11};
    for (int g = 0; g < 2; ++g) {
      const QString n = QString::number(groups[g]);
      check[g] = new QCheckBox(this);
      check[g]->setObjectName("cb" + n);
      edit[g] = new QLineEdit(this);
      edit[g]->setObjectName("edt" + n);
      label[g] = new QLabel(this);
      label[g]->setObjectName("lbl" + n);
      spin[g] = new QSpinBox(this);
      spin[g]->setRange(0, 1000);
      spin[g]->setObjectName("se" + n);
      combo[g] = new QComboBox(this);
      combo[g]->addItems({"a", "b", "c"});
      combo[g]->setObjectName("cmb" + n);
      radio[g] = new RadioGroup("r", {"x", "y", "z"}, this);
      radio[g]->setObjectName("rg" + n);
      for (QObject* o : std::initializer_list<QObject*>{check[g], edit[g], label[g], spin[g], combo[g], radio[g]})
        TagSettings::setTag(o, groups[g]);
    }
    rich = new QTextEdit(this);
    rich->setObjectName("mmoRich");
    TagSettings::setTag(rich, 10);
    menuItem = new QAction(this);
    menuItem->setCheckable(true);
    menuItem->setObjectName("miAuto");
    TagSettings::setTag(menuItem, 10);
    untagged = new QLineEdit(this);
    untagged->setObjectName("edtUntagged");
    // A control inside a container still belongs to its group.
    auto* box = new QWidget(this);
    nested = new QCheckBox(box);
    nested->setObjectName("cbNested");
    TagSettings::setTag(nested, 10);
  }
};

}  // namespace

TEST(TagSettings, MissingFileGivesTheDefaultsOfTheGroupAgainstItsBase) {
  Window w("frmTest");
  w.untagged->setText("design value");
  const QString file = TestEnv::tempRoot() + "/none.ini";
  // Group 10 loaded with base 10, group 11 with base 10.
  TagSettings::loadINI(&w, "frmTest", file, 10, 10, TagSettings::kAllKinds);
  TagSettings::loadINI(&w, "frmTest", file, 11, 10, TagSettings::kAllKinds);
  EXPECT_FALSE(w.check[0]->isChecked());
  EXPECT_TRUE(w.check[1]->isChecked());
  EXPECT_EQ(w.combo[0]->currentIndex(), 0);
  EXPECT_EQ(w.combo[1]->currentIndex(), 1);
  EXPECT_EQ(w.radio[0]->itemIndex(), 0);
  EXPECT_EQ(w.radio[1]->itemIndex(), 1);
  EXPECT_EQ(w.spin[0]->value(), 91);
  EXPECT_EQ(w.edit[0]->text(), "");
  EXPECT_EQ(w.label[0]->text(), "");
  EXPECT_FALSE(w.menuItem->isChecked());
  EXPECT_EQ(w.untagged->text(), "design value");
  EXPECT_FALSE(QFile::exists(file));
}

TEST(TagSettings, SavedGroupHoldsExactlyItsControlsInTheirFormats) {
  Window w("frmTest");
  w.check[0]->setChecked(true);
  w.edit[0]->setText("C:/Export");
  w.label[0]->setText("2026-01-02");
  w.spin[0]->setValue(71);
  w.combo[0]->setCurrentIndex(2);
  w.radio[0]->setItemIndex(1);
  QFont font("DejaVu Sans");
  font.setPointSize(13);
  w.rich->setFont(font);
  w.menuItem->setChecked(true);
  w.nested->setChecked(false);
  w.untagged->setText("never stored");

  const QString file = TestEnv::tempRoot() + "/r.ini";
  QString error;
  ASSERT_TRUE(TagSettings::saveINI(&w, "frmTest", file, 10, TagSettings::kAllKinds, &error)) << error.toStdString();

  const QMap<QString, QString> expected{{"cb10", "1"},
                                        {"edt10", "C:/Export"},
                                        {"lbl10", "2026-01-02"},
                                        {"se10", "71"},
                                        {"cmb10", "2"},
                                        {"rg10", "1"},
                                        {"mmoRich.Font.Name", QFont("DejaVu Sans").family()},
                                        {"mmoRich.Font.Size", "13"},
                                        {"miAuto.Checked", "1"},
                                        {"cbNested", "0"}};
  EXPECT_EQ(sectionOnDisk(file, "frmTest"), expected);
}

TEST(TagSettings, OnlyTheKindsAWindowStoresAreWritten) {
  Window w("frmTest");
  const QString file = TestEnv::tempRoot() + "/k.ini";
  ASSERT_TRUE(TagSettings::saveINI(&w, "frmTest", file, 11, TagSettings::CheckBox | TagSettings::Edit));
  EXPECT_EQ(sectionOnDisk(file, "frmTest").keys(), (QStringList{"cb11", "edt11"}));
}

TEST(TagSettings, SaveThenLoadRestoresEveryKindAndDiscardsChanges) {
  Window w("frmTest");
  w.check[1]->setChecked(false);
  w.edit[1]->setText("x");
  w.spin[1]->setValue(0);
  w.combo[1]->setCurrentIndex(0);
  w.radio[1]->setItemIndex(2);
  w.menuItem->setChecked(true);
  const QString file = TestEnv::tempRoot() + "/s.ini";
  ASSERT_TRUE(TagSettings::saveINI(&w, "frmTest", file, 11, TagSettings::kAllKinds));
  ASSERT_TRUE(TagSettings::saveINI(&w, "frmTest", file, 10, TagSettings::kAllKinds));

  w.check[1]->setChecked(true);
  w.edit[1]->setText("changed");
  w.spin[1]->setValue(500);
  w.combo[1]->setCurrentIndex(2);
  w.radio[1]->setItemIndex(0);
  w.menuItem->setChecked(false);
  // Base 10 would default group 11 differently; saved values win over defaults.
  TagSettings::loadINI(&w, "frmTest", file, 11, 10, TagSettings::kAllKinds);
  TagSettings::loadINI(&w, "frmTest", file, 10, 10, TagSettings::kAllKinds);
  EXPECT_FALSE(w.check[1]->isChecked());
  EXPECT_EQ(w.edit[1]->text(), "x");
  EXPECT_EQ(w.spin[1]->value(), 0);
  EXPECT_EQ(w.combo[1]->currentIndex(), 0);
  EXPECT_EQ(w.radio[1]->itemIndex(), 2);
  EXPECT_TRUE(w.menuItem->isChecked());
}

TEST(TagSettings, TextsWithSeparatorsAndLeadingBlanksRoundTrip) {
  const QStringList texts = {"a=b", "  leading blanks", "x,y,z", " =;86916;, = ", "=", ";J3301;99429;"};
  const QString file = TestEnv::tempRoot() + "/t.ini";
  for (const QString& text : texts) {
    Window w("frmTest");
    w.edit[0]->setText(text);
    w.label[0]->setText(text);
    ASSERT_TRUE(TagSettings::saveINI(&w, "frmTest", file, 10, TagSettings::kAllKinds));
    Window fresh("frmTest");
    TagSettings::loadINI(&fresh, "frmTest", file, 10, 10, TagSettings::kAllKinds);
    EXPECT_EQ(fresh.edit[0]->text(), text);
    EXPECT_EQ(fresh.label[0]->text(), text);
  }
}

TEST(TagSettings, SameKeyInTwoWindowsDoesNotCollide) {
  Window a("frmA"), b("frmB");
  a.edit[0]->setText("from A");
  b.edit[0]->setText("from B");
  const QString file = TestEnv::tempRoot() + "/shared.ini";
  ASSERT_TRUE(TagSettings::saveINI(&a, "frmA", file, 10, TagSettings::kAllKinds));
  ASSERT_TRUE(TagSettings::saveINI(&b, "frmB", file, 10, TagSettings::kAllKinds));
  Window a2("frmA"), b2("frmB");
  TagSettings::loadINI(&a2, "frmA", file, 10, 10, TagSettings::kAllKinds);
  TagSettings::loadINI(&b2, "frmB", file, 10, 10, TagSettings::kAllKinds);
  EXPECT_EQ(a2.edit[0]->text(), "from A");
  EXPECT_EQ(b2.edit[0]->text(), "from B");
}

TEST(TagSettings, LoadingACheckBoxRunsItsReactionOnlyWhenTheStateChanges) {
  Window w("frmTest");
  int reactions = 0;
  QObject::connect(w.check[1], &QCheckBox::toggled, [&](bool) { ++reactions; });
  const QString file = TestEnv::tempRoot() + "/none.ini";
  TagSettings::loadINI(&w, "frmTest", file, 11, 10, TagSettings::kAllKinds);  // off -> on
  TagSettings::loadINI(&w, "frmTest", file, 11, 10, TagSettings::kAllKinds);  // stays on
  EXPECT_EQ(reactions, 1);
}

TEST(TagSettings, UnwritableFileIsReportedByNameAndLaterGroupsAreNotWritten) {
  Window w("frmTest");
  // A file in place of the folder: nothing can be created below it.
  const QString blocker = TestEnv::tempRoot() + "/blocker";
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString bad = blocker + "/receiver.ini";
  const QString later = TestEnv::tempRoot() + "/later.ini";
  EXPECT_FALSE(TagSettings::saveGroups(&w, "frmTest", {{bad, 10}, {later, 11}}, TagSettings::kAllKinds));
  EXPECT_FALSE(QFile::exists(later));

  QFile log(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString shown = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(shown.contains(bad)) << shown.toStdString();
}

TEST(TagSettings, RadioGroupChoosesOneItemOrNone) {
  RadioGroup g("Claim Type", {"Outpatient", "InPatient"});
  EXPECT_EQ(g.itemIndex(), -1);
  g.setItemIndex(1);
  EXPECT_EQ(g.itemIndex(), 1);
  EXPECT_EQ(g.currentText(), "InPatient");
  g.setItemIndex(7);
  EXPECT_EQ(g.itemIndex(), -1);
  g.setItemIndex(0);
  EXPECT_EQ(g.itemIndex(), 0);
}
