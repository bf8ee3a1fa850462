#pragma once
// A practice linked through the practice gateway, with the primary-remittance
// entry windows and the secondary claims list registered as the program
// registers them, for the tests of keying in a primary payer's remittance.
#include <gtest/gtest.h>

#include <QVariantMap>
#include <memory>

#include "platform/Database.h"
#include "platform/Money.h"
#include "remittance/TfrmNewCAS.h"
#include "remittance/TfrmRemitCLA.h"
#include "remittance/TfrmRemitInfo.h"
#include "remittance/TfrmRemitTRN.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class RemitPractice {
 public:
  RemitPractice() : f(TestEnv::makeDir(QStringLiteral("practice"))) {
    qputenv("SABLECREST_NOW", "2025-02-03T09:30:00");
    f.add("MWOPT", {{"Data Version Number", 19}});
    f.add("MWECR", {{"Code", "EDI01"}, {"Name", "Clearing One"}, {"Extra 1", "NAVICURE"},
                    {"Submitter ID 1", "SUB1"}, {"Transmission Mode", "Test"}});
    ReceiverSettings& rs = receiverSettings();
    rs = ReceiverSettings();
    rs.RootDataPath = TestEnv::makeDir(QStringLiteral("root"));
    rs.DataDirectory = f.dataFolder();
    rs.DataPath = f.dataPath();
    rs.ReceiverCode = QStringLiteral("EDI01");
    rs.SharedProductDirectory = TestEnv::makeDir(QStringLiteral("root/Sablecrest"));
    link = std::make_unique<TfrmPracticeManagement>();
    linked = link->FinishCreation() == TfrmPracticeManagement::LinkResult::Linked;
    EXPECT_TRUE(linked) << TestDialogs::dialogLog().toStdString();
    lines = std::make_unique<TfrmRemitTRN>();
    dialog = std::make_unique<TfrmNewCAS>();
    claimLevel = std::make_unique<TfrmRemitCLA>();
    list = std::make_unique<TfrmRemitInfo>();
    WindowRegistry& r = win();
    r.frmPracticeManagement = link.get();
    r.frmRemitTRN = lines.get();
    r.frmNewCAS = dialog.get();
    r.frmRemitCLA = claimLevel.get();
    r.frmRemitInfo = list.get();
    shown = TestDialogs::messages().size();
  }
  ~RemitPractice() {
    WindowRegistry& r = win();
    r.frmPracticeManagement = nullptr;
    r.frmRemitTRN = nullptr;
    r.frmNewCAS = nullptr;
    r.frmRemitCLA = nullptr;
    r.frmRemitInfo = nullptr;
    qunsetenv("SABLECREST_NOW");
  }
  RemitPractice(const RemitPractice&) = delete;
  RemitPractice& operator=(const RemitPractice&) = delete;

  static void merge(FixtureRow& row, const FixtureRow& more) {
    for (const auto& [column, value] : more) {
      bool replaced = false;
      for (auto& kv : row)
        if (kv.first == column) {
          kv.second = value;
          replaced = true;
        }
      if (!replaced) row << qMakePair(column, value);
    }
  }

  // A claim whose primary payer is done and that waits to be billed
  // electronically to its second receiver.
  qint64 claim(const QString& chart = QStringLiteral("CH01"), const FixtureRow& more = {}) {
    FixtureRow row = {{"Chart Number", chart},
                      {"Case Number", 5},
                      {"Date Created", "2025-01-02"},
                      {"Insurance Carrier 1", "MCR"},
                      {"Insurance Carrier 2", "BCB"},
                      {"EMC Receiver 1", "EDI01"},
                      {"EMC Receiver 2", "EDI01"},
                      {"Primary Billing Method", "E"},
                      {"Secondary Billing Method", "E"},
                      {"Claim Status 1", "6"},
                      {"Claim Status 2", "1"},
                      {"Initial Billing Date 2", "2025-01-03"},
                      {"Secondary Submission Cnt", 0}};
    merge(row, more);
    return f.add("MWCLA", row);
  }
  // A charge of the claim (99213, 1 unit, type "A").
  qint64 charge(qint64 claim, const FixtureValue& amount = "100.00", const FixtureRow& more = {},
                const QString& chart = QStringLiteral("CH01")) {
    FixtureRow row = {{"Chart Number", chart},         {"Case Number", 5},      {"Claim Number", claim},
                      {"Date From", "2025-01-02"},     {"Procedure Code", "99213"}, {"Transaction Type", "A"},
                      {"Amount", amount},              {"Units", 1},             {"Insurance 1 Paid", false},
                      {"Insurance 2 Paid", false}};
    merge(row, more);
    return f.add("MWTRN", row);
  }
  // A payment or adjustment transaction of payer whoPaid applied to a charge;
  // a primary payment ("I", "1") also lowers the charge's "Insurance 1 Amount Paid".
  qint64 pay(qint64 charge, const char* amount, const FixtureValue& date, const char* type = "I",
             const char* whoPaid = "1") {
    const qint64 payment = f.add("MWTRN", {{"Chart Number", "CH01"}, {"Case Number", 5}, {"Transaction Type", type},
                                           {"Procedure Code", type}, {"Description", "Payment"},
                                           {"Amount", amount}, {"Date From", date}, {"Who Paid", whoPaid}});
    f.add("MWPAX", {{"Payment Reference", payment}, {"Charge Reference", charge}, {"Payment Amount", amount},
                    {"Who Paid", whoPaid}});
    if (QByteArray(type) == "I" && QByteArray(whoPaid) == "1")
      f.db().exec(R"(UPDATE "MWTRN" SET "Insurance 1 Amount Paid" = COALESCE("Insurance 1 Amount Paid", 0) + :paid
                     WHERE "Entry Number" = :entry)",
                  {{"paid", QVariant::fromValue(Money::parse(amount).raw())}, {"entry", charge}});
    return payment;
  }

  QList<QVariantMap> mwerc(qint64 claim) {
    return f.db().rows(R"(SELECT * FROM "MWERC" WHERE "Claim Number" = :c)", {{"c", claim}});
  }
  QList<QVariantMap> mwert(qint64 entry) {
    return f.db().rows(R"(SELECT * FROM "MWERT" WHERE "Entry Number" = :e ORDER BY "Unique ID")", {{"e", entry}});
  }
  QVariantMap trn(qint64 entry) {
    return f.db().rows(R"(SELECT * FROM "MWTRN" WHERE "Entry Number" = :e)", {{"e", entry}}).value(0);
  }
  // An amount as stored (a count of ten-thousandths) as decimal text; "NULL" for none.
  static QString amount(const QVariant& stored) {
    return stored.isNull() ? QStringLiteral("NULL") : Money::fromRaw(stored.toLongLong()).toFixed(2);
  }

  // The message boxes shown since the fixture was made (or the last call).
  QStringList newMessages() {
    const QStringList all = TestDialogs::messages();
    const QStringList out = all.mid(shown);
    shown = all.size();
    return out;
  }

  PracticeFixture f;
  std::unique_ptr<TfrmPracticeManagement> link;
  std::unique_ptr<TfrmRemitTRN> lines;
  std::unique_ptr<TfrmNewCAS> dialog;
  std::unique_ptr<TfrmRemitCLA> claimLevel;
  std::unique_ptr<TfrmRemitInfo> list;
  bool linked = false;
  qsizetype shown = 0;
};
