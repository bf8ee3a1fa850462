#pragma once
#include <QDialog>

class TfrmRemitTRN : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRemitTRN(QWidget* parent = nullptr);
};
