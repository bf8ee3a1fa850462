#pragma once
#include <QDialog>

class TfrmReports : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmReports(QWidget* parent = nullptr);
};
