#pragma once
#include <QDialog>

class TfrmVendorCH : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmVendorCH(QWidget* parent = nullptr);
};
