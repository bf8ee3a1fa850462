#pragma once
#include <QDialog>

class Tfrm835Adjs : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm835Adjs(QWidget* parent = nullptr);
};
