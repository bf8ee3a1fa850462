#include "platform/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextStream>
#include <QVBoxLayout>

#include "platform/Folders.h"

namespace Dialogs {
namespace {

struct Script {
  QString path;
  QStringList lines;
  int cursor = 0;
  bool loaded = false;
};

QMutex& mutex() {
  static QMutex m;
  return m;
}

Script& script() {
  static Script s;
  return s;
}

QStringList readLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(f.readAll());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // final line break
  return lines;
}

// The next script line; an empty optional when the script is used up.
std::optional<QString> nextLine() {
  QMutexLocker lock(&mutex());
  Script& s = script();
  const QString path = qEnvironmentVariable("SABLECREST_DIALOG_SCRIPT");
  if (!s.loaded || s.path != path) {
    s = Script{path, readLines(path), 0, true};
  } else if (s.cursor >= s.lines.size()) {
    s.lines = readLines(path);  // answers appended since the last read
  }
  if (s.cursor >= s.lines.size()) return std::nullopt;
  QString line = s.lines[s.cursor++];
  if (line.endsWith(u'\r')) line.chop(1);
  return line;
}

QString oneLine(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
  t.replace(u'\n', QStringLiteral("\\n"));
  t.replace(u'\r', QStringLiteral("\\n"));
  return t;
}

void appendLog(const QString& entry) {
  const QString path = qEnvironmentVariable("SABLECREST_DIALOG_LOG");
  if (path.isEmpty()) return;
  QMutexLocker lock(&mutex());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  f.write(oneLine(entry).toUtf8() + '\n');
}

// What a script line means for an input or a picker.
struct TextAnswer {
  bool fromScript = false;  // false: the default answers
  bool cancel = false;
  QString text;
};

TextAnswer scriptedText() {
  const auto line = nextLine();
  if (!line || line->trimmed().isEmpty()) return {};
  if (line->trimmed() == QLatin1String("Cancel")) return {true, true, {}};
  if (*line == QLatin1String("\"\"")) return {true, false, {}};
  return {true, false, *line};
}

QWidget* parentWidget() { return QApplication::activeWindow(); }

QMessageBox::StandardButton standardButton(Button b) {
  switch (b) {
    case Button::Ok: return QMessageBox::Ok;
    case Button::Cancel: return QMessageBox::Cancel;
    case Button::Yes: return QMessageBox::Yes;
    case Button::No: return QMessageBox::No;
    case Button::Abort: return QMessageBox::Abort;
    case Button::Retry: return QMessageBox::Retry;
    case Button::Ignore: return QMessageBox::Ignore;
    case Button::YesToAll: return QMessageBox::YesToAll;
    case Button::NoToAll: return QMessageBox::NoToAll;
    case Button::All: return QMessageBox::NoButton;  // no standard one: a button of our own
  }
  return QMessageBox::NoButton;
}

Button showMessageBox(const QString& text, const QList<Button>& buttons, Button defaultButton, Icon icon,
                      const QString& caption) {
  QMessageBox box(parentWidget());
  box.setText(text);
  if (!caption.isEmpty()) box.setWindowTitle(caption);
  switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
  }
  QList<QPair<QAbstractButton*, Button>> made;
  for (Button b : buttons) {
    QAbstractButton* w = b == Button::All ? box.addButton(QObject::tr("&All"), QMessageBox::AcceptRole)
                                          : box.addButton(standardButton(b));
    made.append({w, b});
    if (b == defaultButton) {
      if (auto* push = qobject_cast<QPushButton*>(w)) box.setDefaultButton(push);
    }
  }
  box.exec();
  for (const auto& [w, b] : made)
    if (box.clickedButton() == w) return b;
  // Closed without a button: the answer a close means, as Escape would give.
  for (Button b : {Button::Cancel, Button::No, Button::Abort, Button::Ok})
    if (buttons.contains(b)) return b;
  return defaultButton;
}

QString buttonList(const QList<Button>& buttons) {
  QStringList names;
  for (Button b : buttons) names << buttonName(b);
  return names.join(u'|');
}

QString shownAnswer(const std::optional<QString>& answer) {
  return answer ? *answer : QStringLiteral("Cancel");
}

// Script answer for a picker whose default is `fallback` (nullopt: cancel).
std::optional<QString> scriptedPicker(const QString& kind, const QString& caption,
                                      const std::optional<QString>& fallback) {
  const TextAnswer a = scriptedText();
  std::optional<QString> result = !a.fromScript ? fallback : a.cancel ? std::nullopt : std::optional(a.text);
  appendLog(QStringLiteral("%1 %2 => %3").arg(kind, caption, shownAnswer(result)));
  return result;
}

