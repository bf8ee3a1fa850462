#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

#include "platform/FtpClient.h"
#include "transfer/TransferRoutines.h"

class QGroupBox;
class QProgressBar;
class QPushButton;
class QTextEdit;

// The transfer window: the status window of every clearinghouse transfer. It
// owns the connection every routine runs on (ftpConn), shows its running log
// and progress, and lets the user break a transfer off with "Disconnect". The
// routines are run by the engine in TransferRoutines on this window; the
// routine methods below are their entry points for the dispatch.
class TfrmFtp : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFtp(QWidget* parent = nullptr);
  ~TfrmFtp() override;

  QGroupBox* GroupBox1;            // "FTP Status"
  QTextEdit* mmoStatus;
  QProgressBar* cxProgressBar1;
  QPushButton* Button2;            // "Disconnect"

  FtpClient* ftpConn;

  // Transfer state of the last routine call; the dispatch reads it after a call.
  int FTransferPhase = 0;          // 0 connecting, listing, checking; 1 upload step; 2 download step
  bool FSendSucceeded = false;     // the call's result: the claim file's upload succeeded
  bool FDownloaded = false;        // a file was downloaded in this call
  int FDownloadCount = 0;          // files downloaded in this call

  // True when the transfer library speaks every protocol the routines use.
  bool SetupFTP();

  // Routines (arguments as the dispatch passes them).
  bool ftpNavicure(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                   const QString& LocalFolder, int Mode);
  bool ftpCareVu(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                 const QString& ClaimType, const QString& LocalFolder, int Mode, int Port);
  bool ftpWCEDI(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                const QString& ClaimType, const QString& LocalFolder, const QString& AttachmentsFolder, int Mode);
  bool ftpRealMed(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                  const QString& LocalFolder, const QString& TransMode, int Mode);
  bool ftpJopari(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                 const QString& LocalFolder, int Mode);
  bool ftpOfficeAlly(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                     const QString& LocalFolder, int Mode);
  bool ftpATA(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
              const QString& LocalFolder, int Mode);
  bool ftpMDOnline(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                   const QString& LocalFolder, int Mode);
  bool ftpIngenix(const QString& FileName, const QString& Login, const QString& Password, const QString& Host, int Mode);
  bool ftpCLAIMSNET(const QString& FileName, const QString& Login, const QString& Password, const QString& Host, int Mode);
  bool ftpP2P(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
              const QString& LocalFolder, const QString& ReceiverFilePath, int Mode);
  bool ftpIPlexus(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                  const QString& LocalFolder, int Mode);
  bool ftpPINSIGHT(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                   const QString& LocalFolder, int Mode);
  bool ftpZirMed(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                 const QString& LocalFolder, int Mode);
  bool ftpENS(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
              const QString& LocalFolder, int Mode);
  // The practice's PaySpan account and a payer's own server: receive calls only.
  bool ftpPAYSPAN(const QString& Login, const QString& Password, const QString& Host, const QString& LocalFolder, int Mode);
  bool ftpAETNA(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                const QString& LocalFolder);
  bool ftpCAPARIO(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                  const QString& LocalFolder, const QString& Kind, int Mode);
  // AVAILITY and CLAIMMD.
  bool ftpAVAILITY(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
                   const QString& LocalFolder, int Mode);
  bool ftpGEDI(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
               const QString& LocalFolder, int Mode);
  bool ftpTMHP(const QString& FileName, const QString& Login, const QString& Password, const QString& Host,
               const QString& LocalFolder, int Mode);
  // Any routine of the table by its name, as the dispatch runs it
  // (TransferRoutines::runByName).
  bool RunRoutine(const QString& routineName, const TransferRoutines::Args& args);

  // What showing the window does: empties the log, progress and FDownloadCount.
  void FormShow();
  // Shows the window without making it modal (a routine's start).
  void ShowWindow();
  // "Disconnect".
  void Button2Click();

  // One new line at the end of the status log, or as its first line.
  void AddStatus(const QString& line);
  void AddStatusTop(const QString& line);
  QString StatusText() const;

  // The question "Disconnect" asks while connected.
  static constexpr const char* kDisconnectQuestion =
      "Disconnecting before this process is through will cause the program to not mark your claims sent. Do you "
      "want to continue?";

 private:
  void onDone(int errorCode, const QString& errorText);
  void onProgress(qint64 position, qint64 total);
};
