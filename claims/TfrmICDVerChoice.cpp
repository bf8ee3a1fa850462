#include "claims/TfrmICDVerChoice.h"

TfrmICDVerChoice::TfrmICDVerChoice(QWidget* parent) : QDialog(parent) {
  setObjectName("frmICDVerChoice");
  setWindowTitle("Choose ICD Version");
}
