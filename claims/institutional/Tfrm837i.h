#pragma once
#include <QObject>

// Tfrm837i: filled in by its own feature work.
class Tfrm837i : public QObject {
  Q_OBJECT
 public:
  explicit Tfrm837i(QObject* parent = nullptr);
  // The verification report of the last build in its preview (TfrmReports).
  void PrintEMCInst();
};
