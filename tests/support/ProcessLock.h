#pragma once
#include <QProcess>
#include <QString>

// Holds the write lock of a database file from a second process (the sqlite3
// shell), as another desktop editing the practice would. The shell begins an
// immediate transaction, runs `statements` in it and keeps it open until
// release() or destruction; with `releaseWhenLogged` it rolls back on its own
// once that text appears in the dialog log (the other user lets go after ours
// has been told about the lock).
class ProcessLock {
 public:
  ProcessLock(const QString& file, const QString& statements, const QString& releaseWhenLogged = QString());
  ~ProcessLock();
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

  static bool shellInstalled();  // false: the test has no second process to lock with
  bool held() const { return held_; }
  void release();

 private:
  QProcess proc_;
  bool started_ = false;
  bool held_ = false;
};
