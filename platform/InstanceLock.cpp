#include "platform/InstanceLock.h"

#include <QLockFile>

#include "platform/Folders.h"

InstanceLock::InstanceLock(const QString& name) {
  // The name is a file name in the runtime folder, never a path.
  QString file = name.isEmpty() ? QStringLiteral("Sablecrest") : name;
  file.replace(u'/', u'_').replace(u'\\', u'_');
  lock_ = std::make_unique<QLockFile>(Folders::runtime() + file + QStringLiteral(".lock"));
  // Only a dead owner makes a lock stale; a long-running instance keeps it.
  lock_->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() { unlock(); }

bool InstanceLock::tryLock() {
  if (lock_->isLocked()) return true;
  return lock_->tryLock(0);
}

void InstanceLock::unlock() {
  if (lock_->isLocked()) lock_->unlock();
}
