#pragma once
#include <QString>
#include <memory>

class QLockFile;

// The single-instance "mutex": a lock file in the user's runtime folder. A lock
// left by a process that died is taken over.
class InstanceLock {
 public:
  explicit InstanceLock(const QString& name);
  ~InstanceLock();
  bool tryLock();  // false when another live process holds it
  void unlock();

 private:
  std::unique_ptr<QLockFile> lock_;
};
