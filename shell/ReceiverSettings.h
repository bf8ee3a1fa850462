#pragma once
#include <QString>

// Values filled at start-up from the receiver record, the practice options, the
// registry store and the login, kept for the life of the process. Folders end
// with '/' and keep the case they were given. Filled by the practice link
// (TfrmPracticeManagement) and the main window's start-up timer; read by all.
struct ReceiverSettings {
  // Longest value of a short text (codes, partner word, password, address);
  // a longer value is cut to it.
  static constexpr int kShortText = 255;
  static constexpr const char* kBlankSubmitterID = "BLANKSUBMITTERID";

  // From the receiver's MWECR row and the practice options.
  QString PartnerCode;          // "Extra 1"; "CLAIMMD" for an AVAILITY receiver on the CLAIMMD host
  QString ReceiverCode;
  QString SubmitterID;          // "Submitter ID 1"; "BLANKSUBMITTERID" when empty
  QString SubmitterPassword;    // "Submitter Password 1"
  QString FTPAddress;           // "FTPAddress"
  QString TransmissionMode;     // "Transmission Mode"
  QString ReceiverFilePath;     // "FilePath"
  QString AvailityCustomerID;   // "Extra 4" for AVAILITY; the inbox may replace it
  QString UniquePracticeID;     // "Extra 5" for the configured CAREVU and AVAILITY submitters
  QString DataVersion;          // MWOPT "Data Version Number", as a whole number
  QString UserCode;             // logged-in user's code, upper case; empty without login
  QString ApplicationSenderCode;  // configured GS02 sender code for AVAILITY; empty unless configured
  QString PGPPassphrase;        // the connection setup's passphrase as last loaded or saved (never written out here)
  // Set when the receiver has no partner word, and also when the practice
  // link could not finish (an error, a refused value): it ends every start-up
  // wait, and the program stays in its initializing state.
  bool PartnerMissing = false;

  // Working paths.
  QString RootDataPath;             // "Root Data Path", with '/'
  QString DataDirectory;            // the practice's data folder, with '/'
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

  // Production when ";" + TransmissionMode + ";" occurs in ";Active;Production;"
  // (with case); every other mode, the empty one included, is test.
  bool isProduction() const;

  // PartnerCode + "_" + SubmitterID: the name of the receiver's folders and files.
  QString receiverFolderName() const;
  // Forms the settings-file names from the paths known so far; a file whose
  // folder is not known yet stays empty. versionText is the program's file
  // version (its first character names the inbox settings).
  void formSettingsFiles(const QString& versionText);
};

// The one instance of the process.
ReceiverSettings& receiverSettings();
