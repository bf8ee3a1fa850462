#pragma once
#include <QDialog>

class Tfrm837Claims : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm837Claims(QWidget* parent = nullptr);
};
