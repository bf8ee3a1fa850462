#pragma once
#include <QDialog>

class TfrmRemitCLA : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRemitCLA(QWidget* parent = nullptr);
};
