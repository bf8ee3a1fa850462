// Intake speed: imports 1,000 mixed report files from the working folder (each
// its own unit of row and file, durable as in use), then the same names again
// (every row and file replaced), each beside the durable-write floor for the
// same files measured just before it, as a ratio; a few rounds, medians
// reported. Then 835 files holding 1,000 checks in all. Run: build with
// -DSABLECREST_BENCH=ON, then <build>/bench/bench_intake [files] [--rounds R]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "BenchFolders.h"
#include "DurableFloor.h"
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

// Files are taken in by import runs of this many, as downloads bring them.
constexpr int kSlice = 100;

double run(TfrmPostTransmit& inbox) {
  const ReceiverSettings& rs = receiverSettings();
  QElapsedTimer timer;
  timer.start();
  inbox.ImportNew(rs.WorkingDirectory, rs.EDIReportsDirectory);
  return double(timer.nsecsElapsed()) / 1e9;
}

// The mix of report files as the floor files them: same names (as filed),
// same bytes.
QList<DurableFloor::File> floorFiles(const QString& folder) {
  QList<DurableFloor::File> out;
  for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
    QFile f(QDir(folder).filePath(name));
    f.open(QIODevice::ReadOnly);
    out.append({name.toUpper(), f.readAll()});
  }
  return out;
}

