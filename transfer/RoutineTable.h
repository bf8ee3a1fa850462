#pragma once
#include <QString>

#include "transfer/TransferRoutines.h"

class TfrmFtp;

// The routine table (routines() and find() of TransferRoutines.h) and the
// dispatch's way into it by name.
namespace TransferRoutines {

// Runs the routine table's routine of that name. A name the table does not
// hold transfers nothing: the window's transfer state is left as an empty
// call leaves it (no file sent, nothing downloaded), the user is told, and
// the result is false.
bool runByName(TfrmFtp& window, const QString& routineName, const Args& args);

}  // namespace TransferRoutines
