#pragma once
#include <QString>
#include <QStringList>

#include "transfer/TransferRoutines.h"

class TfrmFtp;

// The routine table (routines() and find() of TransferRoutines.h) and the
// dispatch's way into it by name. Routines the dispatch names whose
// clearinghouses the table does not serve yet tell the user so, transfer
// nothing and leave the window's transfer state as an empty call would (no
// file sent, nothing downloaded), so the dispatch reports "The file was not
// sent." or counts nothing. Once a routine joins the table, the table's
// routine runs.
namespace TransferRoutines {

// The routine names the dispatch knows that the table does not serve yet.
const QStringList& unavailableRoutines();

// Runs routineName: the routine table's routine when there is one, else the
// message that it is not available yet. Returns what the routine returned.
bool runByName(TfrmFtp& window, const QString& routineName, const Args& args);

// "The transfer routine <name> is not available yet."
QString notAvailableMessage(const QString& routineName);

}  // namespace TransferRoutines
