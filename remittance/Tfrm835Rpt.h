#pragma once
#include <QDialog>

#include "remittance/AutopostCheck.h"

// The printed forms of one check: the EOB with its legends and the posting
// report ("Autopost Detail Report"), drawn from the check's working tables.
class Tfrm835Rpt : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm835Rpt(QWidget* parent = nullptr);

  // The EOB of the open check, limited to the claims of the filter.
  void Show835(AutopostCheck& check, const ClaimFilter& filter = {});
  // The posting report of the claims of the filter.
  void ShowPostingReport(AutopostCheck& check, const ClaimFilter& filter = {});
  // Whether the last EOB went to the printer.
  bool printed() const { return printed_; }

 private:
  bool printed_ = false;
};
