// Reviewing and posting a check that pays every claim of a sample practice.
//
//   bench_post --setup ROOT   copies the practice of ROOT (make-sample-practice
//                             --root ROOT --claims N) to ROOT/post/, writes an
//                             835 paying each of its claims (REF*6R, CO-45 and
//                             PR-1 a line, one claim in fifty denied), reads it
//                             and reviews it; prints the review's time
//   bench_post --post ROOT    posts the reviewed check at the program's
//                             durability; prints claims and lines per second
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "app/Startup.h"
#include "autopost/Tfrm835Autopost.h"
#include "platform/Database.h"
#include "platform/Money.h"
#include "remittance/MappingTables.h"
#include "remittance/Tfrm835Setup.h"
#include "remittance/Tfrm835View.h"
#include "shell/ReceiverSettings.h"
#include "shell/WindowRegistry.h"

namespace {

QString practiceFolder(const QString& root) { return root + "/post/SAMPLE/"; }

void settings(const QString& root) {
  ReceiverSettings& rs = receiverSettings();
  rs.DataDirectory = practiceFolder(root);
  rs.DataPath = rs.DataDirectory + "MWDDF.ADD";
  rs.PracticeProductDirectory = rs.DataDirectory + "Sablecrest/";
  rs.EDIReportsDirectory = root + "/post/reports/";
  rs.SharedProductDirectory = root + "/post/shared/";
  QDir().mkpath(rs.SharedProductDirectory);
  QDir().mkpath(rs.EDIReportsDirectory);
}

QString amount(Money m) { return m.toString(); }

// One check paying every claim of the practice, its lines by charge.
int write835(Database& practice, const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  QStringList body;
  Money total;
  qint64 claimNumber = -1;
  int claims = 0;
  QStringList lines;
  Money charged, paid, responsible;
  QString chart;
  bool denied = false;
  auto flush = [&] {
    if (claimNumber < 0) return;
    body << QStringLiteral("CLP*%1-%2*%3*%4*%5*%6~")
                .arg(chart)
                .arg(claimNumber)
                .arg(denied ? 4 : 1)
                .arg(amount(charged), amount(paid), amount(responsible));
    body << lines;
    total += paid;
    lines.clear();
    charged = paid = responsible = Money();
  };
  for (const QVariantMap& r : practice.rows(QStringLiteral(
           R"(SELECT "Entry Number", "Chart Number", "Claim Number", "Date From", "Procedure Code", "Amount"
              FROM "MWTRN" WHERE "Transaction Type" = 'A' ORDER BY "Claim Number", "Entry Number")"))) {
    const qint64 claim = r.value("Claim Number").toLongLong();
    if (claim != claimNumber) {
      flush();
      claimNumber = claim;
      chart = r.value("Chart Number").toString();
      denied = ++claims % 50 == 0;
    }
    const Money fee = Money::fromRaw(r.value("Amount").toLongLong());
    const Money pay = denied ? Money() : Money::fromRaw(fee.raw() * 6 / 10).roundedToCents();
    const Money pr = denied ? Money() : Money::fromRaw(fee.raw() / 10).roundedToCents();
    const QString date = r.value("Date From").toString().remove('-');
    lines << QStringLiteral("SVC*HC:%1*%2*%3~").arg(r.value("Procedure Code").toString(), amount(fee), amount(pay))
          << QStringLiteral("DTM*472*%1~").arg(date);
    if (denied) {
      lines << QStringLiteral("CAS*CO*50*%1~").arg(amount(fee));
    } else {
      lines << QStringLiteral("CAS*CO*45*%1~").arg(amount(fee - pay - pr)) << QStringLiteral("CAS*PR*1*%1~").arg(amount(pr));
    }
    lines << QStringLiteral("REF*6R*%1~").arg(r.value("Entry Number").toLongLong())
          << QStringLiteral("AMT*B6*%1~").arg(amount(pay + pr));
    charged += fee;
    paid += pay;
    responsible += pr;
  }
  flush();
  QStringList head = {
      QStringLiteral("BPR*I*%1*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*888888888*DA*654321*20250131~")
          .arg(amount(total)),
      "TRN*1*EFT12345*1512345678~", "DTM*405*20250131~", "N1*PR*MEDICARE PART B*XV*60412~", "N3*PO BOX 6475~",
      "N4*INDIANAPOLIS*IN*462066475~", "N1*PE*RIVERBEND FAMILY MEDICINE*XX*1234567893~", "LX*1~"};
  QTextStream out(&f);
  out << "ISA*00*          *00*          *ZZ*60412          *ZZ*RFM20417       *250131*1200*^*00501*000000001*0*P*:~\r\n"
      << "GS*HP*60412*RFM20417*20250131*1200*7*X*005010X221A1~\r\nST*835*0001~\r\n";
  for (const QString& s : head + body) out << s << "\r\n";
  out << "SE*" << head.size() + body.size() + 2 << "*0001~\r\nGE*1*7~\r\nIEA*1*000000001~\r\n";
  std::printf("check of %d claims, %lld segments\n", claims, qlonglong(body.size()));
  return 0;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int setup(const QString& root) {
  QDir(root + "/post").removeRecursively();
  QDir().mkpath(practiceFolder(root));
  if (!QFile::copy(root + "/SAMPLE/MWDDF.ADD", practiceFolder(root) + "MWDDF.ADD")) {
    std::fprintf(stderr, "no practice in %s/SAMPLE\n", qPrintable(root));
    return 1;
  }
  settings(root);
  createAllWindows();
  win().frm835View->setProgramFolder(root + "/post/program/");
  win().frm835View->FormCreate();
  {
    auto mapping = Database::openFolder(receiverSettings().PracticeProductDirectory);
    MappingTables::ensureTables(*mapping);
    MappingTables::addInsuranceCode(*mapping, "MCR01");
    for (const auto& [group, reason, code] : {std::tuple{"CO", "45", "ADJ"}, std::tuple{"PR", "1", "DED"}})
      mapping->exec(R"(INSERT INTO "APADJS" ("InsuranceCode", "GroupCode", "ReasonCode", "AdjustmentCode", "Apply",
                         "ApplySecondary", "ApplyTertiary", "ApplyZeroPayment", "StatementNote", "ChallengeClaim",
                         "ApplyReversal") VALUES ('MCR01', :g, :r, :c, 1, 0, 0, 0, '', 0, 0))",
                    {{"g", group}, {"r", reason}, {"c", code}});
  }
  const QString file = root + "/post/check.835";
  {
    auto practice = Database::openPractice(receiverSettings().DataPath);
    if (write835(*practice, file) != 0) return 1;
  }
  Tfrm835View& view = *win().frm835View;
  QElapsedTimer t;
  t.start();
  view.ReadIn835(file, "0001", "000000001", "MCR01", 1);
  std::printf("read      %.3f s\n", t.elapsed() / 1000.0);
  Tfrm835Autopost& autopost = *win().frm835Autopost;
  autopost.OpenWorkingFolder(view.EOBWorkingFolder(1), QDate(2025, 1, 31));
  autopost.check().setEra1000("InsuranceCode", "MCR01");
  t.restart();
  const ModalResult reviewed = autopost.ShowAdjustments(true);
  const qint64 ms = t.elapsed();
  const qlonglong postable = autopost.check().connAutopostDir().scalar(
      R"(SELECT COUNT(*) FROM "ERA2110" WHERE "Status" = 'Can be posted' AND "Apply" = 1)").toLongLong();
  std::printf("review    %.3f s (%s), %lld lines to post\n", ms / 1000.0, reviewed == ModalResult::Ok ? "done" : "FAILED",
              postable);
  autopost.CloseWorkingFolder();
  destroyAllWindows();
  return reviewed == ModalResult::Ok ? 0 : 1;
}

int post(const QString& root) {
  settings(root);
  createAllWindows();
  win().frm835Setup->cbUpdateClaimStatusDenied->setChecked(true);
  Tfrm835View& view = *win().frm835View;
  Tfrm835Autopost& autopost = *win().frm835Autopost;
  autopost.OpenWorkingFolder(view.EOBWorkingFolder(1), QDate(2025, 1, 31));
  Database& work = autopost.check().connAutopostDir();
  const qlonglong claims = work.scalar(R"(SELECT COUNT(*) FROM "ERA2100")").toLongLong();
  const qlonglong lines = work.scalar(R"(SELECT COUNT(*) FROM "ERA2110")").toLongLong();
  QElapsedTimer t;
  t.start();
  const double cpu = cpuSeconds();
  const bool posted = autopost.Post835();
  const double s = t.elapsed() / 1000.0;
  const qlonglong written = work.scalar(R"(SELECT COUNT(*) FROM "ERA2110" WHERE "Payment_EntryNumber" > 0)").toLongLong();
  std::printf("post      %.3f s (%s, CPU %.3f s): %lld claims, %lld lines, %lld payments; %.0f claims/s, %.0f lines/s\n",
              s, posted ? "posted" : "FAILED", cpuSeconds() - cpu, claims, lines, written, claims / s, lines / s);
  autopost.CloseWorkingFolder();
  destroyAllWindows();
  return posted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == "--setup") return setup(args[2]);
  if (args.size() == 3 && args[1] == "--post") return post(args[2]);
  std::fprintf(stderr, "usage: bench_post --setup ROOT | --post ROOT\n");
  return 2;
}
