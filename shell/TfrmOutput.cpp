#include "shell/TfrmOutput.h"

TfrmOutput::TfrmOutput(QWidget* parent) : QDialog(parent) {
  setObjectName("frmOutput");
  setWindowTitle("Information");
}
