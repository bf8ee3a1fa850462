#pragma once
#include <QDialog>

class TfrmFTPSetup : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFTPSetup(QWidget* parent = nullptr);
};
