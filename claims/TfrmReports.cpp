#include "claims/TfrmReports.h"

TfrmReports::TfrmReports(QWidget* parent) : QDialog(parent) {
  setObjectName("frmReports");
}
