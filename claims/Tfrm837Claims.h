#pragma once
#include <QDialog>

class Tfrm837Claims : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm837Claims(QWidget* parent = nullptr);
  // Marks the claims of the last build as billed: a primary file, a secondary
  // file (claims/BillingStatus.h).
  void SetBillStatus1();
  void SetBillStatus2();
};
