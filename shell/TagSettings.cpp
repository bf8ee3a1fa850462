#include "shell/TagSettings.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/IniFile.h"

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), items_(items), buttons_(new QButtonGroup(this)) {
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < items_.size(); ++i) {
    auto* button = new QRadioButton(items_[i], this);
    buttons_->addButton(button, i);
    layout->addWidget(button);
  }
  connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) emit itemIndexChanged(id);
  });
}

int RadioGroup::itemIndex() const { return buttons_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
  if (index == itemIndex()) return;
  if (index >= 0 && index < items_.size()) {
    buttons_->button(index)->setChecked(true);
    return;
  }
  // An exclusive group never lets the last checked button go, so "none" needs
  // exclusivity off for a moment.
  buttons_->setExclusive(false);
  if (QAbstractButton* checked = buttons_->checkedButton()) checked->setChecked(false);
  buttons_->setExclusive(true);
  emit itemIndexChanged(-1);
}

namespace TagSettings {

int tagOf(const QObject* control) { return control ? control->property(kTagProperty).toInt() : 0; }

void setTag(QObject* control, int tag) { control->setProperty(kTagProperty, tag); }

QCheckBox* checkBox(const char* name, const QString& caption, int tag, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  if (tag) setTag(box, tag);
  return box;
}

QLineEdit* edit(const char* name, int tag, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (tag) setTag(e, tag);
  return e;
}

namespace {

void collect(const QObject* parent, int group, QList<QObject*>& out) {
  for (QObject* child : parent->children()) {
    if (tagOf(child) == group) out.append(child);
    collect(child, group, out);
  }
}

// The kind a control is stored as; 0 for objects the scheme does not know.
// A RadioGroup is a QGroupBox and a QCheckBox is not a QRadioButton, so each
// control matches one kind only.
Kind kindOf(const QObject* control) {
  if (qobject_cast<const QCheckBox*>(control)) return CheckBox;
  if (qobject_cast<const QLineEdit*>(control)) return Edit;
  if (qobject_cast<const QLabel*>(control)) return Label;
  if (qobject_cast<const QSpinBox*>(control)) return SpinEdit;
  if (qobject_cast<const QComboBox*>(control)) return ComboBox;
  if (qobject_cast<const RadioGroup*>(control)) return RadioGroupKind;
  if (qobject_cast<const QTextEdit*>(control)) return RichEdit;
  if (auto* action = qobject_cast<const QAction*>(control); action && action->isCheckable()) return MenuItem;
  return Kind(0);
}

const QString kFontName = QStringLiteral(".Font.Name");
const QString kFontSize = QStringLiteral(".Font.Size");
const QString kChecked = QStringLiteral(".Checked");

}  // namespace

QList<QObject*> members(const QObject* window, int group) {
  QList<QObject*> out;
  if (window && group != 0) collect(window, group, out);
  return out;
}

namespace {

struct Stored {
  QObject* control;
  QString key;
  Kind kind;
};

// The group's controls that are kept: a name to key them by and one of kinds.
// Saving and loading both go through here, so they always agree on the set.
QList<Stored> storedMembers(const QObject* window, int group, Kinds kinds) {
  QList<Stored> out;
  for (QObject* control : members(window, group)) {
    const QString key = control->objectName();
    const Kind kind = kindOf(control);
    if (!key.isEmpty() && (kinds & kind)) out.append({control, key, kind});
  }
  return out;
}

}  // namespace

void store(const QObject* window, IniFile& ini, const QString& section, int group, Kinds kinds) {
  for (const auto& [control, key, kind] : storedMembers(window, group, kinds)) {
    switch (kind) {
      case CheckBox:
        ini.writeBool(section, key, static_cast<QCheckBox*>(control)->isChecked());
        break;
      case Edit:
        ini.writeString(section, key, static_cast<QLineEdit*>(control)->text());
        break;
      case Label:
        ini.writeString(section, key, static_cast<QLabel*>(control)->text());
        break;
      case SpinEdit:
        ini.writeInteger(section, key, static_cast<QSpinBox*>(control)->value());
        break;
      case ComboBox:
        ini.writeInteger(section, key, static_cast<QComboBox*>(control)->currentIndex());
        break;
      case RadioGroupKind:
        ini.writeInteger(section, key, static_cast<RadioGroup*>(control)->itemIndex());
        break;
      case RichEdit: {
        const QFont font = static_cast<QTextEdit*>(control)->font();
        ini.writeString(section, key + kFontName, font.family());
        ini.writeInteger(section, key + kFontSize, font.pointSize());
        break;
      }
      case MenuItem:
        ini.writeBool(section, key + kChecked, static_cast<QAction*>(control)->isChecked());
        break;
    }
  }
}

void restore(QObject* window, const IniFile& ini, const QString& section, int group, int baseGroup, Kinds kinds) {
  const int itemDefault = group - baseGroup;
  for (const auto& [control, key, kind] : storedMembers(window, group, kinds)) {
    switch (kind) {
      case CheckBox:
        static_cast<QCheckBox*>(control)->setChecked(ini.readBool(section, key, group != baseGroup));
        break;
      case Edit:
        static_cast<QLineEdit*>(control)->setText(ini.readString(section, key));
        break;
      case Label:
        static_cast<QLabel*>(control)->setText(ini.readString(section, key));
        break;
      case SpinEdit:
        static_cast<QSpinBox*>(control)->setValue(ini.readInteger(section, key, kSpinEditDefault));
        break;
      case ComboBox:
        static_cast<QComboBox*>(control)->setCurrentIndex(ini.readInteger(section, key, itemDefault));
        break;
      case RadioGroupKind:
        static_cast<RadioGroup*>(control)->setItemIndex(ini.readInteger(section, key, itemDefault));
        break;
      case RichEdit: {
        auto* edit = static_cast<QTextEdit*>(control);
        QFont font = edit->font();
        font.setFamily(ini.readString(section, key + kFontName, font.family()));
        const int size = ini.readInteger(section, key + kFontSize, font.pointSize());
        if (size > 0) font.setPointSize(size);
        edit->setFont(font);
        break;
      }
      case MenuItem:
        static_cast<QAction*>(control)->setChecked(ini.readBool(section, key + kChecked, false));
        break;
    }
  }
}

QString writeErrorMessage(const QString& fileName, const QString& reason) {
  QString text = QStringLiteral("The settings file %1 could not be written.").arg(fileName);
  if (!reason.isEmpty()) text += QStringLiteral("\n") + reason;
  return text;
}

bool saveINI(const QObject* window, const QString& section, const QString& fileName, int group, Kinds kinds,
             QString* error) {
  if (fileName.isEmpty()) {
    if (error) *error = writeErrorMessage(fileName, QStringLiteral("No settings file name is known yet."));
    return false;
  }
  IniFile ini(fileName);
  store(window, ini, section, group, kinds);
  if (!ini.save()) {
    if (error) *error = writeErrorMessage(fileName, ini.errorString());
    return false;
  }
  return true;
}

void loadINI(QObject* window, const QString& section, const QString& fileName, int group, int baseGroup, Kinds kinds) {
  // An unknown file name reads like a missing file: every control gets its default.
  const IniFile ini(fileName.isEmpty() ? QString() : fileName);
  restore(window, ini, section, group, baseGroup, kinds);
}

bool saveGroups(const QObject* window, const QString& section, const QList<GroupFile>& groups, Kinds kinds) {
  for (const GroupFile& g : groups) {
    QString error;
    if (!saveINI(window, section, g.fileName, g.group, kinds, &error)) {
      Dialogs::message(error, {Dialogs::Button::Ok}, std::nullopt, Dialogs::Icon::Error);
      return false;
    }
  }
  return true;
}

}  // namespace TagSettings
