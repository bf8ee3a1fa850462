#pragma once
#include <QDialog>
#include <QStringList>

class TfrmFtp : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFtp(QWidget* parent = nullptr);

  // Prepares a list of received files for the report inbox (each entry
  // becomes the path of its file in TargetFolder). Until the transfer window
  // provides it, the list passes unchanged.
  void DecryptFileListGPG(const QString& TargetFolder, const QString& Passphrase, bool KeepExisting, QStringList& Files);
};
