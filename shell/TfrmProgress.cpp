#include "shell/TfrmProgress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kShownEveryMs = 100;

ProgressGauge* makeGauge(const QString& name, QWidget* parent) {
  auto* gauge = new ProgressGauge(parent);
  gauge->setObjectName(name);
  gauge->setRange(0, 100);
  gauge->setValue(0);
  gauge->setTextVisible(true);
  gauge->setFormat(QStringLiteral("%p%"));
  return gauge;
}
}  // namespace

ProgressGauge::ProgressGauge(QWidget* parent) : QProgressBar(parent) {
  flush_.setSingleShot(true);
  connect(&flush_, &QTimer::timeout, this, [this] {
    if (pending_) showValue(value_);
  });
}

void ProgressGauge::setValue(int value) {
  if (!shown_.isValid() || shown_.elapsed() >= kShownEveryMs || value <= minimum() || value >= maximum()) {
    showValue(value);
    return;
  }
  value_ = value;
  pending_ = true;
  if (!flush_.isActive()) flush_.start(kShownEveryMs);
}

void ProgressGauge::showValue(int value) {
  pending_ = false;
  flush_.stop();
  QProgressBar::setValue(value);
  shown_.start();
}

void ProgressGauge::setRange(int minimum, int maximum) {
  pending_ = false;
  flush_.stop();
  shown_.invalidate();
  QProgressBar::setRange(minimum, maximum);
}

void ProgressGauge::setMaximum(int maximum) { setRange(qMin(minimum(), maximum), maximum); }

TfrmProgress::TfrmProgress(QWidget* parent) : QDialog(parent) {
  setObjectName("frmProgress");
  setWindowTitle("Progress");
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint);
  setModal(false);

  gTotal = makeGauge("gTotal", this);
  gCurrent = makeGauge("gCurrent", this);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gTotal);
  layout->addWidget(gCurrent);
  layout->addWidget(Label1);
  resize(360, sizeHint().height());
}

void TfrmProgress::showEvent(QShowEvent* event) {
  setWindowTitle("Progress");
  if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}
