#pragma once
// Shared set-up of the transfer tests: a receiver with its folders, the
// program's windows with the inbox intake prepared, and looks into files,
// folders and the dialog log.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include "inbox/TfrmPostTransmit.h"
#include "platform/Dialogs.h"
#include "platform/RegistryStore.h"
#include "shell/ReceiverSettings.h"
#include "app/Startup.h"
#include "shell/WindowRegistry.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PracticeTestSupport.h"
#include "tests/support/TestEnv.h"
#include "transfer/TfrmFTPSetup.h"
#include "transfer/TfrmFtp.h"

namespace TransferTest {

inline QString fixture(const QString& name) { return TestEnv::sourceDir() + "tests/fixtures/reports/" + name; }
inline QString work() { return receiverSettings().WorkingDirectory; }
inline QString reports() { return receiverSettings().EDIReportsDirectory; }

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray randomBytes(int size) {
  QByteArray data(size, '\0');
  QRandomGenerator generator(size);
  for (int i = 0; i < size; ++i) data[i] = char(generator.bounded(256));
  return data;
}

// Every entry of a folder, hidden ones included.
inline QStringList entries(const QString& folder) {
  QStringList list = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  list.sort();
  return list;
}

using TestDialogs::dialogLog;
using TestDialogs::messages;
// Answers the next dialogs with these words, in order.
inline void scriptAnswers(const QStringList& answers) { TestDialogs::script(answers); }

inline void setSetting(const QString& name, const QString& value) {
  RegistryStore::writeString("Software\\Sablecrest", name, value);
}

// A receiver of the partner with its folders as the start-up leaves them, and
// the program's windows with the intake prepared.
struct Receiver {
  explicit Receiver(const QString& partner = "NAVICURE") {
    ReceiverSettings& rs = receiverSettings();
    rs = ReceiverSettings();
    rs.PartnerCode = partner;
    rs.SubmitterID = "SUB01";
    rs.SubmitterPassword = "submitter-secret";
    rs.ReceiverCode = "EDI01";
    PracticeTestSupport::makeProductFolders(rs);
    rs.DataDirectory = TestEnv::makeDir("root/Practice");
    rs.PracticeProductDirectory = TestEnv::makeDir("root/Practice/Sablecrest");
    TestEnv::makeDir("root/Sablecrest/" + partner + "_SUB01/Archive");
    rs.formSettingsFiles("1.0.0.0");
    createAllWindows();
    win().frmPostTransmit->PrepareAfterSettings();
    // The index as the inbox leaves it once it has been opened: the intake
    // records into its later columns.
    win().frmPostTransmit->UpgradeIndex();
  }
  ~Receiver() { destroyAllWindows(); }
  TfrmFtp& ftp() { return *win().frmFtp; }
  TfrmFTPSetup& setup() { return *win().frmFTPSetup; }
};

}  // namespace TransferTest
