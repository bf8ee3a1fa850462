// The report inbox window: opening, the views of the grid, the display of the
// focused report through the converter slots, the settings group and the
// grid layout.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QTableView>

#include "inbox/ReportConverters.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "shell/TfrmOutput.h"
#include "tests/inbox/InboxWindowSupport.h"

using namespace InboxWindowTest;
using TestDialogs::script;

namespace {

const QStringList kAllNamesByDate = {"000000123.837", "INTERCHANGE.TA1", "BATCH01.IBR", "BATCH01.EBR", "BATCH01.DPR",
                                     "ACK0001.997",   "ACK0002.999",     "CLAIMACK.277", "STATEMENT.PDF", "OLDACK.ACK"};

ConvertedReport markedRed(const QStringList& lines, const ReportSource& source) {
  QStringList out{"CONVERTED BY " + source.ext};
  out += lines;
  return {out, ReportColour::Red};
}

ConvertedReport failsHalfway(const QStringList&, const ReportSource&) {
  throw ReportConversionError("segment too short", {"REPORT SO FAR"});
}

ConvertedReport failsAtOnce(const QStringList&, const ReportSource&) { throw std::runtime_error("broken"); }

}  // namespace

TEST(InboxViews, EachViewShowsItsRowsUnderItsCaptionAndMovesTheFocusAsItSays) {
  Inbox box;
  box.open();
  TfrmPostTransmit& w = box.w();

  // Opening shows the response reports with the last row focused and shown.
  QStringList responses = kAllNamesByDate;
  responses.removeOne("000000123.837");
  EXPECT_EQ(box.displayed(), responses);
  EXPECT_EQ(w.tblReportsFilter->filterCaption(), "All Reports");
  EXPECT_EQ(box.focused(), "OLDACK.ACK");
  EXPECT_EQ(box.viewer(), "OLD ACKNOWLEDGEMENT");
  EXPECT_EQ(w.windowTitle(), "Post Transmit... OLDACK.ACK");

  struct Case {
    QAction* command;
    QStringList shown;
    const char* caption;
    const char* focus;  // after focusing BATCH01.IBR, when it is shown
  };
  const Case cases[] = {
      {w.ShowOnly837ClaimFiles1, {"000000123.837"}, "All 837", "000000123.837"},
      {w.ShowOnlyIBREBRDPRReports1, {"BATCH01.IBR", "BATCH01.EBR", "BATCH01.DPR"}, "All IBR EBR DPR", "BATCH01.DPR"},
      {w.ShowOnlyProcessableFiles1,
       {"BATCH01.IBR", "BATCH01.EBR", "BATCH01.DPR", "ACK0001.997", "ACK0002.999", "CLAIMACK.277"},
       "All Processable",
       "CLAIMACK.277"},
      {w.ShowAllFiles1, kAllNamesByDate, "", "OLDACK.ACK"},
      {w.ShowAllReports1, responses, "All Reports", "BATCH01.IBR"},  // focus unchanged
      {w.AllReports1, responses, "All Reports", "BATCH01.IBR"},
      {w.AllFiles1, kAllNamesByDate, "", "BATCH01.IBR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command->text().toStdString());
    w.AllFiles1Click();
    ASSERT_TRUE(box.focus("BATCH01.IBR"));
    c.command->trigger();
    EXPECT_EQ(box.displayed(), c.shown);
    EXPECT_EQ(w.tblReportsFilter->filterCaption(), c.caption);
    EXPECT_EQ(box.focused(), c.focus);
    EXPECT_EQ(w.windowTitle(), QString("Post Transmit... ") + c.focus);  // the focused report is shown
  }

  // A view that hides the focused row leaves the focus on the last row.
  ASSERT_TRUE(box.focus("000000123.837"));
  w.AllReports1Click();
  EXPECT_EQ(box.focused(), "OLDACK.ACK");
  // The menu bar is enabled again afterwards.
  for (QAction* a : w.MainMenu1->actions()) EXPECT_TRUE(a->isEnabled());
}

TEST(InboxViews, FilterBoxFollowsShowFilteringAndTheUsersTextMovesToTheLastFileName) {
  Inbox box;
  box.open();
  TfrmPostTransmit& w = box.w();
  EXPECT_FALSE(w.isFilterBoxShown());
  EXPECT_EQ(w.ShowFiltering2->text(), "Show Filtering");

  w.ShowFiltering2->trigger();
  EXPECT_TRUE(w.ShowFiltering1->isChecked());
  EXPECT_TRUE(w.isFilterBoxShown());
  EXPECT_EQ(w.ShowFiltering2->text(), "Hide Filtering");
  EXPECT_EQ(w.lblFilter->text(), "All Reports");

  // The user's own text narrows the view; the focus goes to the last row in
  // file-name order, not in the grid's date order.
  w.FilterEdited("batch01");
  EXPECT_EQ(box.displayed(), QStringList({"BATCH01.IBR", "BATCH01.EBR", "BATCH01.DPR"}));
  EXPECT_EQ(box.focused(), "BATCH01.IBR");
  EXPECT_EQ(box.viewer(), kBatchIbrShown);

  w.ShowFiltering1->trigger();
  EXPECT_FALSE(w.isFilterBoxShown());
  EXPECT_EQ(w.ShowFiltering2->text(), "Show Filtering");

  // The next opening starts with the box hidden and the item unticked.
  w.ShowFiltering2->trigger();
  box.open();
  EXPECT_FALSE(w.isFilterBoxShown());
  EXPECT_FALSE(w.ShowFiltering1->isChecked());
  EXPECT_EQ(box.displayed().size(), 9);
}

TEST(InboxDisplay, MissingPdfAndArchivedFilesShowWhatTheyShould) {
  const RawAcknowledgements raw;
  Inbox box;
  QFile::remove(reports() + "BATCH01.EBR");
  // A row stored in another letter case than its file still finds it.
  box.index().qryAddFile(rowOf({"lower.txt", "TXT", 10, "2024-01-09", nullptr}));
  writeFile(reports() + "LOWER.TXT", "found without regard to case\n");
  box.open();
  box.w().AllFiles1Click();

  struct Case {
    const char* row;
    const char* shown;
  };
  const Case cases[] = {
      {"BATCH01.EBR", "File could not be found."},
      {"STATEMENT.PDF",
       "This file is an Adobe PDF. It must be viewed with Adobe Acrobat. Click on the View Menu, then Open PDF File."},
      {"lower.txt", "found without regard to case"},
      {"ACK0001.997", "ISA*00*997 ACK~\nAK1*HC*123~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ASSERT_TRUE(box.focus(c.row));
    EXPECT_EQ(box.viewer(), c.shown);
    EXPECT_EQ(box.w().windowTitle(), QString("Post Transmit... ") + c.row);
  }
  EXPECT_TRUE(messages().isEmpty());

  // The archive view reads its rows' files from Archive/.
  ReportIndex archive;
  archive.setFolder(reports() + "Archive/");
  archive.upgrade();
  addRows(archive, reports() + "Archive/", {{"OLD.TXT", "TXT", 10, "2023-01-01", "ARCHIVED REPORT\n"}});
  writeFile(reports() + "OLD.TXT", "LIVE COPY\n");
  archive.close();
  box.w().ArchiveReports1->setEnabled(false);
  box.open(reports() + "Archive/");
  EXPECT_EQ(box.displayed(), QStringList({"OLD.TXT"}));
  EXPECT_EQ(box.viewer(), "ARCHIVED REPORT");
}

TEST(InboxDisplay, ReportsReachTheirSlotByKindAndPartner) {
  ReportConverters::SlotOverride ebr("ConvertEBR", markedRed);
  ReportConverters::SlotOverride ibr("ConvertIBR", markedRed);
  ReportConverters::SlotOverride csv("ConvertCAREVUCSV", markedRed);
  struct Case {
    const char* partner;
    const char* row;
    bool converted;
  };
  const Case cases[] = {
      {"AVAILITY", "BATCH01.IBR", true}, {"CLAIMMD", "BATCH01.IBR", true}, {"NAVICURE", "BATCH01.IBR", false},
      {"AVAILITY", "BATCH01.EBR", true}, {"CLAIMMD", "BATCH01.EBR", false},
      {"CAREVU", "CAREVU.CSV", true},    {"CAREVU", "QUOTED.CSV", true},   {"CAREVU", "OTHER.CSV", false},
      {"AVAILITY", "CAREVU.CSV", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.partner) + " " + c.row);
    QDir(TestEnv::tempRoot() + "/root/Sablecrest/" + c.partner + "_SUB01").removeRecursively();
    Inbox box(c.partner);
    addRows(box.index(), reports(),
            {{"CAREVU.CSV", "CSV", 10, "2024-02-01", "OrigCHClaimID,PayerID\nX1,P1\n"},
             {"QUOTED.CSV", "CSV", 10, "2024-02-02", "\"OrigCHClaimID\",\"PayerID\"\n"},
             {"OTHER.CSV", "CSV", 10, "2024-02-03", "PayerID,OrigCHClaimID\n"}});
    box.open();
    box.w().AllFiles1Click();
    ASSERT_TRUE(box.focus(c.row));
    const QString raw = QString::fromLatin1(readFile(reports() + c.row)).trimmed();
    if (c.converted) {
      EXPECT_TRUE(box.viewer().startsWith("CONVERTED BY ")) << box.viewer().toStdString();
      EXPECT_TRUE(box.viewer().endsWith(raw));
      EXPECT_EQ(box.w().ViewerColour(), ReportColour::Red);
      EXPECT_EQ(box.w().reFile->palette().color(QPalette::Text), QColor(Qt::red));
    } else {
      EXPECT_EQ(box.viewer(), raw);
      EXPECT_EQ(box.w().ViewerColour(), ReportColour::Unchanged);
    }
    // The next report starts again in the window-text colour.
    ASSERT_TRUE(box.focus("OLDACK.ACK"));
    EXPECT_EQ(box.w().ViewerColour(), ReportColour::Unchanged);
    EXPECT_NE(box.w().reFile->palette().color(QPalette::Text), QColor(Qt::red));
  }
}

TEST(InboxDisplay, AFailingSlotNamesTheFileAndTheViewerKeepsWhatItHolds) {
  Inbox box;
  box.open();
  box.w().AllFiles1Click();
  {
    ReportConverters::SlotOverride broken("Convert997", failsHalfway);
    ASSERT_TRUE(box.focus("ACK0001.997"));
    EXPECT_EQ(box.viewer(), "REPORT SO FAR");
  }
  {
    ReportConverters::SlotOverride broken("Convert999", failsAtOnce);
    ASSERT_TRUE(box.focus("ACK0002.999"));
    EXPECT_EQ(box.viewer(), "ISA*00*999 ACK~\nAK1*HC*124~");
  }
  const QStringList shown = messages();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0], "MESSAGE [OK] An Error Occured in viewing the file " + reports() + "ACK0001.997 => OK");
  EXPECT_EQ(shown[1], "MESSAGE [OK] An Error Occured in viewing the file " + reports() + "ACK0002.999 => OK");
  EXPECT_EQ(box.w().windowTitle(), "Post Transmit... ACK0002.999");
}