double median(QList<double> values) {
  std::sort(values.begin(), values.end());
  const qsizetype n = values.size();
  return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

double loadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : 0;
}

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Offscreen windows say at every raise that they cannot; the bench output
// stays readable without it.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"))) return;
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths:"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(quietHandler);
  QTemporaryDir root(QDir::tempPath() + "/sablecrest-bench-XXXXXX");
  const QString base = root.path();
  BenchFolders::usePrivateFolders(base);
  QApplication app(argc, argv);
  int files = 1000, rounds = 3;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--rounds") && i + 1 < args.size()) rounds = qMax(1, args[++i].toInt());
    else if (args[i].toInt() > 0) files = args[i].toInt();
    else {
      std::fprintf(stderr, "usage: bench_intake [files] [--rounds R]\n");
      return 2;
    }
  }

  ReceiverSettings& rs = receiverSettings();
  rs.PartnerCode = "AVAILITY";
  rs.SubmitterID = "SUB01";
  rs.RootDataPath = base + "/root/";
  rs.SharedProductDirectory = rs.RootDataPath + "Sablecrest/";
  rs.UserProductDirectory = base + "/data/Sablecrest/";
  rs.WorkingDirectory = rs.UserProductDirectory + "AVAILITY_SUB01/";
  QDir().mkpath(rs.WorkingDirectory);
  createAllWindows();
  TfrmPostTransmit& inbox = *win().frmPostTransmit;

  // Each round files into a fresh reports folder (new rows), then again
  // (every row and file replaced); the floor files the same names and bytes
  // into a folder beside it just before each, so both see the same load.
  QList<double> newRatio, againRatio, newTimes, againTimes, floorNew, floorAgain;
  int unnormalised = 0;
  for (int round = 1; round <= rounds; ++round) {
    rs.EDIReportsDirectory = rs.SharedProductDirectory + QStringLiteral("ROUND%1/").arg(round);
    for (const QString& f : {rs.EDIReportsDirectory, rs.EDIReportsDirectory + "Archive/"}) QDir().mkpath(f);
    inbox.PrepareAfterSettings();
    inbox.connPostTransmit.setFolder(rs.EDIReportsDirectory);
    inbox.UpgradeIndex();
    if (round == 1) {
      Database& db = inbox.connPostTransmit.db();
      std::printf("index database: journal_mode=%s synchronous=%s, one transaction per file\n",
                  qPrintable(db.scalar("PRAGMA journal_mode").toString()),
                  qPrintable(db.scalar("PRAGMA synchronous").toString()));
    }
    inbox.connPostTransmit.close();
    const QString floorFolder = rs.SharedProductDirectory + QStringLiteral("FLOOR%1").arg(round);

    // Both run in turns over slices of the files, so a burst of another
    // program's writes falls on both alike.
    auto pass = [&](double* intakeSeconds, double* floorSeconds) {
      *intakeSeconds = *floorSeconds = 0;
      for (int from = 0, slice = 0; from < files; from += kSlice, ++slice) {
        const int to = qMin(files, from + kSlice);
        for (int i = from; i < to; ++i) writeReport(rs.WorkingDirectory, i);
        const QList<DurableFloor::File> mix = floorFiles(rs.WorkingDirectory);
        if (slice % 2 == 0) {
          *floorSeconds += DurableFloor::fileAll(floorFolder, mix);
          *intakeSeconds += run(inbox);
        } else {
          *intakeSeconds += run(inbox);
          *floorSeconds += DurableFloor::fileAll(floorFolder, mix);
        }
      }
    };
    double intake = 0, floor = 0;
    pass(&intake, &floor);
    newTimes << intake;
    floorNew << floor;
    pass(&intake, &floor);
    againTimes << intake;
    floorAgain << floor;
    if (floorNew.last() <= 0 || floorAgain.last() <= 0) return 1;
    newRatio << newTimes.last() / floorNew.last();
    againRatio << againTimes.last() / floorAgain.last();
    std::printf("round %d (load %.1f): new %.3f s, floor %.3f s, ratio %.2f; replaced %.3f s, floor %.3f s, ratio %.2f\n",
                round, loadAverage(), newTimes.last(), floorNew.last(), newRatio.last(), againTimes.last(),
                floorAgain.last(), againRatio.last());

    const int rows = int(inbox.connPostTransmit.qryReportsx().size());
    inbox.connPostTransmit.close();
    const qlonglong left = qlonglong(QDir(rs.WorkingDirectory).entryList(QDir::Files).size());
    if (rows != files || left != 0) {
      std::printf("round %d: %d rows in ediFiles, %lld files left in the working folder\n", round, rows, left);
      ++unnormalised;
    }
    // The speed must not come from skipping work: filed interchanges stand
    // one segment a line.
    QFile filed(rs.EDIReportsDirectory + "ACK8.997");
    if (!filed.open(QIODevice::ReadOnly) || filed.readAll().count('\n') < 3) {
      std::printf("not filed one segment a line: %s\n", qPrintable(filed.fileName()));
      ++unnormalised;
    }
  }

  const int eraFiles = qMax(1, files / 10);
  for (int f = 0; f < eraFiles; ++f) write835(rs.WorkingDirectory, f, qMax(1, files / eraFiles));
  const double eraSeconds = run(inbox);
  auto eobs = Database::openFolder(rs.EDIReportsDirectory + "835/");
  const qlonglong checks = eobs->scalar(R"(SELECT COUNT(*) FROM "EOBS")").toLongLong();
  std::printf("835 files: %d files, %lld checks into EOBS in %.3f s\n", eraFiles, checks, eraSeconds);
  eobs.reset();
  destroyAllWindows();

  // One line a measurement for scripts/bench: the medians over the rounds.
  const double mNew = median(newTimes), mAgain = median(againTimes);
  std::printf("BENCH|intake, new files|%d files|%.3f|%.0f files/s|%.1f|%.3f|%.2f\n", files, mNew, files / mNew,
              peakKiB() / 1024.0, median(floorNew), median(newRatio));
  std::printf("BENCH|intake, replaced files|%d files|%.3f|%.0f files/s|%.1f|%.3f|%.2f\n", files, mAgain, files / mAgain,
              peakKiB() / 1024.0, median(floorAgain), median(againRatio));
  std::printf("BENCH|intake, 835 files|%lld checks|%.3f|%.0f checks/s|%.1f||\n", checks, eraSeconds, checks / eraSeconds,
              peakKiB() / 1024.0);
  return unnormalised ? 1 : 0;
}
