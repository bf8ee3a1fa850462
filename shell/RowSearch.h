#pragma once
#include <functional>

#include "platform/Dialogs.h"

// The file search of the list windows: from the focused row, one row at a
// time in the chosen direction, until a row holds the text. Every 200 rows it
// asks whether to go on (false when the user stops). At the first or last row
// it looks at that row and says whether the text is there. focusedIndex is -1
// when no row is focused; focusRow moves the focus to a displayed row.
namespace RowSearch {

bool findRowHolding(int count, Dialogs::FindDirection direction, const std::function<int()>& focusedIndex,
                    const std::function<void(int)>& focusRow, const std::function<bool()>& holdsText);

}  // namespace RowSearch
