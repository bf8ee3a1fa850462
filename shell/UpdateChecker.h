#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <stdexcept>

// An update server that could be reached at neither of its addresses; the
// message names the address and the fault.
class UpdateError : public std::runtime_error {
 public:
  explicit UpdateError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

// The update checker: asks the update server's list whether a file of the
// program has a newer version, and fetches files from the server's update
// folder. Every request goes to UpdateHost first and, when that fails in any
// way (no answer, a status other than 2xx, a body cut short), to
// UpdateFallbackHost; a host left empty is not asked.
class UpdateChecker : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString AvailableVersion MEMBER AvailableVersion)
 public:
  explicit UpdateChecker(QObject* parent = nullptr);

  // major.minor.release.build of the program's own record found by the last
  // check; empty before.
  QString AvailableVersion;

  // How requests are made, set by the setup's update run: the port (8080, or
  // 80 with the setup's port-80 option) and whether the environment's proxy is used.
  int Port = 8080;
  bool UseProxy = false;

  // The running program's file, and the folder updates are downloaded into;
  // empty: the real ones (tests name others).
  QString ProgramFile;
  QString ProgramFolderOverride;
  QString programFile() const;
  QString programFolder() const;  // ends with '/'

  // Whether the update list holds a newer major, minor or release of fileName
  // (empty: the running program) than the file's own version; the build is not
  // compared. Only the first "FILE" record for the file counts. A file that
  // does not exist shows "Could not find the file specified. " + the name and
  // answers false. Throws UpdateError when the list can be fetched from
  // neither address, UpdateFileError when it cannot be read.
  bool UpdateAvailable(const QString& fileName);

  // Fetches the server path into targetFile, from the main address, then the
  // fallback. check looks at a whole download before it is placed (see
  // HttpClient); a download it refuses is not fetched again from the other
  // address, and *refused is set. False with *error naming the fault otherwise.
  bool Fetch(const QString& path, const QString& targetFile, const std::function<QString(const QString&)>& check,
             QString* error, bool* refused = nullptr);

  // Whether the update server's name of a file names the file fileName: base
  // names compared without case, a trailing ".exe" ignored on both.
  static bool SameFileName(const QString& listed, const QString& fileName);
  // Whether an update server is set at all.
  static bool ServerSet();
};
