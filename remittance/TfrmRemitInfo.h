#pragma once
#include <QDialog>

class TfrmRemitInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRemitInfo(QWidget* parent = nullptr);
};
