// make-sample-practice: builds the sample practice (see SamplePractice.h).
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include "tools/SamplePractice.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The receiver's program is the tobrin built beside this tool, so the claim
  // selection finds the sample's receiver; elsewhere the bare program name.
  const QFileInfo tobrin(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../app/tobrin")));
  const QString programFile = tobrin.isFile() ? tobrin.canonicalFilePath() : QStringLiteral("tobrin");
  QTextStream out(stdout), err(stderr);
  return SamplePractice::run(app.arguments().mid(1), out, err, programFile);
}