std::optional<QString> nonEmpty(const QString& s) {
  if (s.isEmpty()) return std::nullopt;
  return s;
}

}  // namespace

QString buttonName(Button button) {
  switch (button) {
    case Button::Ok: return QStringLiteral("OK");
    case Button::Cancel: return QStringLiteral("Cancel");
    case Button::Yes: return QStringLiteral("Yes");
    case Button::No: return QStringLiteral("No");
    case Button::Abort: return QStringLiteral("Abort");
    case Button::Retry: return QStringLiteral("Retry");
    case Button::Ignore: return QStringLiteral("Ignore");
    case Button::All: return QStringLiteral("All");
    case Button::YesToAll: return QStringLiteral("YesToAll");
    case Button::NoToAll: return QStringLiteral("NoToAll");
  }
  return QString();
}

std::optional<Button> buttonFromName(const QString& name) {
  const QString n = name.trimmed();
  for (Button b : {Button::Ok, Button::Cancel, Button::Yes, Button::No, Button::Abort, Button::Retry,
                   Button::Ignore, Button::All, Button::YesToAll, Button::NoToAll})
    if (n.compare(buttonName(b), Qt::CaseInsensitive) == 0) return b;
  return std::nullopt;
}

bool isScripted() { return qEnvironmentVariableIsSet("SABLECREST_DIALOG_SCRIPT"); }

void resetScript() {
  QMutexLocker lock(&mutex());
  script() = Script{};
}

Button message(const QString& text, const QList<Button>& buttons, std::optional<Button> defaultButton, Icon icon,
               const QString& caption) {
  const QList<Button> offered = buttons.isEmpty() ? QList<Button>{Button::Ok} : buttons;
  const Button fallback = defaultButton && offered.contains(*defaultButton) ? *defaultButton : offered.first();
  if (!isScripted()) return showMessageBox(text, offered, fallback, icon, caption);

  Button answer = fallback;
  QString note;
  const auto line = nextLine();
  if (line && !line->trimmed().isEmpty()) {
    const auto named = buttonFromName(*line);
    if (named && offered.contains(*named)) answer = *named;
    else note = QStringLiteral(" (script answer \"%1\" not offered)").arg(line->trimmed());
  }
  appendLog(QStringLiteral("MESSAGE [%1] %2 => %3%4").arg(buttonList(offered), text, buttonName(answer), note));
  return answer;
}

void showMessage(const QString& text) { message(text, {Button::Ok}); }

bool askYesNo(const QString& text, Button defaultButton) {
  return message(text, {Button::Yes, Button::No}, defaultButton, Icon::Question) == Button::Yes;
}

Button askYesNoCancel(const QString& text, Button defaultButton) {
  return message(text, {Button::Yes, Button::No, Button::Cancel}, defaultButton, Icon::Question);
}

std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& defaultValue,
                                bool password) {
  if (!isScripted()) {
    bool ok = false;
    const QString text = QInputDialog::getText(parentWidget(), caption, prompt,
                                               password ? QLineEdit::Password : QLineEdit::Normal, defaultValue, &ok);
    if (!ok) return std::nullopt;
    return text;
  }
  const TextAnswer a = scriptedText();
  std::optional<QString> result = !a.fromScript ? std::optional(defaultValue)
                                  : a.cancel    ? std::nullopt
                                                : std::optional(a.text);
  // A password never reaches the log.
  const QString shown = result && password ? QStringLiteral("***") : shownAnswer(result);
  appendLog(QStringLiteral("INPUT %1|%2 => %3").arg(caption, prompt, shown));
  return result;
}

std::optional<QString> openFile(const QString& caption, const QString& folder, const QString& filter) {
  if (!isScripted()) return nonEmpty(QFileDialog::getOpenFileName(parentWidget(), caption, folder, filter));
  return scriptedPicker(QStringLiteral("OPENFILE"), caption, std::nullopt);
}

