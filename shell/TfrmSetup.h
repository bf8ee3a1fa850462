#pragma once
#include <QDialog>

class TfrmSetup : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSetup(QWidget* parent = nullptr);
};
