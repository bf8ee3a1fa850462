/*
 * Asks for one ICD version and writes it to the MWINS rows that lack one. The two steps are
 * separate: ShowModal changes no data, it only reports accepted or rejected and leaves the choice
 * in rgVersion. ApplyVersion is static and takes the version as an argument, so it needs no
 * dialog.
 */
#include "claims/TfrmICDVerChoice.h"

#include <QDate>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/TagSettings.h"

TfrmICDVerChoice::TfrmICDVerChoice(QWidget* parent) : QDialog(parent) {
  setObjectName("frmICDVerChoice");
  setWindowTitle("Choose ICD Version");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

  // The item order must match the Version enum, whose values serve as item indexes.
  rgVersion = new RadioGroup("Version", {"ICD-9", "ICD-10 with Effective Date 10/1/2015"}, this);
  rgVersion->setObjectName("rgVersion");
  rgVersion->setItemIndex(ICD10);
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rgVersion);
  layout->addLayout(buttons);
  setFixedSize(sizeHint());
}

int TfrmICDVerChoice::ShowModal() {
  // Drops a choice left from an earlier showing of the same dialog.
  rgVersion->setItemIndex(ICD10);
  if (Dialogs::isScripted()) {
    const QString icd9 = rgVersion->itemText(ICD9), icd10 = rgVersion->itemText(ICD10);
    const auto answer = Dialogs::scriptedChoice(windowTitle(), {icd10, icd9, QStringLiteral("Cancel")});
    // No answer counts as Cancel; rgVersion then still stands on ICD-10, so check the result
    // before reading the choice.
    if (!answer || *answer == QLatin1String("Cancel")) {
      // exec() does not run on the scripted path, so result() has to be set by hand.
      setResult(QDialog::Rejected);
      return QDialog::Rejected;
    }
    rgVersion->setItemIndex(*answer == icd9 ? ICD9 : ICD10);
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
  }
  return exec();
}

// Only rows with code set '1' match, and both updates move them off it, so a second call cannot
// switch ICD-9 rows to ICD-10.
int TfrmICDVerChoice::ApplyVersion(Database& practice, Version version) {
  QSqlQuery q = version == ICD10
                    ? practice.exec(QStringLiteral("UPDATE \"MWINS\" SET \"ICD 10 Effective Date\" = :effective, "
                                                   "\"Diagnosis Code Set\" = :codeset WHERE \"Diagnosis Code Set\" = :missing"),
                                    {{QStringLiteral(":effective"), QDate(2015, 10, 1).toString(Qt::ISODate)},
                                     {QStringLiteral(":codeset"), QStringLiteral("3")},
                                     {QStringLiteral(":missing"), QStringLiteral("1")}},
                                    QStringLiteral("MWINS"))
                    : practice.exec(QStringLiteral("UPDATE \"MWINS\" SET \"ICD 10 Effective Date\" = NULL, "
                                                   "\"Diagnosis Code Set\" = :codeset WHERE \"Diagnosis Code Set\" = :missing"),
                                    {{QStringLiteral(":codeset"), QStringLiteral("2")},
                                     {QStringLiteral(":missing"), QStringLiteral("1")}},
                                    QStringLiteral("MWINS"));
  // Qt gives -1 when the number of rows cannot be determined.
  return q.numRowsAffected();
}
