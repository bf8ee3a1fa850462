// Intake speed: imports 1,000 mixed report files from the working folder (each
// its own unit of row and file, durable as in use), then the same names again
// (every row and file replaced), then 835 files holding 1,000 checks in all.
// Prints files per second. Run: build with -DSABLECREST_BENCH=ON, then
// <build>/bench/bench_intake [files]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "inbox/TfrmPostTransmit.h"
#include "platform/Database.h"
#include "shell/ReceiverSettings.h"
#include "app/Startup.h"
#include "shell/WindowRegistry.h"

namespace {

QString isa(int control) {
  return QStringLiteral("ISA*00*          *00*          *ZZ*CLEARINGHOUSE  *ZZ*SUBMITTER01    *240115*1200*^*00501*%1*0*P*:~")
      .arg(control, 9, 10, QLatin1Char('0'));
}

QByteArray interchange(int control, const QStringList& body) {
  QString text = isa(control) + "GS*FA*CLEARINGHOUSE*SUBMITTER01*20240115*1200*1*X*005010~";
  for (const QString& s : body) text += s;
  text += "GE*1*1~IEA*1*" + QString::number(control).rightJustified(9, '0') + "~";
  return text.toLatin1();
}

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  f.write(bytes);
}

// One file of a mix of the kinds that reach the inbox.
void writeReport(const QString& folder, int i) {
  switch (i % 8) {
    case 0:
      write(folder + QString("ACK%1.997").arg(i), interchange(i, {"ST*997*0001~", "AK1*HC*1~", "AK9*A*1*1*1~", "SE*4*0001~"}));
      break;
    case 1:
      write(folder + QString("ACK%1.999").arg(i),
            interchange(i, {"ST*999*0001*005010X231A1~", "AK1*HC*1*005010X222A1~", "AK9*A*1*1*1~", "SE*4*0001~"}));
      break;
    case 2:
      write(folder + QString("CA%1.277").arg(i),
            interchange(i, {"ST*277*0001*005010X214~", "BHT*0085*08*1*20240115*1200*TH~", "SE*3*0001~"}));
      break;
    case 3:
      write(folder + QString("%1.837").arg(i, 9, 10, QLatin1Char('0')),
            interchange(i, {"ST*837*0001*005010X222A1~", "BHT*0019*00*1*20240115*1200*CH~", "SE*3*0001~"}));
      break;
    case 4:
      write(folder + QString("BATCH%1.IBR").arg(i), QByteArray("IBR REPORT\r\n").repeated(40));
      break;
    case 5:
      write(folder + QString("RESP%1.RSP").arg(i), QByteArray("CLAIM RESPONSE\r\n").repeated(40));
      break;
    case 6:
      write(folder + QString("error.%1").arg(i), "ERROR REPORT\r\n");
      break;
    default:
      write(folder + QString("STATEMENT%1.PDF").arg(i), QByteArray("%PDF-1.4\n").append(QByteArray(2000, 'x')));
      break;
  }
}

// An 835 file of `checks` transaction sets.
void write835(const QString& folder, int file, int checks) {
  QStringList body;
  for (int c = 1; c <= checks; ++c) {
    const QString st = QString::number(c).rightJustified(4, '0');
    body << "ST*835*" + st + "~"
         << QString("BPR*I*%1.00*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*888888888*DA*654321*20240116~").arg(100 + c)
         << QString("TRN*1*EFT%1-%2*1512345678~").arg(file).arg(c) << "N1*PR*ACME HEALTH PLAN*XV*ACME01~"
         << "REF*2U*ACMESECOND~" << "N1*PE*RIVERSIDE CLINIC*XX*1234567893~" << "REF*TJ*371234567~"
         << "CLP*1001-55*1*200*150**12*CLAIMREF1~" << "SE*9*" + st + "~";
  }
  QByteArray bytes = interchange(5000 + file, body);
  bytes.replace("GS*FA*", "GS*HP*");
  write(folder + QString("ERA%1.835").arg(file), bytes);
}

