#pragma once
#include <QDate>
#include <QString>

class AutopostCheck;

// How a modal window of the auto-posting was left.
enum class ModalResult {
  None,    // nothing was decided (no review ran)
  Ok,      // "Continue and Review"
  Cancel,  // "Cancel", "Exit", or closed
  Yes,     // posted ("Continue and Post", or a completed posting run)
};

// What the 835 viewer asks of the auto-post window. The window lives a layer
// above the viewer, so app/ hands it to the viewer as this interface.
class AutopostWindow {
 public:
  virtual ~AutopostWindow() = default;

  // The check's components (open between OpenWorkingFolder and
  // CloseWorkingFolder).
  virtual AutopostCheck& check() = 0;
  // Points the window at a check's working folder (it must hold the working
  // tables) and the practice, collapses its grid and sets the posting date.
  // A failure raises DbError.
  virtual void OpenWorkingFolder(const QString& workingFolder, const QDate& postingDate) = 0;
  virtual void CloseWorkingFolder() = 0;

  // Shows the check for review and posting: with review, the adjustment
  // review first (shown as the ERA setup asks). insuranceCode is the carrier
  // the check is mapped to. True when the check was posted (the window's
  // result mrYes); only then does the viewer mark it applied.
  virtual bool ShowDetails(bool review, const QString& insuranceCode) = 0;
  // Copies the carrier's mappings into the check's code tables, lets the user
  // review them (unless silent) and reviews the check; the outcome of the
  // adjustment review window.
  virtual ModalResult ShowAdjustments(bool silent) = 0;
  // Writes the check's primary remittance records into the practice
  // database, in one transaction. False when nothing was written: a check
  // without carrier (shown) or an error (raised as DbError, every earlier
  // record kept); only on true does the viewer mark the check recorded.
  virtual bool Record835() = 0;
};
