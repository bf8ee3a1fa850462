// An X12 report is filed from its normalised bytes without rewriting the
// received file first: a filing that fails leaves the received file exactly as
// it came, and the earlier row and filed copy stay.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/inbox/InboxTestSupport.h"

using namespace InboxTest;

namespace {

TfrmPostTransmit::IntakeStep g_step;
void failAtStep(TfrmPostTransmit::IntakeStep step, const QString&) {
  if (step == g_step) throw std::runtime_error("injected failure");
}

QByteArray oneLine(const QString& fixtureName) {
  QFile f(fixture(fixtureName));
  f.open(QIODevice::ReadOnly);
  QByteArray bytes = f.readAll();
  bytes.replace("\r", "").replace("\n", "");
  return bytes;
}

}  // namespace

TEST(IntakeX12Failure, FailedFilingLeavesTheReceivedFileAsItCame) {
  for (const auto step : {TfrmPostTransmit::IntakeStep::CopyStaged, TfrmPostTransmit::IntakeStep::RowReplaced}) {
    SCOPED_TRACE(int(step));
    Receiver receiver;
    ReportIndex& index = receiver.index();
    const QByteArray received = oneLine("ACK0002.999");
    ASSERT_FALSE(received.isEmpty());
    ASSERT_EQ(received.count('\n'), 0);

    writeFile(work() + "ACK0002.999", received);
    receiver.inbox().AddFile(work() + "ACK0002.999", false);
    const QByteArray earlier = readFile(reports() + "ACK0002.999");
    ASSERT_GT(earlier.count('\n'), 3);  // filed one segment a line
    index.updtPrinted(true, "ACK0002.999");

    writeFile(work() + "ACK0002.999", received);
    g_step = step;
    TfrmPostTransmit::intakeFaultHook = failAtStep;
    receiver.inbox().AddFile(work() + "ACK0002.999", false);
    TfrmPostTransmit::intakeFaultHook = nullptr;

    const QList<ReportRow> rows = index.qryReportsx();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].Printed);
    EXPECT_EQ(readFile(reports() + "ACK0002.999"), earlier);
    EXPECT_EQ(readFile(work() + "ACK0002.999"), received);

    receiver.inbox().AddFile(work() + "ACK0002.999", false);
    EXPECT_FALSE(index.qrySingleReport("ACK0002.999").value(0).Printed);
    EXPECT_EQ(readFile(reports() + "ACK0002.999"), earlier);
    EXPECT_FALSE(QFile::exists(work() + "ACK0002.999"));
    QDir(reports()).removeRecursively();
  }
}
