#pragma once
#include <QDialog>

class TfrmSrchReceiver : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSrchReceiver(QWidget* parent = nullptr);
};
