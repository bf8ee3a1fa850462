// A folder inside a clearinghouse's report folder is no report: the routines
// that fetch every entry of their report folders pass it by, and the reports
// listed after it still come down (fetching a folder broke the SFTP session,
// which silently ended the call's remaining downloads).
#include "tests/transfer/RoutinesTestSupport.h"

using namespace TransferTest;

TEST(ReportFolders, FoldersAmongTheReportsArePassedByAndEveryReportComes) {
  SftpReceiver r("JOPARI", {"upload"});
  REQUIRE_SFTP(r);
  // Folders and files interleaved, so that whatever order the server lists
  // them in, reports follow folders.
  QStringList reportNames;
  for (int i = 1; i <= 6; ++i) {
    const QString name = QString("ACK%1.997").arg(i, 4, 10, QChar('0'));
    serve(r.sftp, "download/" + name, "ACK0001.997");
    reportNames << name;
    serve(r.sftp, QString("download/old%1/KEPT%1.997").arg(i), "ACK0001.997");
  }

  EXPECT_FALSE(r.ftp().ftpJopari(QString(), r.sftp.user(), r.sftp.password(), r.sftp.host(), work(), 0));

  EXPECT_EQ(entries(work()).join(", "), reportNames.join(", ")) << r.ftp().StatusText().toStdString();
  EXPECT_EQ(r.ftp().FDownloadCount, 6);
  EXPECT_TRUE(r.ftp().FDownloaded);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_TRUE(QFile::exists(r.sftp.path(QString("download/old%1/KEPT%1.997").arg(i)))) << i;
    EXPECT_FALSE(QFile::exists(r.sftp.path("download/" + reportNames[i - 1]))) << i;
  }
  EXPECT_TRUE(messages().isEmpty()) << dialogLog().toStdString();
}
