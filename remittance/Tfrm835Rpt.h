#pragma once
#include <QDialog>

class Tfrm835Rpt : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm835Rpt(QWidget* parent = nullptr);
};
