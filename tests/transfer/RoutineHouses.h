#pragma once
// A clearinghouse's loopback server for the routine tests: the real sshd, or
// pyftpdlib in plain FTP or either kind of FTP over TLS, with the
// clearinghouse's remote folder layout, and the routine's settings pointed at it.
#include <memory>

#include "tests/transfer/RoutinesTestSupport.h"
#include "transfer/TransferRoutines.h"

namespace TransferTest {

enum class ServerKind { Sftp, Ftp, FtpsExplicit, FtpsImplicit };

inline std::unique_ptr<TestServers::Server> startServer(ServerKind kind, const QStringList& layout,
                                                        TestServers::FtpServer::Listing listing =
                                                            TestServers::FtpServer::Listing::Mlsd) {
  using TestServers::FtpServer;
  switch (kind) {
    case ServerKind::Sftp: return std::make_unique<TestServers::SftpServer>(layout);
    case ServerKind::Ftp: return std::make_unique<FtpServer>(FtpServer::Mode::Plain, layout, listing);
    case ServerKind::FtpsExplicit: return std::make_unique<FtpServer>(FtpServer::Mode::ExplicitTls, layout, listing);
    case ServerKind::FtpsImplicit: return std::make_unique<FtpServer>(FtpServer::Mode::ImplicitTls, layout, listing);
  }
  return nullptr;
}

// The transfer window's status log, a line each, newest first where the
// routine reports its steps at the top.
inline QStringList logLines(TfrmFtp& ftp) { return ftp.StatusText().split('\n'); }

// A receiver of the routine's partner with the routine's server on loopback.
struct HouseReceiver : Receiver {
  std::unique_ptr<TestServers::Server> server;
  HouseReceiver(const QString& routine, ServerKind kind, const QStringList& layout,
                TestServers::FtpServer::Listing listing = TestServers::FtpServer::Listing::Mlsd)
      : Receiver(TransferRoutines::find(routine) ? TransferRoutines::find(routine)->partner : QString("NONE")),
        server(startServer(kind, layout, listing)) {
    const QString partner = receiverSettings().PartnerCode;
    setSetting(partner + " Port", QString::number(server->port()));
    if (!server->caFile().isEmpty()) setSetting("FTPS CA File", server->caFile());
  }
  // Whether the test can run: the server is up and, for sshd, shows its own "/".
  bool usable(std::string* why) const {
    if (!server->isRunning()) {
      *why = server->error().toStdString();
      return false;
    }
    auto* sftp = dynamic_cast<TestServers::SftpServer*>(server.get());
    if (sftp && !sftp->chrooted()) {
      *why = "skip";
      return false;
    }
    return true;
  }
  TransferRoutines::Args args(const QString& file = QString(), const QString& extra = QString()) const {
    TransferRoutines::Args a;
    a.FileName = file;
    a.Login = server->user();
    a.Password = server->password();
    a.Host = server->host();
    a.LocalFolder = work();
    a.Extra = extra;
    return a;
  }
};

}  // namespace TransferTest

// Skips (the sshd shows its own "/" only when it runs as root) or fails when
// the server did not start.
#define REQUIRE_HOUSE(h)                                   \
  do {                                                     \
    std::string why_;                                      \
    if (!(h).usable(&why_)) {                              \
      if (why_ == "skip") GTEST_SKIP() << "the server's own / needs root"; \
      FAIL() << why_;                                      \
    }                                                      \
  } while (0)
