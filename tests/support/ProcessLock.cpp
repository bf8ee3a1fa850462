#include "tests/support/ProcessLock.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include "platform/Database.h"

bool ProcessLock::shellInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(); }

ProcessLock::ProcessLock(const QString& file, const QString& statements, const QString& releaseWhenLogged) {
  proc_.setProgram(QStringLiteral("sqlite3"));
  proc_.setArguments({file});
  proc_.start();
  started_ = proc_.waitForStarted(5000);
  if (!started_) return;
  QString input = "BEGIN IMMEDIATE;\n" + statements + "\n";
  if (!releaseWhenLogged.isEmpty())
    input += QStringLiteral(".shell while ! grep -qF '%1' '%2'; do sleep 0.02; done\nROLLBACK;\n")
                 .arg(releaseWhenLogged, qEnvironmentVariable("SABLECREST_DIALOG_LOG"));
  proc_.write(input.toUtf8());
  proc_.waitForBytesWritten(2000);
  // The shell buffers its output on a pipe, so watch the file's lock instead.
  auto probe = Database::openPractice(file);
  probe->setBusyTimeout(0);
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 10000) {
    try {
      probe->begin();
      probe->rollback();
    } catch (const DbError& e) {
      if (!e.isLock()) throw;
      held_ = true;
      break;
    }
    QThread::msleep(20);
  }
}

ProcessLock::~ProcessLock() { release(); }

void ProcessLock::release() {
  if (!started_) return;
  started_ = false;
  proc_.write("ROLLBACK;\n.quit\n");
  proc_.closeWriteChannel();
  if (!proc_.waitForFinished(10000)) {
    proc_.kill();
    proc_.waitForFinished(2000);
  }
}
