// Reading a check into its working tables, as Apply does.
//
//   bench_835read --write N FILE      writes an 835 of N claims (two lines each)
//   bench_835read --prepare FOLDER    lays out a practice's folders below FOLDER
//   bench_835read --read FILE FOLDER  reads its check into a fresh working
//                                     folder below FOLDER at the program's
//                                     durability; prints the time and peak memory
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "platform/Database.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"

namespace {

int writeFile(int claims, const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  QTextStream out(&f);
  out << "ISA*00*          *00*          *ZZ*PAYER          *ZZ*SUBMITTER01    *240115*1200*^*00501*000000001*0*P*:~\r\n"
      << "GS*HP*PAYER*SUBMITTER01*20240115*1200*7*X*005010X221A1~\r\n"
      << "ST*835*0001~\r\n"
      << "BPR*I*" << claims * 120 << "*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*888888888*DA*654321*20240116~\r\n"
      << "TRN*1*CHK10001*1512345678~\r\nDTM*405*20240115~\r\n"
      << "N1*PR*ACME HEALTH PLAN*XV*ACME01~\r\nN3*100 MAIN ST~\r\nN4*AUSTIN*TX*78701~\r\nREF*2U*ACMESECOND~\r\n"
      << "N1*PE*RIVERSIDE CLINIC*XX*1234567893~\r\nN3*5 RIVER RD~\r\nN4*DALLAS*TX*75201~\r\nLX*1~\r\n";
  qint64 segments = 13;
  for (int c = 1; c <= claims; ++c) {
    out << "CLP*" << 1000 + c << "-" << c << "*1*200*120*20*12*PCN" << c << "~\r\n"
        << "NM1*QC*1*DOE*JOHN****MI*W" << c << "~\r\n"
        << "DTM*232*20240101~\r\n";
    segments += 3;
    if (c % 10 == 0) {
      out << "MOA***MA01*N130~\r\n";
      ++segments;
    }
    for (int l = 1; l <= 2; ++l) {
      out << "SVC*HC:9921" << l << "*100*60**1~\r\nDTM*472*20240102~\r\nCAS*CO*45*20~\r\nCAS*PR*1*20~\r\n"
          << "REF*6R*" << c * 10 + l << "~\r\nAMT*B6*80~\r\n";
      segments += 6;
      if (c % 25 == 0 && l == 1) {
        out << "LQ*HE*N130~\r\n";
        ++segments;
      }
    }
  }
  out << "PLB*1234567893*20241231*WO:ACCT1*-10*FB*5~\r\n";
  segments += 2;
  out << "SE*" << segments << "*0001~\r\nGE*1*7~\r\nIEA*1*000000001~\r\n";
  return 0;
}

// The practice's folders as the program finds them at an Apply: the index,
// the mapping tables and the shared folder are there already.
void settings(const QString& folder) {
  ReceiverSettings& rs = receiverSettings();
  rs.EDIReportsDirectory = folder + "/reports/";
  rs.PracticeProductDirectory = folder + "/practice/";
  rs.SharedProductDirectory = folder + "/shared/";
  QDir().mkpath(rs.SharedProductDirectory);
}

int prepareFolders(const QString& folder) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  settings(folder);
  Tfrm835View view;
  view.setProgramFolder(folder + "/program/");
  view.FormCreate();
  return 0;
}

int readFile(const QString& path, const QString& folder) {
  settings(folder);
  Tfrm835View view;
  view.setProgramFolder(folder + "/program/");
  QDir(view.EOBWorkingFolder(1)).removeRecursively();
  QElapsedTimer t;
  t.start();
  view.ReadIn835(path, "0001", "000000001", "AET00", 1);
  const qint64 ms = t.elapsed();
  const qlonglong lines =
      Database::openFolder(view.EOBWorkingFolder(1))->scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "ERA2110")")).toLongLong();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("read %lld lines in %.3f s (process CPU %.3f s), peak memory %.1f MiB\n", lines, ms / 1000.0, cpu,
              usage.ru_maxrss / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == "--write") return writeFile(args[2].toInt(), args[3]);
  if (args.size() == 4 && args[1] == "--read") return readFile(args[2], args[3]);
  if (args.size() == 3 && args[1] == "--prepare") return prepareFolders(args[2]);
  std::fprintf(stderr, "usage: bench_835read --write N FILE | --read FILE FOLDER\n");
  return 2;
}
