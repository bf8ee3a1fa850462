#include "shell/ReceiverSettings.h"

bool ReceiverSettings::isProduction() const {
  return !TransmissionMode.isEmpty() && QStringLiteral(";Active;Production;").contains(";" + TransmissionMode + ";");
}

ReceiverSettings& receiverSettings() {
  static ReceiverSettings settings;
  return settings;
}
