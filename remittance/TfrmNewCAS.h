#pragma once
#include <QDialog>

class TfrmNewCAS : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmNewCAS(QWidget* parent = nullptr);
};
