#pragma once
#include <QList>
#include <QString>

#include "transfer/TransferRoutines.h"

// The routines of the first clearinghouse group after NAVICURE: CAREVU, WCEDI,
// REALMED, JOPARI, OFFICEALLY, ATA, MDONLINE, INGENIX and CLAIMSNET, as rows
// of the routine table. Their entry points for the dispatch are the methods
// ftpCareVu ... ftpCLAIMSNET of TfrmFtp.
namespace TransferRoutines {

// The rows, in the order the routine table lists them.
QList<Routine> firstGroupRoutines();

// CAREVU's known servers: the setting "CAREVU Known Servers" (host names and
// addresses separated by ';') together with the default host ("CAREVU Host").
QString careVuKnownServers();
// CAREVU keeps claim folders at the server's root on its own servers, and
// below "/<login>/<login>_ftp/" on any other host. The host is compared
// letter for letter.
QString careVuRoot(const QString& host, const QString& login, const QString& knownServers);

}  // namespace TransferRoutines
