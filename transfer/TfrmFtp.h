#pragma once
#include <QDialog>

class TfrmFtp : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFtp(QWidget* parent = nullptr);
};
