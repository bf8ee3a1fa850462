#pragma once
#include <QDialog>

class TfrmICDVerChoice : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmICDVerChoice(QWidget* parent = nullptr);
};
