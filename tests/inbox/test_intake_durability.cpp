// A filing ended or failed at each of its forced writes: afterwards (once the
// index is opened again, which completes what a crash left) the report's row
// and its filed copy are the earlier pair or the new one, never one of each,
// and a report whose new pair does not stand still waits in the working
// folder for the next import, which files it.
#include <gtest/gtest.h>

#include <QProcess>

#include "platform/FileFiling.h"
#include "tests/inbox/InboxTestSupport.h"

using namespace InboxTest;

namespace {

QByteArray ack(const char* marker) {
  return QByteArray("ISA*00*          *00*          *ZZ*CLEARINGHOUSE  *ZZ*SUBMITTER01    *240115*1200*^*00501*000000001*0*P*:~"
                    "GS*FA*CLEARINGHOUSE*SUBMITTER01*20240115*1200*1*X*005010~ST*997*0001~AK1*HC*") +
         marker + "~AK9*A*1*1*1~SE*4*0001~GE*1*1~IEA*1*000000001~";
}

struct FilingCase {
  const char* label;
  const char* name;        // as received and as filed
  QByteArray earlier;      // empty: nothing filed under the name before
  QByteArray later;
  const char* earlierMark;  // found in the earlier filed copy
  const char* laterMark;
};

const FilingCase kCases[] = {
    {"ReportReplaced", "DAILY.RSP", "EARLIER REPORT\r\n", "LATER REPORT\r\n", "EARLIER", "LATER"},
    {"ReportNew", "DAILY.RSP", "", "LATER REPORT\r\n", "", "LATER"},
    {"InterchangeReplaced", "ACK.997", ack("111"), ack("222"), "AK1*HC*111", "AK1*HC*222"},
    {"InterchangeNew", "ACK.997", "", ack("222"), "", "AK1*HC*222"},
};

QString program() { return TestEnv::binaryDir() + "tests/filing_under_fault"; }

// Runs the import under the fault; returns its standard output.
QByteArray runUnderFault(const QString& mode, long at) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program(), {mode, QString::number(at), TestEnv::tempRoot()});
  EXPECT_TRUE(p.waitForFinished(60000)) << mode.toStdString() << ' ' << at;
  if (mode == "kill") EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "forced write " << at << " was never reached";
  else EXPECT_EQ(p.exitCode(), 0) << mode.toStdString() << ' ' << at;
  return p.readAllStandardOutput();
}

void copyFolder(const QString& from, const QString& to) {
  QDir(to).removeRecursively();
  QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
    ASSERT_TRUE(QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name))) << name.toStdString();
}

QStringList temporaryNames(const QString& folder) {
  QStringList out;
  for (const QString& name : entries(folder))
    if (FileFiling::isTemporaryName(name)) out << name;
  return out;
}

[[maybe_unused]] void PrintTo(const FilingCase& c, std::ostream* os) { *os << c.label; }

class IntakeDurability : public ::testing::TestWithParam<FilingCase> {};

}  // namespace

TEST_P(IntakeDurability, EveryForcedWriteLeavesTheEarlierPairOrTheNewOne) {
  const FilingCase& c = GetParam();
  // The earlier pair, filed and marked printed, and the new report waiting.
  {
    Receiver receiver;
    ReportIndex& index = receiver.index();
    if (!c.earlier.isEmpty()) {
      writeFile(work() + c.name, c.earlier);
      receiver.inbox().AddFile(work() + c.name, false);
      index.updtPrinted(true, c.name);
      ASSERT_TRUE(readFile(reports() + c.name).contains(c.earlierMark));
    }
    writeFile(work() + c.name, c.later);
    index.close();
  }
  const QString reportsFolder = reports(), workFolder = work();
  const QString savedReports = TestEnv::makeDir("saved/reports"), savedWork = TestEnv::makeDir("saved/work");
  copyFolder(reportsFolder, savedReports);
  copyFolder(workFolder, savedWork);

  const long forcedWrites = runUnderFault("count", 0).trimmed().toLong();
  // The staged copy, the folder, the database's journal and pages, the commit.
  ASSERT_GE(forcedWrites, 5);

  for (const QString mode : {"kill", "fail"}) {
    for (long at = 1; at <= forcedWrites; ++at) {
      SCOPED_TRACE(QStringLiteral("%1 at forced write %2 of %3").arg(mode).arg(at).arg(forcedWrites).toStdString());
      copyFolder(savedReports, reportsFolder);
      copyFolder(savedWork, workFolder);
      runUnderFault(mode, at);

      bool earlierPair = false, newPair = false;
      {
        ReportIndex index;
        index.setFolder(reportsFolder);
        const QList<ReportRow> rows = index.qrySingleReport(c.name);
        const QByteArray filed = readFile(reportsFolder + c.name);
        const bool filedExists = QFileInfo::exists(reportsFolder + c.name);
        earlierPair = c.earlier.isEmpty() ? rows.isEmpty() && !filedExists
                                          : rows.size() == 1 && rows[0].Printed && filed.contains(c.earlierMark);
        newPair = rows.size() == 1 && !rows[0].Printed && filed.contains(c.laterMark);
        EXPECT_TRUE(earlierPair || newPair) << "rows " << rows.size() << ", printed "
                                            << (rows.isEmpty() ? -1 : int(rows[0].Printed)) << ", filed \""
                                            << filed.left(60).toStdString() << "\"";
        if (earlierPair) {
          EXPECT_EQ(readFile(workFolder + c.name), c.later) << "the new report was lost";
        }
        // A failure is cleaned up at once; only a crash may leave a copy no row names.
        if (mode == QLatin1String("fail")) {
          EXPECT_EQ(temporaryNames(reportsFolder), QStringList());
        }
      }
      if (!QFileInfo::exists(workFolder + c.name)) continue;
      // The next import files what still waits.
      Receiver receiver;
      receiver.inbox().ImportNew(work(), reports());
      ReportIndex index;
      index.setFolder(reportsFolder);
      const QList<ReportRow> rows = index.qrySingleReport(c.name);
      ASSERT_EQ(rows.size(), 1);
      EXPECT_FALSE(rows[0].Printed);
      EXPECT_TRUE(readFile(reportsFolder + c.name).contains(c.laterMark));
      EXPECT_FALSE(QFileInfo::exists(workFolder + c.name));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Filings, IntakeDurability, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FilingCase>& info) { return std::string(info.param.label); });
