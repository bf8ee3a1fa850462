#pragma once
#include <QString>
#include <QStringList>

// The hand-over of downloaded files into the working folder: what the report
// inbox's intake runs received files through before it files them, whether a
// transfer routine fetched them or the user picked them.
namespace DownloadedFiles {

// Prepares received files for the report inbox: empty files are deleted,
// other files are moved into TargetFolder and their entries point there,
// and files that look encrypted (.ASC, .PGP, .GPG) stay where they are with
// a warning. Passphrase is not used. With KeepExisting a file whose name is
// already taken in TargetFolder stays where it is.
void DecryptFileListGPG(const QString& TargetFolder, const QString& Passphrase, bool KeepExisting, QStringList& Files);
void DecryptFileGPG(const QString& TargetFolder, const QString& Passphrase, bool KeepExisting, QString& FilePath);

}  // namespace DownloadedFiles
