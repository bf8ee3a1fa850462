#include "shell/TfrmPracticeManagement.h"

TfrmPracticeManagement::TfrmPracticeManagement(QObject* parent) : QObject(parent) { setObjectName("frmPracticeManagement"); }
