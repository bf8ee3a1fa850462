// Builds the 837 file of a sample practice and reports how long the build
// took, how many claims it wrote per second and the peak memory of the
// process. Compiled twice: bench_837p builds the professional file of a
// practice made with make-sample-practice --claims N, bench_837i (with
// BENCH_INSTITUTIONAL) the institutional file of one made with
// --institutional-claims N. Run by scripts/bench.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include "claims/Tfrm837.h"
#include "claims/institutional/Tfrm837i.h"
#include "claims/professional/Tfrm837p.h"
#include "platform/Database.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmProgress.h"
#include "shell/WindowRegistry.h"
#include "tools/SamplePractice.h"

namespace {

#ifdef BENCH_INSTITUTIONAL
using Builder = Tfrm837i;
constexpr const char* kName = "bench_837i";
constexpr const char* kPracticeOption = "--institutional-claims";
QString receiver() { return SamplePractice::institutionalReceiverCode(); }
#else
using Builder = Tfrm837p;
constexpr const char* kName = "bench_837p";
constexpr const char* kPracticeOption = "--claims";
QString receiver() { return SamplePractice::receiverCode(); }
#endif

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTextStream out(stdout), err(stderr);
  QString root;
  bool keep = false;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--root") && i + 1 < args.size()) root = args[++i];
    else if (args[i] == QLatin1String("--keep")) keep = true;
    else {
      err << "usage: " << kName << " --root <sample practice root> [--keep]\n";
      return 2;
    }
  }
  if (root.isEmpty() || !SamplePractice::exists(root)) {
    err << kName << ": no sample practice under \"" << root << "\" (make-sample-practice --root R " << kPracticeOption
        << " N)\n";
    return 2;
  }

  ReceiverSettings& rs = receiverSettings();
  const QString data = SamplePractice::dataFolder(QFileInfo(root).absoluteFilePath());
  rs.ReceiverCode = receiver();
  rs.SubmitterID = SamplePractice::submitterId();
  rs.PartnerCode = QStringLiteral("NAVICURE");
  rs.DataDirectory = data;
  rs.DataPath = data + QStringLiteral("MWDDF.ADD");
  rs.PracticeProductDirectory = data + QStringLiteral("Sablecrest/");
  rs.PracticeReceiverSettingsFile = data + rs.ReceiverCode + QStringLiteral(".ini");
  rs.WorkingDirectory = data + QStringLiteral("bench-work/");
  QDir().mkpath(rs.WorkingDirectory);
  for (const QString& f : QDir(rs.WorkingDirectory).entryList(QDir::Files)) QFile::remove(rs.WorkingDirectory + f);

  Tfrm837 options;
  TfrmOutput output;
  TfrmProgress progress;
  win().frm837 = &options;
  win().frmOutput = &output;
  win().frmProgress = &progress;

  Builder builder;
  builder.prog = QStringLiteral("TOBRIN");
  QElapsedTimer timer;
  timer.start();
  QString fileName;
  bool ok = false;
  try {
    ok = builder.BuildAnsiFile(QStringList(), rs.PartnerCode, QStringLiteral("P"), false, false, fileName);
  } catch (const std::exception& e) {
    err << kName << ": the build stopped: " << e.what() << '\n';
    return 1;
  }
  const qint64 ms = timer.elapsed();

  auto work = Database::openFolder(rs.PracticeProductDirectory);
  const qint64 claims = work->scalar(QStringLiteral("SELECT COUNT(*) FROM \"Claims\"")).toLongLong();
  const qint64 bytes = fileName.isEmpty() ? 0 : QFileInfo(fileName).size();
  out << "claims written     " << claims << '\n'
      << "build time         " << QString::number(ms / 1000.0, 'f', 3) << " s\n"
      << "claims per second  " << (ms > 0 ? QString::number(qint64(claims * 1000.0 / ms)) : QStringLiteral("-")) << '\n'
      << "peak memory        " << QString::number(peakKiB() / 1024.0, 'f', 1) << " MiB\n"
      << "file               " << (fileName.isEmpty() ? QStringLiteral("(none)") : fileName) << " (" << bytes
      << " bytes)\n";
  if (!ok) {
    const QStringList errors = builder.ErrorText.split(u'\n', Qt::SkipEmptyParts);
    out << "errors             " << errors.size() << " (first: " << errors.value(0) << ")\n";
  }
  if (!keep && !fileName.isEmpty()) QFile::remove(fileName);
  win().frm837 = nullptr;
  win().frmOutput = nullptr;
  win().frmProgress = nullptr;
  return 0;
}
