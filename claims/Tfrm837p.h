#pragma once
#include <QObject>

// Tfrm837p: filled in by its own feature work.
class Tfrm837p : public QObject {
  Q_OBJECT
 public:
  explicit Tfrm837p(QObject* parent = nullptr);
};