TEST(InboxDisplay, ANamedSlotRunsOnTheViewerAsTheDisplayRunsIt) {
  Inbox box("NAVICURE");
  box.open();
  box.w().AllFiles1Click();
  ASSERT_TRUE(box.focus("BATCH01.IBR"));  // shown raw for this partner
  ReportConverters::SlotOverride ibr("ConvertIBR", markedRed);
  EXPECT_TRUE(box.w().RunConverter("ConvertIBR"));
  EXPECT_EQ(box.w().ViewerLines(), QStringList({"CONVERTED BY IBR", QString(kBatchIbr).trimmed()}));
  EXPECT_EQ(box.w().ViewerColour(), ReportColour::Red);
  EXPECT_FALSE(box.w().RunConverter("ConvertNothing"));
  ReportConverters::SlotOverride broken("ConvertIBR", failsAtOnce);
  EXPECT_FALSE(box.w().RunConverter("ConvertIBR"));
  EXPECT_EQ(box.w().ViewerLines().first(), "CONVERTED BY IBR");
  EXPECT_EQ(messages(), QStringList({"MESSAGE [OK] An Error Occured in viewing the file " + reports() +
                                     "BATCH01.IBR => OK"}));
}

TEST(InboxOpening, WithoutSubmitterNothingOpens) {
  Inbox box;
  receiverSettings().SubmitterID.clear();
  box.w().ViewReports(reports(), QString());
  EXPECT_EQ(messages(), QStringList({"MESSAGE [OK] Submitter ID was not properly identified. => OK"}));
  EXPECT_FALSE(TestDialogs::dialogLog().contains("SHOW"));
  EXPECT_EQ(box.w().DisplayedRowCount(), 0);
}

