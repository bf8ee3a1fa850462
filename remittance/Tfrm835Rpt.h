#pragma once
#include <QDialog>

#include "remittance/AutopostCheck.h"

struct ReportPreviewOptions;

// The printed forms of one check (EobReports.h): the EOB with its legends,
// the legends alone, and the posting report ("Autopost Detail Report"), each
// drawn from the open check's working tables and shown in the preview, from
// which the user prints. The claims a report prints are those of the filter
// (the program's own conditions with bound values; none: every claim); a
// filter never outlives its report. A failure to read the check is shown and
// prints nothing.
class Tfrm835Rpt : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm835Rpt(QWidget* parent = nullptr);

  // The EOB of the claims of the filter with the provider-level adjustments
  // and both legends; with no claims, the provider-level adjustments alone.
  // The ERA option "printer prompt" shows the print dialog first. printed()
  // tells afterwards whether the user printed it from the preview.
  void Show835(AutopostCheck& check, const ClaimFilter& filter = {});
  // The adjustment and remark legends; printed() stays false.
  void Show835Legend(AutopostCheck& check);
  // The posting report of the claims of the filter; "No data for report."
  // when there are none.
  void ShowPostingReport(AutopostCheck& check, const ClaimFilter& filter = {});
  // Whether the last EOB went to the printer.
  bool printed() const { return printed_; }

 private:
  bool printed_ = false;
};
