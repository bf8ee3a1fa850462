#pragma once
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// Every message box, question, input box and picker of the program goes
// through here. In the program it shows Qt dialogs. When SABLECREST_DIALOG_SCRIPT
// names a file, the answers come from that file instead (one answer a line,
// taken in order; an exhausted or empty script answers with the default), and
// every text shown, with its buttons and the answer given, is appended to the
// file named by SABLECREST_DIALOG_LOG. Nothing ever blocks a test.
//
// Script answers are the button's word ("Yes", "No", "OK", "Cancel", "Abort",
// "Retry", "Ignore", "All", "YesToAll", "NoToAll"), or for input and pickers
// the text to return; the word "Cancel" cancels an input or a picker. A line
// holding only "" answers an empty text. A script word that names a button the
// dialog does not offer is not taken: the default answers, and the log says so.
// The script is read once, when first needed (again only when its path changes
// or all lines read so far are used up), and one cursor runs over it for the
// whole process.
//
// Log format: one line per dialog, line breaks in shown texts written as the two
// characters "\n":
//   MESSAGE [Yes|No] <text> => Yes
//   INPUT <caption>|<prompt> => <answer>         (a password answer is logged as ***)
//   OPENFILE <caption> => <path>                 (=> Cancel when cancelled)
//   OPENFILES <caption> => <path>|<path>         (several files at once)
//   SAVEFILE <caption> => <path>
//   FOLDER <caption> => <path>
//   FONT <name>,<size> => <name>,<size>
//   PRINT <caption> => OK
//   CHOICE <what> [<offered>|<offered>] => <answer>
//   FIND <caption> [Up|Down] <text> => <Up|Down>|<text>   (=> Cancel when closed)
//   LOG <line>                                   (from log())
//   OPEN <target>, RUN <program> <args>          (Launcher under a script)
// A script answer that was not taken is noted after the answer:
//   MESSAGE [OK] <text> => OK (script answer "Yes" not offered)
namespace Dialogs {

enum class Button { Ok, Cancel, Yes, No, Abort, Retry, Ignore, All, YesToAll, NoToAll };
enum class Icon { None, Information, Warning, Error, Question };

bool isScripted();

// Shows text with the given buttons; returns the button chosen. The default
// button is the answer to an empty script line; when not given it is the first.
Button message(const QString& text, const QList<Button>& buttons = {Button::Ok},
               std::optional<Button> defaultButton = std::nullopt, Icon icon = Icon::None,
               const QString& caption = QString());
// The common forms.
void showMessage(const QString& text);                               // OK only
bool askYesNo(const QString& text, Button defaultButton = Button::Yes);  // true for Yes
Button askYesNoCancel(const QString& text, Button defaultButton = Button::Yes);

// Input box: nullopt when cancelled.
std::optional<QString> inputBox(const QString& caption, const QString& prompt,
                                const QString& defaultValue = QString(), bool password = false);

// File and folder pickers: nullopt when cancelled. Filters as in Qt ("X12 (*.837)").
std::optional<QString> openFile(const QString& caption, const QString& folder = QString(),
                                const QString& filter = QString());
// The same choosing several files at once: a script answers the paths
// separated by '|'. selectedFilter is the filter the dialog starts with.
std::optional<QStringList> openFiles(const QString& caption, const QString& folder = QString(),
                                     const QString& filter = QString(), const QString& selectedFilter = QString());
std::optional<QString> saveFile(const QString& caption, const QString& suggestedPath = QString(),
                                const QString& filter = QString());
std::optional<QString> pickFolder(const QString& caption, const QString& folder = QString());
// Font picker: a script answers "Name,Size" or "Cancel".
std::optional<QFont> pickFont(const QFont& current);
// Print dialog: true to go on printing. A script answers "OK" or "Cancel".
bool confirmPrint(const QString& caption);
// The same dialog choosing the number of copies too: *copies is the count it
// starts with and, when confirmed, the count chosen. A script answers "OK",
// "OK <copies>" or "Cancel"; the log line ends with " copies <n>".
bool confirmPrint(const QString& caption, int* copies);
// The same on a given printer, so the printer, copies and range the user picks
// are the ones the report is then printed on. A script answers as above.
bool confirmPrint(const QString& caption, QPrinter& printer);

// The find dialog: a text and a direction, asked for again and again. Each
// "Find Next" hands the request to onFindNext, which does the search (the
// dialog knows nothing of what is searched) and returns whether the dialog
// stays open for the next request. In the program the dialog is modeless and
// this returns at once; a second call for a dialog of the same name and
// parent brings that dialog up with the new text. Under a script every line is
// one request, handled before this returns: "Down|<text>" or "Up|<text>", or
// the text alone in the direction offered; "Cancel", an empty line or the end
// of the script closes the dialog. Answers the search asks for meanwhile come
// from the following lines.
enum class FindDirection { Up, Down };
struct FindRequest {
  QString text;
  FindDirection direction = FindDirection::Down;
};
struct FindOptions {
  QString name = QStringLiteral("FindDialog1");  // one dialog per name and parent
  QString caption = QStringLiteral("Find");
  QString text;                                   // what the text box starts with
  FindDirection direction = FindDirection::Down;
  bool directionShown = true;                     // false: the search runs down only
};
using FindHandler = std::function<bool(const FindRequest& request)>;
void find(const FindOptions& options, const FindHandler& onFindNext, QWidget* parent = nullptr);

// Used by modal windows of our own (pickers over database rows): a window that
// has no widget-free form asks the script for the answer it would return, and
// logs what it offered. Returns nullopt when the script says "Cancel".
std::optional<QString> scriptedChoice(const QString& what, const QStringList& offered);

// Appends a line to the dialog log (when logging), e.g. for texts a window
// shows in a label rather than in a message box.
void log(const QString& line);
// Appends an entry of its own kind as given ("OPEN <target>", "RUN ..."), for
// the platform's other stand-ins that act only as logged under a script.
void logEntry(const QString& entry);

// The script word of a button ("Yes", "YesToAll", ...) and back (any letter case).
QString buttonName(Button button);
std::optional<Button> buttonFromName(const QString& name);

// Forgets the loaded script and its cursor: the next dialog reads the script
// named by SABLECREST_DIALOG_SCRIPT again from its first line (tests).
void resetScript();

}  // namespace Dialogs
