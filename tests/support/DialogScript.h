#pragma once
// The scripted dialogs as a test drives and reads them: the script file the
// test main names in SABLECREST_DIALOG_SCRIPT, and the log every shown dialog
// is appended to (SABLECREST_DIALOG_LOG).
#include <QString>
#include <QStringList>

namespace TestDialogs {
// Answers the next dialogs with these words, in order, from the script's first line.
void script(const QStringList& answers);
// Everything the dialogs have shown so far, one line a dialog.
QString dialogLog();
// The log's message boxes only.
QStringList messages();
}  // namespace TestDialogs
