#include "shell/ReceiverSettings.h"

bool ReceiverSettings::isProduction() const {
  return QStringLiteral(";Active;Production;").contains(u';' + TransmissionMode + u';', Qt::CaseSensitive);
}

QString ReceiverSettings::receiverFolderName() const { return PartnerCode + u'_' + SubmitterID; }

void ReceiverSettings::formSettingsFiles(const QString& versionText) {
  const QString name = receiverFolderName();
  const bool receiverKnown = !PartnerCode.isEmpty() && !SubmitterID.isEmpty();
  ReceiverSettingsFile = receiverKnown && !SharedProductDirectory.isEmpty()
                             ? SharedProductDirectory + name + QStringLiteral(".ini")
                             : QString();
  UserSettingsFile = receiverKnown && !UserProductDirectory.isEmpty()
                         ? UserProductDirectory + name + QStringLiteral(".ini")
                         : QString();
  GlobalSettingsFile =
      SharedProductDirectory.isEmpty() ? QString() : SharedProductDirectory + QStringLiteral("SBCR.ini");
  PracticeReceiverSettingsFile = DataDirectory.isEmpty() || ReceiverCode.isEmpty()
                                     ? QString()
                                     : DataDirectory + ReceiverCode + QStringLiteral(".ini");
  InboxSettingsFile = receiverKnown && !UserProductDirectory.isEmpty()
                          ? UserProductDirectory + name + u'_' + versionText.left(1) + QStringLiteral(".ini")
                          : QString();
}

ReceiverSettings& receiverSettings() {
  static ReceiverSettings settings;
  return settings;
}
