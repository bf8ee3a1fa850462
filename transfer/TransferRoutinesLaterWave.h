#pragma once
#include <QString>
#include <QStringList>

#include "transfer/TransferRoutines.h"

class TfrmFtp;

// Routines the dispatch names whose clearinghouses the routine table does not
// serve yet. A call tells the user so, transfers nothing and leaves the
// window's transfer state as an empty call would (no file sent, nothing
// downloaded), so the dispatch reports "The file was not sent." or counts
// nothing. Once a routine joins the routine table, the table's routine runs.
namespace TransferRoutines {

// The routine names waiting for their clearinghouse's routine.
const QStringList& laterWaveRoutines();

// Runs routineName: the routine table's routine when there is one, else the
// message that it is not available yet. Returns what the routine returned.
bool runByName(TfrmFtp& window, const QString& routineName, const Args& args);

// "The transfer routine <name> is not available yet."
QString notAvailableMessage(const QString& routineName);

}  // namespace TransferRoutines
