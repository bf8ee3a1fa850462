#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

class QLabel;

// A gauge of the progress window. Long loops move it at every item, but a bar
// repaints itself at once whenever its text changes, which costs more than a
// small item does: the bar shows a new value a few times a second (at once
// at either end of its range, and once the loop pauses), while value() is
// always the last value set. A new range starts the count afresh.
class ProgressGauge : public QProgressBar {
 public:
  explicit ProgressGauge(QWidget* parent = nullptr);

  void setValue(int value);
  int value() const { return pending_ ? value_ : QProgressBar::value(); }
  void setRange(int minimum, int maximum);
  void setMaximum(int maximum);

 private:
  void showValue(int value);

  int value_ = 0;
  bool pending_ = false;  // value_ is not shown yet
  QElapsedTimer shown_;
  QTimer flush_;
};

// "Progress": the shared progress window of long operations. Callers set the
// two gauges (maximum and progress) and the text line, show the window
// modeless while they work, let window messages run between steps, and close
// it when done.
class TfrmProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmProgress(QWidget* parent = nullptr);

  ProgressGauge* gTotal;    // the whole operation
  ProgressGauge* gCurrent;  // the current step
  QLabel* Label1;          // names the current step

 protected:
  void showEvent(QShowEvent* event) override;
};
