#pragma once
// One run of the real program for end-to-end tests: its own dialog script and
// log, the commands it is to choose once ready, and what it told the user.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include "tests/support/TestEnv.h"

namespace TestProgram {

inline QString tobrin() { return TestEnv::binaryDir() + "app/tobrin"; }

class ProgramRun {
 public:
  ProgramRun(const QStringList& arguments, const QStringList& script = {}, const QStringList& commands = {},
             const QString& program = tobrin()) {
    static int count = 0;
    const QString dir = TestEnv::makeDir(QStringLiteral("run%1").arg(++count));
    log_ = dir + "dialog-log.txt";
    QFile s(dir + "script.txt");
    EXPECT_TRUE(s.open(QIODevice::WriteOnly));
    for (const QString& line : script) s.write(line.toUtf8() + '\n');
    s.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SABLECREST_DIALOG_SCRIPT", s.fileName());
    env.insert("SABLECREST_DIALOG_LOG", log_);
    if (!commands.isEmpty()) env.insert("SABLECREST_COMMANDS", commands.join(' '));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, arguments);
    EXPECT_TRUE(process_.waitForStarted(10000)) << program.toStdString();
  }
  ~ProgramRun() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  QStringList log() const {
    QFile f(log_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  QString logText() const { return log().join('\n'); }
  bool running() const { return process_.state() != QProcess::NotRunning; }

  QStringList linesStartingWith(const QString& prefix) const {
    QStringList out;
    for (const QString& line : log())
      if (line.startsWith(prefix)) out << line;
    return out;
  }
  // The texts of the messages shown, without buttons and answers.
  QStringList messages() const {
    QStringList out;
    for (const QString& line : linesStartingWith("MESSAGE")) {
      QString text = line.mid(line.indexOf(']') + 2);
      out << text.left(text.lastIndexOf(" => "));
    }
    return out;
  }
  // Waits until the log holds a line starting with prefix (true), or the
  // program has ended or the time is up (false).
  bool waitForLine(const QString& prefix, int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
      for (const QString& line : log())
        if (line.startsWith(prefix)) return true;
      if (!running()) return false;
      process_.waitForFinished(50);
    }
    return false;
  }
  // Waits for the program to end by itself; its exit code, or -1.
  int waitForExit(int timeoutMs = 20000) {
    if (!process_.waitForFinished(timeoutMs)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }
  // Lets the start-up timer tick more than once more.
  void idle(int ms = 1600) { process_.waitForFinished(ms); }

 private:
  QProcess process_;
  QString log_;
};

}  // namespace TestProgram
