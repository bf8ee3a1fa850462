#pragma once
#include <QObject>

// TfrmPracticeManagement: filled in by its own feature work.
class TfrmPracticeManagement : public QObject {
  Q_OBJECT
 public:
  explicit TfrmPracticeManagement(QObject* parent = nullptr);
};
