// The claim map of a professional claim file as the builder wrote it and the
// intake filed it, and a 997 written back onto its claims.
#include <gtest/gtest.h>

#include "claims/TfrmReports.h"
#include "inbox/RejectionWriteBack.h"
#include "inbox/SentClaimMap.h"
#include "inbox/TfrmPostTransmit.h"
#include "shell/TfrmPracticeManagement.h"
#include "tests/claims/test_interchange_fixture.h"

namespace {

QStringList fileLines(const QString& path) {
  QStringList lines = PracticeBuild::read(path).split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
  return lines;
}

}  // namespace

TEST(SentClaimMap, TheMapOfABuiltProfessionalFileFollowsItsSubscriberBlocks) {
  PracticeBuild b;
  auto reportsWindow = std::make_unique<TfrmReports>();
  win().frmReports = reportsWindow.get();
  // Two billing groups; the second claim is a dependent's, with a patient HL in its block.
  const qint64 c1 = b.selfClaim("SMIJO000", "MCR", "DOC1");
  b.addPatient("DOEJA000", "Doe", "Jane");
  b.addPatient("DOEKI000", "Doe", "Kim");
  const qint64 c2 = b.addClaim(b.addCase("DOEKI000", "MCR", "DOEJA000", "19"), "DOEKI000", "MCR", "DOC1");
  const qint64 c3 = b.selfClaim("GARMA000", "MCR", "DOC2");
  const QString built = b.build();
  ASSERT_TRUE(b.lastResult) << b.builder.ErrorText.toStdString();

  // The practice link and the intake file it into the reports folder.
  ReceiverSettings& rs = receiverSettings();
  rs.RootDataPath = TestEnv::makeDir("root");
  rs.UserProductDirectory = TestEnv::makeDir("data/Sablecrest");
  TfrmPracticeManagement link;
  ASSERT_EQ(link.FinishCreation(), TfrmPracticeManagement::LinkResult::Linked);
  TfrmPostTransmit inbox;
  inbox.PrepareAfterSettings();
  inbox.AddFile(built, false);
  const QString control = QFileInfo(built).completeBaseName();
  const QString filed = rs.EDIReportsDirectory + control + ".837";
  ASSERT_TRUE(QFileInfo::exists(filed));

  const QList<SentClaim> map = SentClaimMap::read(filed);
  ASSERT_EQ(map.size(), 3);
  const QStringList lines = fileLines(filed);
  const qsizetype st = lines.indexOf(QRegularExpression("^ST\\*837\\*.*"));
  ASSERT_GE(st, 0);
  const QString st02 = lines[st].split('*')[2];
  const QList<QPair<qint64, QString>> sent = {{c1, "SMIJO000"}, {c2, "DOEKI000"}, {c3, "GARMA000"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const SentClaim& e = map[i];
    EXPECT_EQ(e.set, st02);
    EXPECT_EQ(e.claimNumber, QString::number(sent[i].first));
    EXPECT_EQ(e.chartNumber, sent[i].second);
    EXPECT_FALSE(e.secondary);
    // Positions count from ST as 1: the block opens at its subscriber HL and
    // ends before the next subscriber HL or before SE.
    const QStringList block = lines.mid(st + e.first - 1, e.last - e.first + 1);
    EXPECT_TRUE(block.first().startsWith("HL*") && block.first().contains("*22*")) << block.first().toStdString();
    EXPECT_TRUE(block.contains(QString("REF*EA*%1~").arg(sent[i].first))) << block.join('\n').toStdString();
    EXPECT_TRUE(block.filter(QRegularExpression("^CLM\\*" + sent[i].second + "-" + QString::number(sent[i].first)))
                    .size() == 1);
    const QString after = lines[st + e.last];
    EXPECT_TRUE((after.startsWith("HL*") && after.contains("*22*")) || after.startsWith("SE*")) << after.toStdString();
  }
  EXPECT_EQ(map[1].first, map[0].last + 1);
  EXPECT_EQ(map[2].first, map[1].last + 1);

  // A 997 rejecting the set with an error in the second block.
  b.practice.db().exec(R"(UPDATE "MWCLA" SET "Claim Status 1" = '2')");
  const QString ack = rs.EDIReportsDirectory + "ACK.997";
  QFile out(ack);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QStringLiteral("ISA*00*          *00*          *ZZ*RECV1          *ZZ*SENDER1        *250105*1500*^*00501*"
                           "000000777*0*T*:~\nGS*FA*RECV1*SENDER1*20250105*1500*777*X*005010~\nST*997*0001~\n"
                           "AK1*HC*%1~\nAK2*837*%2~\nAK3*NM1*%3**8~\nAK5*R*5~\nAK9*R*1*1*0~\nSE*7*0001~\nGE*1*777~\n"
                           "IEA*1*000000777~\n")
                .arg(control, st02)
                .arg(map[1].first + 2)
                .toLatin1());
  out.close();
  RejectionWriteBack writeBack(link);
  writeBack.Process997BatchRej(ack);
  writeBack.Process997ClaimRej(ack);
  auto status = [&](qint64 claim) {
    return b.practice.db().scalar(R"(SELECT "Claim Status 1" FROM "MWCLA" WHERE "Claim Number" = :c)", {{"c", claim}})
        .toString();
  };
  EXPECT_EQ(status(c1), "1");
  EXPECT_EQ(status(c2), "3");
  EXPECT_EQ(status(c3), "1");
}
