#pragma once
#include <QString>

// Values filled at start-up from the receiver record, the practice options, the
// registry store and the login, kept for the life of the process. Folders end
// with '/'. Filled by the practice link (TfrmPracticeManagement); read by all.
struct ReceiverSettings {
  // From the receiver's MWECR row and the practice options.
  QString PartnerCode;          // "Extra 1"
  QString ReceiverCode;
  QString SubmitterID;          // "Submitter ID 1"; "BLANKSUBMITTERID" when empty
  QString SubmitterPassword;
  QString FTPAddress;
  QString TransmissionMode;
  QString ReceiverFilePath;
  QString AvailityCustomerID;   // "Extra 4" for AVAILITY
  QString UniquePracticeID;
  QString DataVersion;
  QString UserCode;             // logged-in user's code; empty without login
  QString ApplicationSenderCode;
  bool PartnerMissing = false;

  // Working paths.
  QString RootDataPath;
  QString DataDirectory;
  QString DataPath;                 // DataDirectory + "MWDDF.ADD"
  QString WorkingDirectory;         // <AppData>Sablecrest/<PartnerCode>_<SubmitterID>/
  QString UserProductDirectory;     // <AppData>Sablecrest/
  QString EDIReportsDirectory;      // <RootDataPath>Sablecrest/<PartnerCode>_<SubmitterID>/
  QString SharedProductDirectory;   // <RootDataPath>Sablecrest/
  QString PracticeProductDirectory; // <DataDirectory>Sablecrest/

  // Settings files.
  QString ReceiverSettingsFile;         // <SharedProductDirectory><PartnerCode>_<SubmitterID>.ini
  QString UserSettingsFile;             // <UserProductDirectory><PartnerCode>_<SubmitterID>.ini
  QString GlobalSettingsFile;           // <SharedProductDirectory>SBCR.ini
  QString PracticeReceiverSettingsFile; // <DataDirectory><ReceiverCode>.ini
  QString InboxSettingsFile;            // <UserProductDirectory><PartnerCode>_<SubmitterID>_<major>.ini

  // ";Active;Production;" holds the transmission mode.
  bool isProduction() const;
};

// The one instance of the process.
ReceiverSettings& receiverSettings();
