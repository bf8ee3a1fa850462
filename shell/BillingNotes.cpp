#include "shell/BillingNotes.h"

#include "platform/Database.h"
#include "platform/Money.h"

BillingNotes::Options BillingNotes::qryOptionsBillCode() {
  Options o;
  const QList<QVariantMap> rows = db_.rows(QStringLiteral(
      R"(SELECT o."Create Billing Notes", o."Billing Note Code", p."Code 1", p."Type"
         FROM "MWOPT" o LEFT JOIN "MWPRO" p ON p."Code 1" = o."Billing Note Code" LIMIT 1)"));
  if (rows.isEmpty()) return o;
  const QVariantMap& r = rows.first();
  o.createBillingNotes = r.value("Create Billing Notes").toLongLong() != 0;
  o.billingNoteCode = r.value("Billing Note Code").toString();
  o.code1 = r.value("Code 1").toString();
  o.type = r.value("Type").toString();
  return o;
}

QStringList BillingNotes::qryFirstDocument(qint64 claimNumber) {
  QStringList out;
  for (const QVariantMap& r : db_.rows(QStringLiteral(
           R"(SELECT t."Document Number", MIN(t."Date From") AS "First" FROM "MWTRN" t
              JOIN "MWCLA" c ON c."Claim Number" = t."Claim Number" AND c."Chart Number" = t."Chart Number"
                AND c."Case Number" = t."Case Number"
              WHERE c."Claim Number" = :cla AND t."Document Number" IS NOT NULL AND t."Document Number" <> ''
              GROUP BY t."Document Number" ORDER BY "First", t."Document Number")"),
           {{"cla", claimNumber}}))
    out << r.value("Document Number").toString();
  return out;
}

void BillingNotes::updtBillNotes835(const Note& n) {
  db_.exec(QStringLiteral(
               R"(INSERT INTO "MWTRN" ("Chart Number", "Case Number", "Date From", "Date To", "Procedure Code",
                    "Description", "Transaction Type", "Attending Provider", "Date Created", "Date Modified",
                    "Claim Number", "Document Number", "Who Paid", "Check Number", "Units",
                    "Accept Assignment 1", "Accept Assignment 2", "Accept Assignment 3",
                    "Billed To Insured 1", "Billed To Insured 2", "Billed To Insured 3",
                    "Attorney Paid", "Guarantor Paid", "Insurance 1 Paid", "Insurance 2 Paid", "Insurance 3 Paid",
                    "Insurance 1 Responsible", "Insurance 2 Responsible", "Insurance 3 Responsible",
                    "Guarantor Responsible", "Attorney Responsible", "Claim Item Rejected", "Visit Number",
                    "Visit Total in Series", "Diagnosis 1", "Diagnosis 2", "Diagnosis 3", "Diagnosis 4",
                    "Documentation Type", "Deposit ID", "CC Entry Number", "Insurance 1 Amount Paid",
                    "Insurance 2 Amount Paid", "Insurance 3 Amount Paid", "Guarantor Amount Paid",
                    "Attorney Amount Paid", "Adjustment Amount", "Minutes", "Amount", "Allowed Amount",
                    "Unapplied Amount", "Price Indicator")
                  VALUES (:Chart, :Cas, :fromdat, :todat, :code, :dsc, :typ, :prv, :createdat, :nowtime, :clm,
                    :docnum, :wpd, :chk, :units, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    'T', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'A'))"),
           {{"Chart", n.chart}, {"Cas", n.caseNumber}, {"fromdat", n.from}, {"todat", n.to}, {"code", n.code},
            {"dsc", n.description}, {"typ", n.type}, {"prv", n.provider}, {"createdat", n.created},
            {"nowtime", n.modified}, {"clm", n.claimNumber}, {"docnum", n.document}, {"wpd", n.whoPaid},
            {"chk", n.checkNumber}, {"units", qlonglong(Money::fromInt(1).raw())}},
           QStringLiteral("MWTRN"));
}
