#pragma once
#include <QObject>

// UpdateChecker: filled in by its own feature work.
class UpdateChecker : public QObject {
  Q_OBJECT
 public:
  explicit UpdateChecker(QObject* parent = nullptr);
};