TEST(InboxOpening, TheArchiveViewTakesNewFilesIntoTheLiveIndexOnly) {
  Inbox box;
  place("ACK0001.997", work(), "NEW0001.997");
  box.w().ArchiveReports1->setEnabled(false);
  box.w().ViewReports(reports() + "Archive/", QString());

  EXPECT_TRUE(TestDialogs::dialogLog().contains("LOG SHOW Post Transmit"));
  EXPECT_EQ(box.displayed(), QStringList());  // the archive holds nothing
  EXPECT_TRUE(QFileInfo::exists(reports() + "NEW0001.997"));
  EXPECT_FALSE(QFileInfo::exists(reports() + "Archive/NEW0001.997"));
  EXPECT_NE(findRow(box.rows(), "NEW0001.997"), nullptr);
  EXPECT_FALSE(box.w().isTableOpen());  // closed with the window

  // The live view lists it, last in date order, focused and shown.
  box.index().db().exec(R"(UPDATE "ediFiles" SET "Date" = '2024-03-01' WHERE "FileName" = :f)",
                        {{"f", "NEW0001.997"}});
  box.w().ArchiveReports1->setEnabled(true);
  box.w().ViewReports(reports(), QString());
  EXPECT_EQ(box.displayed().last(), "NEW0001.997");
  EXPECT_EQ(box.focused(), "NEW0001.997");
  EXPECT_TRUE(box.viewer().startsWith("\n\t\t\t997 Functional Acknowledgment\n")) << box.viewer().toStdString();
  EXPECT_EQ(box.w().windowTitle(), "Post Transmit... NEW0001.997");
}

