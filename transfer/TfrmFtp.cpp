#include "transfer/TfrmFtp.h"

TfrmFtp::TfrmFtp(QWidget* parent) : QDialog(parent) {
  setObjectName("frmFtp");
}

void TfrmFtp::DecryptFileListGPG(const QString& /*TargetFolder*/, const QString& /*Passphrase*/, bool /*KeepExisting*/,
                                 QStringList& /*Files*/) {}
