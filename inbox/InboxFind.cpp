// The report inbox's two searches: for the report that contains a text, row
// by row through the grid, and for a text within the report in the viewer.
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "inbox/TfrmPostTransmit.h"
#include "shell/RowSearch.h"

namespace {

// Selects the first occurrence of text from position on; false when there is none.
bool selectInViewer(QTextEdit* viewer, const QString& text, int position) {
  const QTextCursor found = viewer->document()->find(text, position);
  if (found.isNull()) return false;
  viewer->setTextCursor(found);
  viewer->ensureCursorVisible();
  return true;
}

}  // namespace

void TfrmPostTransmit::tbFindFileClick() {
  Dialogs::FindOptions options;
  options.name = QStringLiteral("FindDialog1");
  options.caption = QStringLiteral("Find file containing text");
  options.text = fileFindText_;
  options.direction = fileFindDirection_;
  Dialogs::find(
      options,
      [this](const Dialogs::FindRequest& request) {
        fileFindText_ = request.text;
        fileFindDirection_ = request.direction;
        FindFileContaining(request.text, request.direction);
        return true;
      },
      this);
}

void TfrmPostTransmit::tbSearchReportClick() {
  QTextCursor cursor = reFile->textCursor();
  cursor.clearSelection();
  reFile->setTextCursor(cursor);
  Dialogs::FindOptions options;
  options.name = QStringLiteral("FindDialog2");
  options.caption = QStringLiteral("Search report for text");
  options.directionShown = false;
  Dialogs::find(
      options,
      [this](const Dialogs::FindRequest& request) {
        FindInViewer(request.text);
        return true;
      },
      this);
}

bool TfrmPostTransmit::FindFileContaining(const QString& text, Dialogs::FindDirection direction) {
  const int count = DisplayedRowCount();
  if (count == 0 || text.isEmpty()) return false;
  // The viewer holds the focused row's report as displayed, converted where
  // a converter applies; an XML rendering is never searched.
  auto holdsText = [&] {
    const std::optional<ReportRow> row = FocusedRow();
    return row && row->EXT != QLatin1String("XML") && ViewerLines().join(u'\n').contains(text, Qt::CaseInsensitive);
  };

  const bool found = RowSearch::findRowHolding(
      count, direction, [this] { return FocusedIndex(); }, [this](int row) { FocusDisplayed(row); }, holdsText);
  if (found && selectInViewer(reFile, text, 0)) reFile->setFocus();
  return found;
}

bool TfrmPostTransmit::FindInViewer(const QString& text) {
  if (text.isEmpty()) return false;
  const QTextCursor current = reFile->textCursor();
  if (!selectInViewer(reFile, text, current.hasSelection() ? current.selectionEnd() : 0)) {
    Dialogs::showMessage(QStringLiteral("Text was not found."));
    return false;
  }
  reFile->viewport()->update();
  return true;
}
