#pragma once
#include <QDialog>

class TfrmPostTransmit : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPostTransmit(QWidget* parent = nullptr);
};
