#include "shell/TfrmProgress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QProgressBar* makeGauge(const QString& name, QWidget* parent) {
  auto* gauge = new QProgressBar(parent);
  gauge->setObjectName(name);
  gauge->setRange(0, 100);
  gauge->setValue(0);
  gauge->setTextVisible(true);
  gauge->setFormat(QStringLiteral("%p%"));
  return gauge;
}
}  // namespace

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
