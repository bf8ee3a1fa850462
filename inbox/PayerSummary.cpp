// "Summary Report by Payer": the parts of the listed reports that concern one
// payer, gathered into one text file.
#include "inbox/PayerSummary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "inbox/TfrmPostTransmit.h"
#include "shell/Vorland.h"

namespace PayerSummary {

QStringList PayerPart(const QStringList& lines, const QString& payer) {
  constexpr int kHeaderLines = 11;
  if (lines.size() < kHeaderLines) throw PayerSummaryError(QStringLiteral("it has fewer than eleven lines"));
  QStringList part = lines.mid(0, kHeaderLines);
  qsizetype i = kHeaderLines;
  for (; i < lines.size() && !lines[i].contains(kSectionEnd); ++i)
    if (lines[i].contains(payer)) part << lines[i];
  if (i == lines.size()) throw PayerSummaryError(QStringLiteral("it has no line of 74 \"=\" after its header"));
  for (; i < lines.size() && !lines[i].contains(kBlocksStart); ++i) {
  }
  if (i == lines.size()) throw PayerSummaryError(QStringLiteral("it has no line of 21 \"-\" after its first section"));
  part << QString() << lines[i];
  // A block runs from the payer's header to the header of another payer;
  // a further header of the same payer keeps it open.
  const QString header = QStringLiteral("(Payer ID: ");
  const QString opener = header + payer + u')';
  bool inBlock = false;
  for (++i; i < lines.size(); ++i) {
    if (lines[i].contains(header)) inBlock = lines[i].contains(opener);
    if (inBlock) part << lines[i];
  }
  part << QString();
  return part;
}

}  // namespace PayerSummary

void TfrmPostTransmit::SummaryReportbyPayer1Click() {
  const std::optional<QString> file = Dialogs::saveFile(QStringLiteral("Summary Report by Payer"),
                                                        Vorland::GetMyDocumentsFolder(),
                                                        QStringLiteral("Text Files (*.txt);;All Files (*)"));
  if (!file) return;
  // Each run starts the summary afresh.
  if (QFile::exists(*file) && !QFile::remove(*file)) {
    Dialogs::showMessage(QStringLiteral("The file %1 could not be replaced.").arg(QDir::toNativeSeparators(*file)));
    return;
  }
  FocusDisplayed(0);
  QCoreApplication::processEvents();
  Dialogs::FindOptions options;
  options.name = QStringLiteral("FindDialog3");
  options.caption = QStringLiteral("Summary Report by Payer");
  options.directionShown = false;
  const QString output = *file;
  Dialogs::find(
      options,
      [this, output](const Dialogs::FindRequest& request) {
        SummarizePayer(request.text, output);
        return false;  // one summary a showing
      },
      this);
}

bool TfrmPostTransmit::SummarizePayer(const QString& payer, const QString& outputFile) {
  if (payer.isEmpty()) return true;
  for (int i = qMax(0, FocusedIndex()); i < DisplayedRowCount(); ++i) {
    // Each report as the viewer shows it, converted where a converter applies.
    ++displayHeld_;
    FocusDisplayed(i);
    --displayHeld_;
    doloadf();
    if (ViewerLines().join(u'\n').contains(payer, Qt::CaseInsensitive)) {
      try {
        CopyPayerContent(outputFile, payer);
      } catch (const PayerSummaryError& e) {
        Dialogs::showMessage(QStringLiteral("The report %1 cannot be summarized: %2.").arg(DisplayedRow(i).FileName, e.message()));
        return false;
      }
    }
    QCoreApplication::processEvents();
  }
  Dialogs::showMessage(QStringLiteral("Finished."));
  return true;
}

void TfrmPostTransmit::CopyPayerContent(const QString& outputFile, const QString& payer) {
  const QStringList part = PayerSummary::PayerPart(ViewerLines(), payer);
  QByteArray bytes;
  for (const QString& line : part) bytes += line.toLatin1() + '\n';
  QFile out(outputFile);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
    throw PayerSummaryError(QStringLiteral("the summary %1 cannot be written: %2").arg(QDir::toNativeSeparators(outputFile), out.errorString()));
  // The report's part goes in whole or not at all.
  const qint64 before = out.size();
  if (out.write(bytes) != bytes.size() || !out.flush()) {
    const QString reason = out.errorString();
    out.resize(before);
    throw PayerSummaryError(QStringLiteral("the summary %1 cannot be written: %2").arg(QDir::toNativeSeparators(outputFile), reason));
  }
}
