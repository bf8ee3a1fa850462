#pragma once
// A practice linked through the gateway, the inbox over its reports folder,
// and sent claim files and acknowledgements written segment by segment, for
// the tests of the rejection write-back and the processing commands.
#include <gtest/gtest.h>

#include <QFile>
#include <QVariantMap>

#include "inbox/RejectionWriteBack.h"
#include "inbox/TfrmPostTransmit.h"
#include "platform/Database.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmPracticeManagement.h"
#include "shell/WindowRegistry.h"
#include "tests/inbox/InboxTestSupport.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"
#include "tools/PracticeFixture.h"

namespace WriteBackTest {

using namespace InboxTest;

// An ISA of standard width (106 characters with its terminator).
inline QString isa(const QString& control = "612345678") {
  return QStringLiteral("ISA*00*          *00*          *ZZ*CLEARINGHOUSE  *ZZ*SUBMITTER01    *250503*1435*^*00501*%1*0*P*:~")
      .arg(control);
}

// One claim of a sent file: its subscriber block is HL, SBR, NM1, CLM,
// REF*EA (unless left out), LX, SV1.
struct Sent {
  QString chart;
  QString claim;
  QString payer = "P";  // SBR01
  bool withRef = true;
};
struct SentSet {
  QString st02;
  QList<Sent> claims;
};

// An 837 as intake files it: one segment a line. In each set ST is position
// 1 and the billing provider's HL position 6, so the first subscriber block
// begins at position 8 and each full block holds seven segments.
inline QStringList sent837(const QString& control, const QList<SentSet>& sets) {
  QStringList lines{isa(control), "GS*HC*SUBMITTER01*CLEARINGHOUSE*20250503*1435*" + QString::number(control.toLongLong()) +
                                      "*X*005010X222A1~"};
  for (const SentSet& set : sets) {
    QStringList body{"ST*837*" + set.st02 + "*005010X222A1~", "BHT*0019*00*1*20250503*1435*CH~",
                     "NM1*41*2*LAKESIDE CLINIC*****46*SUB01~", "PER*IC*BILLING*TE*2175550142~",
                     "NM1*40*2*CLEARINGHOUSE*****46*CH01~", "HL*1**20*1~", "NM1*85*2*LAKESIDE CLINIC*****XX*1234567893~"};
    int hl = 2;
    for (const Sent& c : set.claims) {
      body << QStringLiteral("HL*%1*1*22*0~").arg(hl++) << "SBR*" + c.payer + "*18*GRP1******CI~"
           << "NM1*IL*1*DOE*JANE****MI*POL1~" << "CLM*" + c.chart + "-" + c.claim + "*110***11:B:1*Y*A*Y*Y~";
      if (c.withRef) body << "REF*EA*" + c.claim + "~";
      body << "LX*1~"
           << "SV1*HC:99213*110*UN*1***1~";
    }
    body << QStringLiteral("SE*%1*%2~").arg(body.size() + 1).arg(set.st02);
    lines += body;
  }
  lines << "GE*" + QString::number(sets.size()) + "*" + QString::number(control.toLongLong()) + "~"
        << "IEA*1*" + control + "~";
  return lines;
}

inline QString writeLines(const QString& path, const QStringList& lines) {
  return writeFile(path, (lines.join("\r\n") + "\r\n").toLatin1());
}

// The sent file as the reports folder holds it: its control number + ".837".
inline QString fileSent(const QString& control, const QList<SentSet>& sets) {
  return writeLines(reports() + control + ".837", sent837(control, sets));
}

// An acknowledgement in the reports folder: the interchange and group
// envelope around segments.
inline QString fileAck(const QString& name, const QStringList& segments, const QString& kind = "997") {
  QStringList lines{isa("000000900"), "GS*FA*CLEARINGHOUSE*SUBMITTER01*20250503*1435*900*X*005010X231A1~",
                    "ST*" + kind + "*0001~"};
  lines += segments;
  lines << QStringLiteral("SE*%1*0001~").arg(segments.size() + 2) << "GE*1*900~"
        << "IEA*1*000000900~";
  return writeLines(reports() + name, lines);
}

// A practice linked as start-up links it, with the inbox window prepared.
struct Practice {
  PracticeFixture practice{TestEnv::makeDir("practice")};
  PracticeTestSupport::WindowsDestroyedAtEnd windows;

  explicit Practice(const QString& partner = "NAVICURE") {
    practice.add("MWECR", {{"Code", "EDI01"}, {"Name", "Clearing One"}, {"Extra 1", partner},
                           {"Submitter ID 1", "SUB01"}, {"Transmission Mode", "Production"}});
    ReceiverSettings& rs = receiverSettings();
    rs = ReceiverSettings();
    rs.RootDataPath = TestEnv::makeDir("root");
    rs.SharedProductDirectory = TestEnv::makeDir("root/Sablecrest");
    rs.DataDirectory = practice.dataFolder();
    rs.DataPath = practice.dataPath();
    rs.ReceiverCode = "EDI01";
    rs.UserProductDirectory = TestEnv::makeDir("data/Sablecrest");
    rs.WorkingDirectory = TestEnv::makeDir("data/Sablecrest/" + partner + "_SUB01");
    createAllWindows();
    EXPECT_EQ(gateway().FinishCreation(), TfrmPracticeManagement::LinkResult::Linked) << TestDialogs::dialogLog().toStdString();
    rs.InboxSettingsFile = rs.UserProductDirectory + partner + "_SUB01_1.ini";
    inbox().PrepareAfterSettings();
    QFile(qEnvironmentVariable("SABLECREST_DIALOG_LOG")).resize(0);
  }

  TfrmPracticeManagement& gateway() { return *win().frmPracticeManagement; }
  TfrmPostTransmit& inbox() { return *win().frmPostTransmit; }
  RejectionWriteBack& wb() { return inbox().writeBack(); }

  // A claim waiting for its payer: "Claim Status 1" "2" unless more says otherwise.
  void claim(const QString& chart, qint64 number, const FixtureRow& more = {}) {
    FixtureRow row{{"Claim Number", number}, {"Chart Number", chart}, {"Claim Status 1", "2"}, {"Comment", "old note"}};
    for (const auto& [column, value] : more) {
      bool replaced = false;
      for (auto& kv : row)
        if (kv.first == column) kv.second = value, replaced = true;
      if (!replaced) row << qMakePair(column, value);
    }
    practice.add("MWCLA", row);
  }
  QVariantMap row(qint64 number) {
    const QList<QVariantMap> rows =
        practice.db().rows(R"(SELECT * FROM "MWCLA" WHERE "Claim Number" = :c)", {{"c", number}});
    return rows.isEmpty() ? QVariantMap() : rows.first();
  }
  QString status(qint64 number, int field = 1) { return row(number).value(QString("Claim Status %1").arg(field)).toString(); }
  // Every claim's "Claim Status 1", by claim number.
  QMap<qint64, QString> statuses() {
    QMap<qint64, QString> out;
    for (const QVariantMap& r : practice.db().rows(R"(SELECT "Claim Number", "Claim Status 1" FROM "MWCLA")"))
      out.insert(r.value("Claim Number").toLongLong(), r.value("Claim Status 1").toString());
    return out;
  }
};

inline QString ok(const QString& text) { return "MESSAGE [OK] " + text + " => OK"; }

}  // namespace WriteBackTest
