#pragma once
#include <QList>
#include <QString>
#include <functional>

#include "transfer/TransferRoutines.h"

class TfrmFtp;

// The partner table of the transmit and receive dispatch
// (Tfrm837Claims::TransmitClaims and ReceiveOnly): which transfer routine
// serves a partner word, what it receives besides the common arguments,
// whether it sends and receives, and where its default host comes from.
//
// Default hosts are installation settings in the registry store
// (Software\Sablecrest "<partner> Host", and "<partner> Test Host" for the
// partners with two), empty unless set; they are read only when the
// connection setup's "FTP Address" is empty.
namespace TransmitDispatch {

// What a routine receives besides FileName, Login, Password, Host,
// LocalFolder and Mode.
enum class Extra {
  None,
  Kind,              // "837" when sending, empty when receiving
  ReceiverFilePath,  // ReceiverFilePath
  TransmissionMode,  // the claim options' "Transmission Mode" text
  Attachments,       // the program setup's "Attachments" folder
};

enum class HostRule {
  TestAndProduction,  // "<partner> Host" in production, "<partner> Test Host" otherwise
  One,                // "<partner> Host" whatever the mode
  Routine,            // left empty: the routine's own default applies
};

// What a receive pass does when SetupFTP says the transfer library cannot serve.
enum class ReceiveSetup {
  SkipSilently,  // the routine is not run, nothing said
  Warn,          // "FTP components are not setup. FTP is disabled"
  RoutineOwn,    // not asked here: the routine asks SetupFTP itself
};

struct Partner {
  QString word;          // "NAVICURE"
  QString routine;       // "ftpNavicure"
  Extra extra = Extra::None;
  bool claimTypeOnSend = false;  // ClaimType "P"/"I" in send calls
  bool port = false;             // the port from the receiver's "FTPPort"
  bool sends = true;
  bool receives = true;
  HostRule host = HostRule::Routine;
  ReceiveSetup receiveSetup = ReceiveSetup::SkipSilently;
};

// The table, in partner-word order.
const QList<Partner>& partners();
// The row of a partner word (exact letters, as the receiver record holds it); nullptr when none.
const Partner* find(const QString& word);

// The host a routine is given: ftpAddress when it is not empty, else the
// partner's default host by its rule ("Production" exactly picks the
// production host; every other text the test host).
QString hostFor(const Partner* partner, const QString& ftpAddress, const QString& transmissionModeText);

// The routines chosen by settings in a receive pass.
inline constexpr const char* kPaySpanRoutine = "ftpPAYSPAN";
inline constexpr const char* kPayerHostRoutine = "ftpAETNA";
// "PAYSPAN Host" and "AETNA Host" of the registry store, empty unless set.
QString paySpanHost();
QString payerHost();
// Whether host is the payer host (letter case ignored); never for an empty setting.
bool isPayerHost(const QString& host);

// The port for a routine that takes it from the dispatch: 22 for the text
// "22", 2022 for any other (the empty field included).
int portFromReceiverField(const QString& ftpPortText);

// How a routine call is made: by name through the routine table
// (TransferRoutines::runByName). Tests put a recorder in its place; an empty
// runner restores the table.
using RoutineRunner =
    std::function<bool(TfrmFtp& window, const QString& routine, const TransferRoutines::Args& args)>;
void setRoutineRunner(RoutineRunner runner);

// Messages.
inline constexpr const char* kNotSetup = "The FTP component is not setup.";
inline constexpr const char* kNotSent = "The file was not sent.";
inline constexpr const char* kDisabled = "FTP components are not setup. FTP is disabled";
inline constexpr const char* kDownloaded = " Reports downloaded.";
inline constexpr const char* kNothingDownloaded = "No reports were downloaded.";

}  // namespace TransmitDispatch
