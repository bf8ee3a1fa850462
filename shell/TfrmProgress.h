#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

// "Progress": the shared progress window of long operations. Callers set the
// two gauges (maximum and progress) and the text line, show the window
// modeless while they work, let window messages run between steps, and close
// it when done.
class TfrmProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmProgress(QWidget* parent = nullptr);

  QProgressBar* gTotal;    // the whole operation
  QProgressBar* gCurrent;  // the current step
  QLabel* Label1;          // names the current step

 protected:
  void showEvent(QShowEvent* event) override;
};
