#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The About box.
class TfrmSplash : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSplash(QWidget* parent = nullptr);

  QLabel* lblProduct;
  QLabel* lblEDIVersion;
  QPushButton* btnClose;  // hidden until the box is shown as the About box

  // Shows the box modally. Under a dialog script it is logged instead
  // ("SHOW About" and its texts) and closed at once.
  int ShowModal();
};
