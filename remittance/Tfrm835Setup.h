#pragma once
#include <QDialog>

class Tfrm835Setup : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm835Setup(QWidget* parent = nullptr);
};
