#pragma once
// The program's windows in process, started on the sample practice as the
// program starts (practice link, folders, settings), for the claims dialog and
// dispatch tests.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <memory>

#include "claims/Tfrm837Claims.h"
#include "claims/institutional/Tfrm837i.h"
#include "claims/professional/Tfrm837p.h"
#include "claims/TransmitDispatch.h"
#include "claims/WorkTables.h"
#include "inbox/TfrmPostTransmit.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/ReceiverSettings.h"
#include "app/TfrmMain.h"
#include "shell/TfrmPracticeManagement.h"
#include "app/Startup.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestEnv.h"
#include "tools/PracticeFixture.h"
#include "tools/SamplePractice.h"
#include "transfer/TfrmFTPSetup.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace claimsdialogtest {

using TestDialogs::script;

inline QStringList logLines() {
  QFile f(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

inline void clearLog() {
  QFile f(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

// The message lines only, without the "MESSAGE [buttons] " part and the answer.
inline QStringList messageTexts() {
  QStringList out;
  for (const QString& line : logLines()) {
    if (!line.startsWith("MESSAGE")) continue;
    QString text = line.mid(line.indexOf(']') + 2);
    text = text.left(text.lastIndexOf(" => "));
    out << text;
  }
  return out;
}

inline QString logText() { return logLines().join('\n'); }

// The sample practice's receiver changed as a test needs it, then the
// program's start-up in process up to the ready state.
struct ReceiverChanges {
  QString partner = QStringLiteral("NAVICURE");
  QString transmissionMode = QStringLiteral("Test");
  QString submitterId;  // empty: the sample's
  QString password;
  QString ftpAddress;
  QString fileName;
  FixtureValue ftpPort;
  int institutionalClaims = 0;  // claims of the sample's institutional receiver
};

inline ReceiverChanges receiver(const QString& partner, const QString& transmissionMode) {
  ReceiverChanges c;
  c.partner = partner;
  c.transmissionMode = transmissionMode;
  return c;
}

class SampleProgram {
 public:
  explicit SampleProgram(const ReceiverChanges& changes = {}) {
    root = TestEnv::makeDir(QStringLiteral("SampleRoot"));
    SamplePractice::Options options;
    options.root = root;
    options.programFile = QStringLiteral("/opt/Tobrin/tobrin");
    options.institutionalClaims = changes.institutionalClaims;
    SamplePractice::build(options);
    SamplePractice::makeCurrent(root);
    dataFolder = SamplePractice::dataFolder(root);
    {
      auto db = Database::openPractice(dataFolder + "MWDDF.ADD");
      QVariantMap values{{":partner", changes.partner},
                         {":mode", changes.transmissionMode},
                         {":ftp", changes.ftpAddress},
                         {":file", changes.fileName},
                         {":code", SamplePractice::receiverCode()}};
      QString sql = QStringLiteral(
          "UPDATE \"MWECR\" SET \"Extra 1\" = :partner, \"Transmission Mode\" = :mode, \"FTPAddress\" = :ftp, "
          "\"FileName\" = :file");
      if (!changes.submitterId.isEmpty()) {
        sql += QStringLiteral(", \"Submitter ID 1\" = :sub, \"Submitter Password 1\" = :pw");
        values.insert(":sub", changes.submitterId);
        values.insert(":pw", changes.password);
      }
      if (!changes.ftpPort.isNull()) {
        sql += QStringLiteral(", \"FTPPort\" = :port");
        values.insert(":port", changes.ftpPort.variant());
      }
      db->exec(sql + QStringLiteral(" WHERE \"Code\" = :code"), values, "MWECR");
    }
    script({});
    const StartupOutcome outcome =
        runStartup({SamplePractice::receiverCode(), dataFolder}, QStringLiteral("/opt/Tobrin/tobrin"));
    started = !outcome.ended;
    if (started && win().frmMain) win().frmMain->MedisoftTimerTimer();
    ready = started && win().frmMain && win().frmMain->IsReady();
    if (win().frm837p) win().frm837p->prog = QStringLiteral("TOBRIN");
    if (win().frm837i) win().frm837i->prog = QStringLiteral("TOBRIN");
    clearLog();
  }
  ~SampleProgram() {
    TransmitDispatch::setRoutineRunner({});
    destroyAllWindows();
  }

  Tfrm837Claims& dialog() { return *win().frm837Claims; }
  Database& practice() { return win().frmPracticeManagement->practiceDb(); }

  QString claimStatus(qint64 claim) {
    return practice()
        .scalar(QStringLiteral("SELECT \"Claim Status 1\" FROM \"MWCLA\" WHERE \"Claim Number\" = :c"), {{":c", claim}})
        .toString();
  }
  // The sample's claims still waiting to be sent (status 1).
  int waitingClaims() {
    return practice()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM \"MWCLA\" WHERE \"Claim Status 1\" = :s"), {{":s", "1"}})
        .toInt();
  }
  QList<QVariantMap> batchRows() {
    auto db = WorkTables::open(receiverSettings().PracticeProductDirectory);
    if (!db->tableExists("BatchIndex")) return {};
    return db->rows(QStringLiteral("SELECT * FROM \"BatchIndex\" ORDER BY \"FileName\""));
  }
  // Claim files lying in a folder.
  static QStringList claimFiles(const QString& folder) {
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
      if (name.endsWith(".837", Qt::CaseInsensitive) || name.endsWith(".txt", Qt::CaseInsensitive) ||
          name.endsWith(".CLM", Qt::CaseInsensitive) || name.endsWith(".x12", Qt::CaseInsensitive))
        out << name;
    return out;
  }
  static QStringList allFiles(const QString& folder) { return QDir(folder).entryList(QDir::Files); }

  QString root;
  QString dataFolder;
  bool started = false;
  bool ready = false;
};

}  // namespace claimsdialogtest
