#include "tests/support/DialogScript.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/Dialogs.h"

namespace TestDialogs {

void script(const QStringList& answers) {
  QFile f(qEnvironmentVariable("SABLECREST_DIALOG_SCRIPT"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write((answers.join('\n') + '\n').toUtf8());
  f.close();
  Dialogs::resetScript();
}

QString dialogLog() {
  QFile f(qEnvironmentVariable("SABLECREST_DIALOG_LOG"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList messages() {
  QStringList out;
  for (const QString& line : dialogLog().split('\n', Qt::SkipEmptyParts))
    if (line.startsWith("MESSAGE")) out << line;
  return out;
}

}  // namespace TestDialogs
