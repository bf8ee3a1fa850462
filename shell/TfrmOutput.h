#pragma once
#include <QDialog>

class TfrmOutput : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmOutput(QWidget* parent = nullptr);
};
