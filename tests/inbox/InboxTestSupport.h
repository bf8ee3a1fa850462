#pragma once
// Shared set-up of the inbox tests: a receiver with its folders, the program's
// windows, the fixtures of received files, and looks into folders and index.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>

#include "inbox/ReportIndex.h"
#include "inbox/TfrmPostTransmit.h"
#include "platform/Dialogs.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmSetup.h"
#include "app/Startup.h"
#include "shell/WindowRegistry.h"
#include "tests/support/TestEnv.h"

namespace InboxTest {

inline QString fixture(const QString& name) { return TestEnv::sourceDir() + "tests/fixtures/reports/" + name; }

inline QString work() { return receiverSettings().WorkingDirectory; }
inline QString reports() { return receiverSettings().EDIReportsDirectory; }

// A received time well before the test runs, so that a Date from the time of
// intake would show.
inline QDateTime receivedAt() { return QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0)); }

inline void setModified(const QString& path, const QDateTime& time) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

// Copies a fixture into a folder (under another name when given) with the
// received time.
inline QString place(const QString& fixtureName, const QString& folder, const QString& as = QString()) {
  const QString target = QDir(folder).filePath(as.isEmpty() ? fixtureName : as);
  QFile::remove(target);
  EXPECT_TRUE(QFile::copy(fixture(fixtureName), target)) << fixtureName.toStdString();
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  setModified(target, receivedAt());
  return target;
}

inline QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  return path;
}

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

inline QStringList logLines() {
  QFile f(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

inline QStringList messages() {
  QStringList out;
  for (const QString& l : logLines())
    if (l.startsWith("MESSAGE")) out << l;
  return out;
}

// A receiver of the partner with its folders as the start-up leaves them,
// and the program's windows with the intake prepared.
struct Receiver {
  explicit Receiver(const QString& partner = "AVAILITY") {
    ReceiverSettings& rs = receiverSettings();
    rs = ReceiverSettings();
    rs.PartnerCode = partner;
    rs.SubmitterID = "SUB01";
    rs.ReceiverCode = "EDI01";
    rs.RootDataPath = TestEnv::makeDir("root");
    rs.SharedProductDirectory = TestEnv::makeDir("root/Sablecrest");
    rs.DataDirectory = TestEnv::makeDir("root/Practice");
    rs.PracticeProductDirectory = TestEnv::makeDir("root/Practice/Sablecrest");
    rs.UserProductDirectory = TestEnv::makeDir("data/Sablecrest");
    rs.WorkingDirectory = TestEnv::makeDir("data/Sablecrest/" + partner + "_SUB01");
    rs.EDIReportsDirectory = TestEnv::makeDir("root/Sablecrest/" + partner + "_SUB01");
    TestEnv::makeDir("root/Sablecrest/" + partner + "_SUB01/Archive");
    createAllWindows();
    win().frmPostTransmit->PrepareAfterSettings();
  }
  ~Receiver() {
    TfrmPostTransmit::intakeFaultHook = nullptr;
    destroyAllWindows();
  }
  TfrmPostTransmit& inbox() { return *win().frmPostTransmit; }
  void setEraExport(const QString& folder) { win().frmSetup->findChild<QLineEdit*>("edtERAExport")->setText(folder); }
  // The live index as the inbox opens it, with its later columns.
  ReportIndex& index() {
    inbox().connPostTransmit.setFolder(reports());
    inbox().UpgradeIndex();
    return inbox().connPostTransmit;
  }
};

inline const ReportRow* findRow(const QList<ReportRow>& rows, const QString& name) {
  for (const ReportRow& r : rows)
    if (r.FileName == name) return &r;
  return nullptr;
}

}  // namespace InboxTest
