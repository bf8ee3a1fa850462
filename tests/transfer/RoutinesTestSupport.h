#pragma once
// Shared set-up of the clearinghouse routine tests: a receiver of the partner
// with a loopback server holding the clearinghouse's folder layout, a claim
// file in the working folder, and looks into the report index.
#include <QCheckBox>
#include <QRegularExpression>

#include "inbox/ReportIndex.h"
#include "tests/support/TestServers.h"
#include "tests/transfer/TransferTestSupport.h"

namespace TransferTest {

// A claim file in the working folder, as the claims dialog leaves it.
inline QString placeClaim(const QString& name = "000000123.837") {
  const QString path = work() + name;
  QFile::remove(path);
  EXPECT_TRUE(QFile::copy(fixture("000000123.837"), path));
  return path;
}

// The names the report index holds.
inline QStringList indexedNames() {
  ReportIndex index;
  index.setFolder(reports());
  QStringList names;
  for (const ReportRow& row : index.qryReportsx()) names << row.FileName;
  names.sort();
  return names;
}

// Puts a report fixture on the server under a path below its "/".
inline void serve(const TestServers::Server& server, const QString& relative, const QString& fixtureName) {
  ASSERT_TRUE(writeFile(server.path(relative), readFile(fixture(fixtureName)))) << relative.toStdString();
}

// The texts of the messages shown, without the log's framing.
inline QStringList messageTexts() {
  QStringList texts;
  for (QString line : messages()) {
    line.remove(QRegularExpression("^MESSAGE \\[[^\\]]*\\] "));
    line.remove(QRegularExpression(" => \\w+.*$"));
    texts << line;
  }
  return texts;
}

// A receiver of the partner with an sshd on loopback holding layout; the
// routine's port setting points at it.
struct SftpReceiver : Receiver {
  TestServers::SftpServer sftp;
  SftpReceiver(const QString& partner, const QStringList& layout) : Receiver(partner), sftp(layout) {
    setSetting(partner + " Port", QString::number(sftp.port()));
  }
};

}  // namespace TransferTest

// The routines use the server's own "/", which the test sshd gives only when
// it runs as root (it then chroots the session).
#define REQUIRE_SFTP(receiver)                                                          \
  do {                                                                                  \
    ASSERT_TRUE((receiver).sftp.isRunning()) << (receiver).sftp.error().toStdString(); \
    if (!(receiver).sftp.chrooted()) GTEST_SKIP() << "the server's own / needs root";  \
  } while (0)