double run(TfrmPostTransmit& inbox, const QString& what, int files) {
  const ReceiverSettings& rs = receiverSettings();
  QElapsedTimer timer;
  timer.start();
  inbox.ImportNew(rs.WorkingDirectory, rs.EDIReportsDirectory);
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  std::printf("%-44s %5d files in %.3f s: %8.1f files/s\n", qPrintable(what), files, seconds, files / seconds);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir root(QDir::tempPath() + "/sablecrest-bench-XXXXXX");
  const QString base = root.path();
  for (const char* sub : {"home", "config", "data", "cache", "runtime"}) QDir().mkpath(base + "/" + sub);
  qputenv("HOME", (base + "/home").toUtf8());
  qputenv("XDG_CONFIG_HOME", (base + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (base + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (base + "/cache").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (base + "/runtime").toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  write(base + "/dialog-script.txt", "");
  qputenv("SABLECREST_DIALOG_SCRIPT", (base + "/dialog-script.txt").toUtf8());
  qputenv("SABLECREST_DIALOG_LOG", (base + "/dialog-log.txt").toUtf8());
  QApplication app(argc, argv);
  const int files = argc > 1 ? QString(argv[1]).toInt() : 1000;

  ReceiverSettings& rs = receiverSettings();
  rs.PartnerCode = "AVAILITY";
  rs.SubmitterID = "SUB01";
  rs.RootDataPath = base + "/root/";
  rs.SharedProductDirectory = rs.RootDataPath + "Sablecrest/";
  rs.UserProductDirectory = base + "/data/Sablecrest/";
  rs.WorkingDirectory = rs.UserProductDirectory + "AVAILITY_SUB01/";
  rs.EDIReportsDirectory = rs.SharedProductDirectory + "AVAILITY_SUB01/";
  for (const QString& f : {rs.WorkingDirectory, rs.EDIReportsDirectory, rs.EDIReportsDirectory + "Archive/"}) QDir().mkpath(f);

  createAllWindows();
  TfrmPostTransmit& inbox = *win().frmPostTransmit;
  inbox.PrepareAfterSettings();
  inbox.connPostTransmit.setFolder(rs.EDIReportsDirectory);
  inbox.UpgradeIndex();
  {
    Database& db = inbox.connPostTransmit.db();
    std::printf("index database: journal_mode=%s synchronous=%s, one transaction per file\n",
                qPrintable(db.scalar("PRAGMA journal_mode").toString()), qPrintable(db.scalar("PRAGMA synchronous").toString()));
  }

  for (int i = 0; i < files; ++i) writeReport(rs.WorkingDirectory, i);
  run(inbox, "mixed reports, new rows", files);
  for (int i = 0; i < files; ++i) writeReport(rs.WorkingDirectory, i);
  run(inbox, "mixed reports again, rows and files replaced", files);

  const int eraFiles = 100;
  for (int f = 0; f < eraFiles; ++f) write835(rs.WorkingDirectory, f, files / eraFiles);
  const double seconds = run(inbox, QString("835 files, %1 checks into EOBS").arg(files), eraFiles);
  std::printf("%-44s %5d checks: %8.1f checks/s\n", "", files, files / seconds);

  const int rows = inbox.connPostTransmit.qryReportsx().size();
  auto eobs = Database::openFolder(rs.EDIReportsDirectory + "835/");
  std::printf("rows in ediFiles: %d, rows in EOBS: %lld, files left in the working folder: %lld\n", rows,
              eobs->scalar(R"(SELECT COUNT(*) FROM "EOBS")").toLongLong(),
              qlonglong(QDir(rs.WorkingDirectory).entryList(QDir::Files).size()));
  // The speed must not come from skipping work: filed interchanges stand one
  // segment a line, in the reports folder and in "835/".
  int unnormalised = 0;
  for (const QString& path : {rs.EDIReportsDirectory + "ACK8.997", rs.EDIReportsDirectory + "835/ERA0.835"}) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.readAll().count('\n') < 3) {
      std::printf("not filed one segment a line: %s\n", qPrintable(path));
      ++unnormalised;
    }
  }
  destroyAllWindows();
  return unnormalised ? 1 : 0;
}