std::optional<QStringList> openFiles(const QString& caption, const QString& folder, const QString& filter,
                                     const QString& selectedFilter) {
  if (!isScripted()) {
    QString chosenFilter = selectedFilter;
    const QStringList files = QFileDialog::getOpenFileNames(parentWidget(), caption, folder, filter, &chosenFilter);
    if (files.isEmpty()) return std::nullopt;
    return files;
  }
  const TextAnswer a = scriptedText();
  std::optional<QStringList> result;
  if (a.fromScript && !a.cancel && !a.text.isEmpty()) result = a.text.split(u'|', Qt::SkipEmptyParts);
  appendLog(QStringLiteral("OPENFILES %1 => %2").arg(caption, result ? result->join(u'|') : QStringLiteral("Cancel")));
  return result;
}

std::optional<QString> saveFile(const QString& caption, const QString& suggestedPath, const QString& filter) {
  if (!isScripted()) return nonEmpty(QFileDialog::getSaveFileName(parentWidget(), caption, suggestedPath, filter));
  return scriptedPicker(QStringLiteral("SAVEFILE"), caption, nonEmpty(suggestedPath));
}

std::optional<QString> pickFolder(const QString& caption, const QString& folder) {
  std::optional<QString> chosen;
  if (!isScripted()) chosen = nonEmpty(QFileDialog::getExistingDirectory(parentWidget(), caption, folder));
  else chosen = scriptedPicker(QStringLiteral("FOLDER"), caption, nonEmpty(folder));
  if (chosen) chosen = Folders::withSlash(*chosen);
  return chosen;
}

std::optional<QFont> pickFont(const QFont& current) {
  if (!isScripted()) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, current, parentWidget());
    if (!ok) return std::nullopt;
    return font;
  }
  const QString was = QStringLiteral("%1,%2").arg(current.family()).arg(current.pointSize());
  const TextAnswer a = scriptedText();
  std::optional<QFont> result = current;
  QString note;
  if (a.fromScript && a.cancel) {
    result = std::nullopt;
  } else if (a.fromScript) {
    const int comma = a.text.lastIndexOf(u',');
    bool ok = false;
    const int size = comma < 0 ? 0 : a.text.mid(comma + 1).trimmed().toInt(&ok);
    if (ok && size > 0 && comma > 0) {
      QFont f = current;
      f.setFamily(a.text.left(comma).trimmed());
      f.setPointSize(size);
      result = f;
    } else {
      note = QStringLiteral(" (script answer \"%1\" is not Name,Size)").arg(a.text);
    }
  }
  const QString shown = result ? QStringLiteral("%1,%2").arg(result->family()).arg(result->pointSize())
                               : QStringLiteral("Cancel");
  appendLog(QStringLiteral("FONT %1 => %2%3").arg(was, shown, note));
  return result;
}

bool confirmPrint(const QString& caption) { return confirmPrint(caption, nullptr); }

bool confirmPrint(const QString& caption, QPrinter& printer) {
  if (!isScripted()) {
    QPrintDialog dialog(&printer, parentWidget());
    if (!caption.isEmpty()) dialog.setWindowTitle(caption);
    return dialog.exec() == QDialog::Accepted;
  }
  int copies = printer.copyCount();
  if (!confirmPrint(caption, &copies)) return false;
  printer.setCopyCount(qMax(1, copies));
  return true;
}

bool confirmPrint(const QString& caption, int* copies) {
  if (!isScripted()) {
    QPrinter printer;
    if (copies) printer.setCopyCount(qMax(1, *copies));
    const bool accepted = confirmPrint(caption, printer);
    if (accepted && copies) *copies = printer.copyCount();
    return accepted;
  }
  Button answer = Button::Ok;
  QString note;
  const auto line = nextLine();
  if (line && !line->trimmed().isEmpty()) {
    QString word = copies ? line->trimmed() : *line;
    int count = 0;
    if (copies) {
      // "OK <copies>"
      const QStringList parts = word.split(u' ', Qt::SkipEmptyParts);
      bool isNumber = false;
      const int n = parts.size() == 2 ? parts[1].toInt(&isNumber) : 0;
      if (isNumber && n > 0) {
        word = parts[0];
        count = n;
      }
    }
    const auto named = buttonFromName(word);
    if (named == Button::Ok || named == Button::Cancel) {
      answer = *named;
      if (answer == Button::Ok && count > 0) *copies = count;
    } else {
      note = QStringLiteral(" (script answer \"%1\" not offered)").arg(line->trimmed());
    }
  }
  QString entry = QStringLiteral("PRINT %1 => %2%3").arg(caption, buttonName(answer), note);
  if (copies && answer == Button::Ok) entry += QStringLiteral(" copies %1").arg(*copies);
  appendLog(entry);
  return answer == Button::Ok;
}

