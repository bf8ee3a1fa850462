#pragma once
#include <QDialog>

class Tfrm835View : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm835View(QWidget* parent = nullptr);
};
