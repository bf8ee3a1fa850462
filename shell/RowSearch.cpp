#include "shell/RowSearch.h"

#include <QCoreApplication>
#include <QString>

namespace RowSearch {

bool findRowHolding(int count, Dialogs::FindDirection direction, const std::function<int()>& focusedIndex,
                    const std::function<void(int)>& focusRow, const std::function<bool()>& holdsText) {
  if (count <= 0) return false;
  const int step = direction == Dialogs::FindDirection::Up ? -1 : 1;
  auto move = [&] {
    const int at = focusedIndex();
    focusRow(qBound(0, (at < 0 ? (step > 0 ? -1 : count) : at) + step, count - 1));
    QCoreApplication::processEvents();
  };
  auto atFirstOrLast = [&] {
    const int at = focusedIndex();
    return at <= 0 || at >= count - 1;
  };

  move();
  for (int examined = 0;; ++examined) {
    if (atFirstOrLast()) break;
    // A long search asks every 200 files whether to go on.
    if ((examined + 1) % 200 == 0 && !Dialogs::askYesNo(QStringLiteral("Do you wish to continue searching?")))
      return false;
    if (holdsText()) return true;
    move();
  }
  const bool found = holdsText();
  Dialogs::showMessage(found ? QStringLiteral("Text is found in the current file.") : QStringLiteral("No file found."));
  return found;
}

}  // namespace RowSearch