namespace {

QString directionName(FindDirection d) { return d == FindDirection::Up ? QStringLiteral("Up") : QStringLiteral("Down"); }

// The modeless dialog of the program: it keeps the handler of its latest call.
class FindDialog : public QDialog {
 public:
  FindDialog(const FindOptions& options, QWidget* parent) : QDialog(parent) {
    setObjectName(options.name);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* label = new QLabel(QObject::tr("Fi&nd what:"), this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("FindText"));
    label->setBuddy(text_);
    direction_ = new QGroupBox(QObject::tr("Direction"), this);
    up_ = new QRadioButton(QObject::tr("&Up"), direction_);
    down_ = new QRadioButton(QObject::tr("&Down"), direction_);
    auto* directionLayout = new QHBoxLayout(direction_);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* next = buttons->addButton(QObject::tr("&Find Next"), QDialogButtonBox::ActionRole);
    next->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto* left = new QVBoxLayout;
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(text_);
    left->addLayout(row);
    left->addWidget(direction_);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(buttons);
    connect(next, &QPushButton::clicked, this, [this] {
      if (text_->text().isEmpty()) return;
      const FindHandler handler = handler_;  // the handler may call find() again
      const FindRequest request{text_->text(), up_->isChecked() ? FindDirection::Up : FindDirection::Down};
      if (handler && !handler(request)) close();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    take(options, {});
  }

  void take(const FindOptions& options, const FindHandler& handler) {
    setWindowTitle(options.caption);
    text_->setText(options.text);
    text_->selectAll();
    direction_->setVisible(options.directionShown);
    (options.direction == FindDirection::Up && options.directionShown ? up_ : down_)->setChecked(true);
    handler_ = handler;
  }

 private:
  QLineEdit* text_;
  QGroupBox* direction_;
  QRadioButton* up_;
  QRadioButton* down_;
  FindHandler handler_;
};

}  // namespace

void find(const FindOptions& options, const FindHandler& onFindNext, QWidget* parent) {
  if (!isScripted()) {
    QWidget* owner = parent ? parent : parentWidget();
    FindDialog* dialog = owner ? owner->findChild<FindDialog*>(options.name, Qt::FindDirectChildrenOnly) : nullptr;
    if (!dialog) dialog = new FindDialog(options, owner);
    dialog->take(options, onFindNext);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return;
  }
  const QString offered = options.directionShown ? QStringLiteral("Up|Down") : QStringLiteral("Down");
  QString current = options.text;  // the text box shows what was asked for last
  for (;;) {
    const TextAnswer a = scriptedText();
    const QString shown = QStringLiteral("FIND %1 [%2] %3 => ").arg(options.caption, offered, current);
    if (!a.fromScript || a.cancel || a.text.isEmpty()) {
      appendLog(shown + QStringLiteral("Cancel"));
      return;
    }
    FindRequest request{a.text, options.directionShown ? options.direction : FindDirection::Down};
    for (FindDirection d : {FindDirection::Up, FindDirection::Down}) {
      const QString prefix = directionName(d) + u'|';
      if (a.text.startsWith(prefix, Qt::CaseInsensitive)) {
        request.text = a.text.mid(prefix.size());
        if (options.directionShown) request.direction = d;
      }
    }
    appendLog(shown + directionName(request.direction) + u'|' + request.text);
    current = request.text;
    if (!onFindNext || !onFindNext(request)) return;
  }
}

std::optional<QString> scriptedChoice(const QString& what, const QStringList& offered) {
  const std::optional<QString> first = offered.isEmpty() ? std::nullopt : std::optional(offered.first());
  if (!isScripted()) {
    if (offered.isEmpty()) return std::nullopt;
    bool ok = false;
    const QString item = QInputDialog::getItem(parentWidget(), what, what, offered, 0, false, &ok);
    if (!ok) return std::nullopt;
    return item;
  }
  const TextAnswer a = scriptedText();
  const std::optional<QString> result = !a.fromScript ? first : a.cancel ? std::nullopt : std::optional(a.text);
  appendLog(QStringLiteral("CHOICE %1 [%2] => %3").arg(what, offered.join(u'|'), shownAnswer(result)));
  return result;
}

void log(const QString& line) { appendLog(QStringLiteral("LOG ") + line); }

void logEntry(const QString& entry) { appendLog(entry); }

}  // namespace Dialogs
