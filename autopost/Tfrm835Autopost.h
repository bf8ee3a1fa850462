#pragma once
#include <QDialog>

class Tfrm835Autopost : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm835Autopost(QWidget* parent = nullptr);
};
