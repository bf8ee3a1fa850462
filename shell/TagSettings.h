#pragma once
#include <QGroupBox>
#include <QList>
#include <QString>
#include <QStringList>

class IniFile;
class QButtonGroup;
class QCheckBox;
class QLineEdit;

// A titled set of radio buttons whose state is one item index, the way the
// option windows store a choice among a few fixed items.
class RadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

  int itemIndex() const;           // -1 when no item is chosen
  void setItemIndex(int index);    // an index outside the items chooses none
  int count() const { return items_.size(); }
  QString itemText(int index) const { return items_.value(index); }
  QString currentText() const { return itemText(itemIndex()); }

 signals:
  void itemIndexChanged(int index);

 private:
  QStringList items_;
  QButtonGroup* buttons_;
};

// Settings kept by tag. Every control that carries a setting has a group
// number in its dynamic property "tag"; one group is written to one INI file,
// under the window's section (its objectName), keyed by the control's
// objectName. A control whose tag is 0 is never stored. The group decides the
// file, so one window can spread its settings over receiver, user, global and
// practice files.
namespace TagSettings {

inline constexpr const char* kTagProperty = "tag";
int tagOf(const QObject* control);
void setTag(QObject* control, int tag);

// The control kinds the scheme knows; each window says which it stores.
enum Kind : unsigned {
  CheckBox = 1u << 0,    // QCheckBox: 1/0
  Edit = 1u << 1,        // QLineEdit: its text
  Label = 1u << 2,       // QLabel: its caption
  SpinEdit = 1u << 3,    // QSpinBox: its value
  ComboBox = 1u << 4,    // QComboBox: item index
  RadioGroupKind = 1u << 5,  // RadioGroup: item index
  RichEdit = 1u << 6,    // QTextEdit: <name>.Font.Name and <name>.Font.Size
  MenuItem = 1u << 7,    // checkable QAction: <name>.Checked
};
using Kinds = unsigned;
inline constexpr Kinds kAllKinds = CheckBox | Edit | Label | SpinEdit | ComboBox | RadioGroupKind | RichEdit | MenuItem;

// New controls of an option window, named and put into a group; tag 0 leaves
// the control out of every group.
QCheckBox* checkBox(const char* name, const QString& caption, int tag, QWidget* parent);
QLineEdit* edit(const char* name, int tag, QWidget* parent);

// Default of a spin edit whose key is missing.
inline constexpr int kSpinEditDefault = 91;

// Every control (widget or action) of the window whose tag equals the group,
// in component order.
QList<QObject*> members(const QObject* window, int group);

// Puts the group's controls into ini under section; nothing is written to disk.
void store(const QObject* window, IniFile& ini, const QString& section, int group, Kinds kinds);
// Sets the group's controls from ini, a missing key giving the default of its
// kind: check box false when group == baseGroup else true, edit and label
// empty, spin edit 91, combo box and radio group item (group - baseGroup),
// rich edit the control's current font, menu item false. Setting a check box
// emits its toggled() signal when the state changes, so windows hang the
// reactions to a loaded setting on toggled().
void restore(QObject* window, const IniFile& ini, const QString& section, int group, int baseGroup, Kinds kinds);

// Writes the group into fileName (read first, so other sections and groups
// stay), atomically. False, with *error naming the file, when it cannot.
bool saveINI(const QObject* window, const QString& section, const QString& fileName, int group, Kinds kinds,
             QString* error = nullptr);
// Loads the group from fileName; a missing file or an empty name gives the defaults.
void loadINI(QObject* window, const QString& section, const QString& fileName, int group, int baseGroup, Kinds kinds);

struct GroupFile {
  QString fileName;
  int group;
};
// Saves the groups in order. At the first file that cannot be written it shows
// a message naming that file and writes none of the later groups; returns
// whether every group was written.
bool saveGroups(const QObject* window, const QString& section, const QList<GroupFile>& groups, Kinds kinds);

// The text of that message.
QString writeErrorMessage(const QString& fileName, const QString& reason);

}  // namespace TagSettings
