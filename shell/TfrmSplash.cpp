#include "shell/TfrmSplash.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Dialogs.h"

TfrmSplash::TfrmSplash(QWidget* parent) : QDialog(parent, Qt::SplashScreen) {
  setObjectName("frmSplash");
  setWindowTitle("About");

  lblProduct = new QLabel("Sablecrest", this);
  lblProduct->setObjectName("lblProduct");
  QFont big = lblProduct->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  lblProduct->setFont(big);
  lblProduct->setAlignment(Qt::AlignCenter);
  lblEDIVersion = new QLabel("Version: ", this);
  lblEDIVersion->setObjectName("lblEDIVersion");
  lblEDIVersion->setAlignment(Qt::AlignCenter);
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  btnClose->setVisible(false);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblProduct);
  layout->addWidget(lblEDIVersion);
  layout->addLayout(buttons);
  resize(320, 160);
}

int TfrmSplash::ShowModal() {
  if (Dialogs::isScripted()) {
    Dialogs::log(QStringLiteral("SHOW ") + windowTitle());
    Dialogs::log(QStringLiteral("  ") + lblProduct->text());
    Dialogs::log(QStringLiteral("  ") + lblEDIVersion->text());
    return QDialog::Accepted;
  }
  return exec();
}
