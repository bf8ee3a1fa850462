#pragma once
#include <QDialog>

class Tfrm837 : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm837(QWidget* parent = nullptr);
};