TEST(InboxSettings, OnlyCloseWritesTheFontAndTheAutoPrintMark) {
  Inbox box;
  const QString ini = receiverSettings().InboxSettingsFile;
  box.w().PrepareAfterSettings();  // a first start: nothing stored, the defaults
  EXPECT_FALSE(box.w().cbAutoPrint->isChecked());
  EXPECT_EQ(box.w().reFile->font().family(), "Courier New");
  EXPECT_EQ(box.w().reFile->font().pointSize(), 10);

  box.open();
  script({"Arial,14"});
  box.w().Font1Click();
  box.w().cbAutoPrint->setChecked(true);
  EXPECT_EQ(box.w().reFile->font().family(), "Arial");
  EXPECT_EQ(win().frmOutput->mmoOutput->font().family(), "Arial");

  // Closed another way: nothing written, the choice stays for this run.
  box.w().close();
  box.w().ViewReports(reports(), QString());
  EXPECT_FALSE(QFileInfo::exists(ini));
  EXPECT_EQ(box.w().reFile->font().family(), "Arial");

  box.open();
  box.w().tbCloseClick();
  IniFile stored(ini);
  EXPECT_EQ(stored.readString("frmPostTransmit", "reFile.Font.Name", ""), "Arial");
  EXPECT_EQ(stored.readInteger("frmPostTransmit", "reFile.Font.Size", 0), 14);
  EXPECT_TRUE(stored.readBool("frmPostTransmit", "cbAutoPrint.Checked", false));
  EXPECT_FALSE(box.w().isTableOpen());

  // The next start loads them.
  destroyAllWindows();
  createAllWindows();
  win().frmPostTransmit->PrepareAfterSettings();
  EXPECT_EQ(win().frmPostTransmit->reFile->font().family(), "Arial");
  EXPECT_EQ(win().frmPostTransmit->reFile->font().pointSize(), 14);
  EXPECT_TRUE(win().frmPostTransmit->cbAutoPrint->isChecked());
  EXPECT_EQ(win().frmPostTransmit->FontDialog1.family(), "Arial");
}

TEST(InboxSettings, AMovedAndResizedColumnComesBackUntilResetGrid) {
  Inbox box;
  box.open();
  QHeaderView* header = box.w().cxGrid1DBTableView1->horizontalHeader();
  const int defaultWidth = header->sectionSize(ReportsModel::ColFileName);
  box.w().show();
  header->moveSection(header->visualIndex(ReportsModel::ColFileName), 0);
  header->resizeSection(ReportsModel::ColFileName, defaultWidth + 77);
  box.w().close();
  EXPECT_FALSE(RegistryStore::readBinary(TfrmPostTransmit::kGridKey, TfrmPostTransmit::kGridValue).isEmpty());

  ReportsModel::Column column = ReportsModel::ColFileName;
  box.w().ResetGrid1Click();  // the layout in the window is the default again...
  EXPECT_EQ(header->visualIndex(column), int(column));
  box.w().ViewReports(reports(), QString());  // ...until the next opening restores the stored one
  EXPECT_EQ(header->visualIndex(column), 0);
  EXPECT_EQ(header->sectionSize(column), defaultWidth + 77);

  box.w().ResetGrid1Click();
  EXPECT_EQ(header->visualIndex(column), int(column));
  EXPECT_EQ(header->sectionSize(column), defaultWidth);
  EXPECT_EQ(header->sortIndicatorSection(), int(ReportsModel::ColDate));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST(InboxWindow, VersionItemAndDisableButts) {
  Inbox box;
  box.w().PrepareAfterSettings();
  EXPECT_TRUE(box.w().EDIVersion1->text().startsWith("EDI Version: "));
  box.w().DisableButts(false);
  for (QAction* a : box.w().MainMenu1->actions()) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  box.w().DisableButts(true);
  for (QAction* a : box.w().MainMenu1->actions()) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  EXPECT_FALSE(box.w().AddFiletoClaimTracker1->isEnabled());

  // The tool bar's hints are its captions.
  for (QAction* a : {box.w().tbPrint, box.w().ToolButton2, box.w().tbAddReports, box.w().tbClose})
    EXPECT_EQ(a->toolTip(), a->text());
}
