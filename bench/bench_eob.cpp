// Rendering the EOB of a large check to PDF, as "Print 835/EOB" does.
//
//   bench_eob --prepare N FOLDER   writes an 835 of N claims (three lines each)
//                                  and reads it into a working folder below FOLDER
//   bench_eob --render FOLDER      reads the check's rows, lays out the whole
//                                  EOB with its legends and writes it as a PDF;
//                                  prints the pages, the time and pages per second
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "platform/Database.h"
#include "remittance/EobReports.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"

namespace {

void settings(const QString& folder) {
  ReceiverSettings& rs = receiverSettings();
  rs.EDIReportsDirectory = folder + "/reports/";
  rs.PracticeProductDirectory = folder + "/practice/";
  rs.SharedProductDirectory = folder + "/shared/";
  QDir().mkpath(rs.SharedProductDirectory);
}

bool write835(int claims, const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&f);
  out << "ISA*00*          *00*          *ZZ*PAYER          *ZZ*SUBMITTER01    *240115*1200*^*00501*000000001*0*P*:~\r\n"
      << "GS*HP*PAYER*SUBMITTER01*20240115*1200*7*X*005010X221A1~\r\n"
      << "ST*835*0001~\r\n"
      << "BPR*I*" << claims * 180 << "*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*888888888*DA*654321*20240116~\r\n"
      << "TRN*1*CHK10001*1512345678~\r\nDTM*405*20240115~\r\n"
      << "N1*PR*ACME HEALTH PLAN*XV*ACME01~\r\nN3*100 MAIN ST~\r\nN4*AUSTIN*TX*78701~\r\n"
      << "N1*PE*RIVERSIDE CLINIC*XX*1234567893~\r\nN3*5 RIVER RD~\r\nN4*DALLAS*TX*75201~\r\nLX*1~\r\n";
  qint64 segments = 12;
  for (int c = 1; c <= claims; ++c) {
    out << "CLP*" << 1000 + c << "-" << c << "*" << (c % 50 == 0 ? 4 : 1) << "*300*180*30*12*PCN" << c << "~\r\n"
        << "NM1*QC*1*DOE*JOHN****MI*W" << c << "~\r\nNM1*82*1*SMITH*ANN****XX*1999999992~\r\nDTM*232*20240101~\r\n";
    segments += 4;
    if (c % 10 == 0) {
      out << "MOA***MA01*N130~\r\n";
      ++segments;
    }
    for (int l = 1; l <= 3; ++l) {
      out << "SVC*HC:9921" << l << ":25*100*60**1~\r\nDTM*472*20240102~\r\nCAS*CO*45*30~\r\nCAS*PR*2*10~\r\n"
          << "REF*6R*" << c * 10 + l << "~\r\nAMT*B6*70~\r\n";
      segments += 6;
      if (c % 10 == 0 && l == 1) {
        out << "LQ*HE*N130~\r\n";
        ++segments;
      }
    }
  }
  out << "PLB*1234567893*20241231*WO:ACCT1*-10*FB:ACCT2*5~\r\n";
  ++segments;
  out << "SE*" << segments + 1 << "*0001~\r\nGE*1*7~\r\nIEA*1*000000001~\r\n";
  return true;
}

int prepare(int claims, const QString& folder) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  settings(folder);
  const QString file = folder + "/check.835";
  if (!write835(claims, file)) return 1;
  Tfrm835View view;
  view.setProgramFolder(folder + "/program/");
  view.FormCreate();
  view.ReadIn835(file, "0001", "000000001", "AET00", 1);
  return 0;
}

int render(const QString& folder) {
  settings(folder);
  Tfrm835View view;
  std::unique_ptr<Database> work = Database::openFolder(view.EOBWorkingFolder(1));
  QElapsedTimer t;
  t.start();
  const EobReports::CheckRows rows = EobReports::read(*work);
  const qint64 readMs = t.elapsed();
  const ReportDocument doc = EobReports::eobDocument(rows);
  const qint64 laidMs = t.elapsed();
  QString error;
  if (!doc.writePdf(folder + "/eob.pdf", &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  const qint64 ms = t.elapsed();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%lld claims, %lld lines: %d pages in %.3f s (rows %.3f s, layout %.3f s, PDF %.3f s), %.0f pages/s, "
              "peak memory %.1f MiB\n",
              qlonglong(rows.claims.size()), qlonglong(rows.lines.size()), doc.pageCount(), ms / 1000.0,
              readMs / 1000.0, (laidMs - readMs) / 1000.0, (ms - laidMs) / 1000.0, doc.pageCount() * 1000.0 / qMax<qint64>(ms, 1),
              usage.ru_maxrss / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == "--prepare") return prepare(args[2].toInt(), args[3]);
  if (args.size() == 3 && args[1] == "--render") return render(args[2]);
  std::fprintf(stderr, "usage: bench_eob --prepare N FOLDER | --render FOLDER\n");
  return 2;
}
