/*
 * Builds an X12 837 claim file from the practice database and fills the work tables with the
 * groups and claims it holds. BuildAnsiFile opens both databases, prepares the selection and calls
 * Write837, which writes the envelope and one transaction set for each receiver with billing
 * groups. Groups, claims and service lines are read side by side in one common order, so a row
 * that does not fit the current group or claim waits for a later one. Ctx carries the current rows
 * to the loop builders, and pending_ collects segments until drain writes them out. AddError lets
 * the walk go on but keeps the file from being saved.
 */
#include "claims/Claim837Builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSaveFile>
#include <QSet>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

#include "claims/ClaimElementRules.h"
#include "claims/Tfrm837.h"
#include "claims/TfrmReports.h"
#include "claims/x12/ANSI5010Segments.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "shell/PrimaryPayments.h"
#include "shell/ReceiverSettings.h"
#include "shell/TfrmOutput.h"
#include "shell/TfrmProgress.h"
#include "shell/Vorland.h"
#include "shell/WindowRegistry.h"

using namespace ANSI5010Segments;

namespace {

// Pending segments go to the file in blocks of this size.
constexpr qsizetype kFileBlock = 64 * 1024;
// The progress window repaints this often during a long walk.
constexpr qint64 kRepaintMs = 50;

// typeid on a reference gives the class actually thrown, not std::exception. If the name cannot be
// demangled, the raw one is used.
QString exceptionClassName(const std::exception& e) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  const QString out = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(e).name());
  // __cxa_demangle allocates the name with malloc, so it is released with free, which also accepts
  // the null of a failed call.
  std::free(name);
  return out;
}

QString exceptionMessage(const std::exception& e) {
  // These two classes have a message() of their own; for others only the bytes of what() are
  // available, read in the local encoding.
  if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
  if (const auto* f = dynamic_cast<const ClaimFilterError*>(&e)) return f->message();
  return QString::fromLocal8Bit(e.what());
}

QString yesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

// This window and the output window may be missing, so callers test the pointer before each use.
TfrmProgress* progress() { return win().frmProgress; }
TfrmOutput* output() { return win().frmOutput; }

// File names in a folder, upper-cased: a report the inbox filed under its
// upper-cased name is found whatever case the build would give it.
QSet<QString> upperNamesIn(const QString& folder) {
  QSet<QString> names;
  // An empty path would make QDir list the current directory, and unrelated files would then count
  // as used names.
  if (folder.isEmpty()) return names;
  const QDir dir(folder);
  if (!dir.exists()) return names;
  // Hidden and system files are included because they occupy a name just as well.
  for (const QString& n : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) names.insert(n.toUpper());
  return names;
}

}  // namespace

// The statements of one build, prepared once and run per receiver, billing
// group, claim and line.
struct Claim837Builder::Selection {
  ClaimSelection::Statement receivers, groups, claims, badInsured, lines;
  // These queries run on the practice connection and must be destroyed before it is closed;
  // BuildAnsiFile's cleanup keeps that order.
  std::unique_ptr<RowQuery> groupQuery, claimQuery, badInsuredQuery, lineQuery, payerQuery;
  // The per-claim walks of the form, each read per receiver in the claims' order.
  struct Walk {
    ClaimSelection::Statement statement;
    std::unique_ptr<RowQuery> query;
    bool ready = false;  // the walk holds a row not yet used
  };
  // Held through shared_ptr because QHash needs copyable values, and a Walk owning a unique_ptr
  // cannot be copied.
  QHash<QString, std::shared_ptr<Walk>> walks;
  // Functions that look a claim's row up directly. TakeClaimWalkRow asks here before it looks at
  // the walks.
  QHash<QString, ClaimRowsOf> claimRows;
  QElapsedTimer repaint;
};

// applicationFilePath() needs an application object; without one, prog stays empty.
Claim837Builder::Claim837Builder(ClaimForm form, QObject* parent) : QObject(parent), form_(form) {
  if (QCoreApplication::instance())
    prog = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper();
}

// Defined here, where Selection is complete, because the unique_ptr holding it needs the full type
// to delete it.
Claim837Builder::~Claim837Builder() = default;

// ---------------------------------------------------------------------------
// Names and numbers

qint64 Claim837Builder::InterchangeControlNumber(ClaimForm form, const QDateTime& now) {
  // The two kinds of file never share a number.
  const qint64 base = form == ClaimForm::Institutional ? 700000000LL : 600000000LL;
  const QTime t = now.time();
  // Day of the year times 100000 plus the second of the day, which stays below 86400 and so cannot
  // spill into the day. On 1 February (day 32) at 10:00:00 a professional file gets 600000000 +
  // 3200000 + 36000 = 603236000. The result always has nine digits.
  return base + qint64(now.date().dayOfYear()) * 100000 + t.msecsSinceStartOfDay() / 1000;
}

QString Claim837Builder::BhtReference(const QDateTime& now) {
  const QTime t = now.time();
  // The same idea with a wider day part, followed by three digits of milliseconds: day 32 at
  // 10:00:00.045 gives "32036000045".
  const qint64 value = qint64(now.date().dayOfYear()) * 1000000 + t.msecsSinceStartOfDay() / 1000;
  return QString::number(value) + QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
}

// Drops control characters and those that Windows forbids in file names: "AB/C: 1" becomes "ABC
// 1". The result can be empty.
QString Claim837Builder::PlainFileNamePart(const QString& text) {
  QString out;
  for (QChar c : text) {
    if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) continue;
    out += c;
  }
  return out.trimmed();
}

// A second build in the same second would get the number and the name of the
// first one; it takes the next number (and, for names by time, the next
// second) whose file is in none of the folders a sent file passes through.
QString Claim837Builder::chooseFileName(const QDateTime& now, qint64& controlNumber) const {
  const ReceiverSettings& rs = receiverSettings();
  // The names are collected once up front, so trying many candidates does not read the folders
  // again.
  QSet<QString> used = upperNamesIn(rs.WorkingDirectory);
  if (!rs.EDIReportsDirectory.isEmpty()) {
    used.unite(upperNamesIn(rs.EDIReportsDirectory));
    // The subfolder's name is simply joined on, so the directory setting has to end with a slash.
    used.unite(upperNamesIn(rs.EDIReportsDirectory + QStringLiteral("Archive/")));
  }
  const qint64 first = InterchangeControlNumber(form_, now);
  for (qint64 step = 0; step < 100000; ++step) {
    // Number and time move on together: if the name for 603236000 is taken, the next try uses
    // 603236001 and a time one second later.
    const QString name = claimFileName(partnerCode_, first + step, now.addSecs(step),
                                       Ctx.ActiveReceiver.text("FileName"), Ctx.ActiveReceiver.text("Extra 2"));
    if (!used.contains(name.toUpper())) {
      // Handed out together with the name, so the control numbers inside the file match the number
      // its name was made from. It is left unchanged when no name is found.
      controlNumber = first + step;
      return name;
    }
  }
  throw DbError(QStringLiteral("No unused claim file name was found in %1.").arg(rs.WorkingDirectory));
}

// ---------------------------------------------------------------------------
// Services of the loop builders

void Claim837Builder::AddError(const QString& message) {
  // The newline at the end of each message matters: AddErrorOnce and the log output both split the
  // text by it.
  ErrorText += message + u'\n';
  // Does not stop the build. The walk goes on, so one run can collect several errors, and Write837
  // discards the file at its end.
  ErrorFound = true;
}

QDate Claim837Builder::BuildDay() {
  // Read on first use and kept in Ctx, so a build that passes midnight keeps one day. The next
  // build starts with a fresh Ctx and reads the clock again.
  if (!Ctx.Today.isValid()) Ctx.Today = Clock::today();
  return Ctx.Today;
}

void Claim837Builder::AddErrorOnce(const QString& message) {
  // Both sides are wrapped in newlines so only a whole message matches: "Claim 1" is not found in
  // "Claim 12". The newline in front of ErrorText lets the first message match too.
  if (QString(QLatin1Char('\n') + ErrorText).contains(QString(QLatin1Char('\n') + message + QLatin1Char('\n')))) return;
  AddError(message);
}

void Claim837Builder::WriteDiagnosticLine(const QString& text) {
  if (Ctx.Diagnostic) X12.write(text + QStringLiteral("\r\n"));
}

// Usable only during a build, because BuildAnsiFile opens the connection and drops it on the way
// out.
Database& Claim837Builder::PracticeDb() {
  if (!connDatapath_) throw DbError(QStringLiteral("The practice database is not open."));
  return *connDatapath_;
}

// Tied to the running build in the same way as PracticeDb().
WorkTables& Claim837Builder::Work() {
  if (!work_) throw DbError(QStringLiteral("The claim work tables are not open."));
  return *work_;
}

void Claim837Builder::RecordDiagnosisCodes(qint64 claimNumber, const QString& text) {
  // The claim's work row, while it waits for them, takes them as it is written.
  if (pendingClaim_ && pendingClaim_->ClaimNumber == claimNumber) pendingClaim_->DiagnosisCodes = text;
  else Work().UpdateClaim(claimNumber, {{QStringLiteral("DiagnosisCodes"), text}});
}

// Keeps one query per name and makes a new one when the same name comes with different SQL. That
// destroys the old query, so a reference returned earlier for the name must not be used any more.
RowQuery& Claim837Builder::Query(const QString& name, const QString& sql) {
  auto it = queries_.find(name);
  if (it == queries_.end() || it.value()->sql() != sql)
    it = queries_.insert(name, std::make_shared<RowQuery>(PracticeDb(), sql));
  return *it.value();
}

Tfrm837& Claim837Builder::Options() const {
  if (!win().frm837) throw DbError(QStringLiteral("The claim options window is not available."));
  return *win().frm837;
}

// Chart and claim number joined by a hyphen, such as "ABC00-120".
QString Claim837Builder::ClaimId() const {
  return Ctx.Claim.text("Chart Number") + u'-' + QString::number(Ctx.Claim.integer("Claim Number"));
}

QString Claim837Builder::medicareBundleCode() const { return Options().EDTCAREHCPC->text().trimmed(); }

void Claim837Builder::RegisterClaimWalk(const QString& name, const ClaimSelection::StatusRule& rule,
                                        const ClaimFilters& filters, const QString& perClaimSql,
                                        bool onlyChargedClaims) {
  auto walk = std::make_shared<Selection::Walk>();
  // The walk's name is one of the builders' own, never outside input.
  const QString table = QStringLiteral("BuildWalk") + name;
  // Call this once BuildAnsiFile has made selection_ and before the first transaction set, since
  // writeTransactionSet opens the registered walks for each receiver.
  ClaimSelection::CreateClaimWalkTable(PracticeDb(), table, perClaimSql, onlyChargedClaims);
  walk->statement = ClaimSelection::ClaimWalkSql(rule, filters, table);
  walk->query = std::make_unique<RowQuery>(PracticeDb(), walk->statement.sql);
  selection_->walks.insert(name, std::move(walk));
}

void Claim837Builder::RegisterClaimRows(const QString& name, ClaimRowsOf rows) {
  // When a walk and a row function share a name, the function wins.
  selection_->claimRows.insert(name, std::move(rows));
}

// Gives the claim's next row from the named source and returns false when it has none. Claims must
// be asked for in the order of the claim walk, because a walk only moves forward.
bool Claim837Builder::TakeClaimWalkRow(const QString& name, qint64 claimNumber, QueryRow& row) {
  if (!selection_) return false;
  const auto made = selection_->claimRows.constFind(name);
  if (made != selection_->claimRows.constEnd()) {
    std::optional<QueryRow> found = made.value()(claimNumber);
    // The walks are not tried after this: for a name with a row function, its answer is final.
    if (!found) return false;
    row = std::move(*found);
    return true;
  }
  const auto it = selection_->walks.constFind(name);
  if (it == selection_->walks.constEnd()) return false;
  Selection::Walk& walk = *it.value();
  // A row of another claim means this one has none left. The walk stays where it is: standing at
  // claim 12 and asked for claim 10, it returns false and still has the row when claim 12 comes.
  if (!walk.ready || walk.query->value(QStringLiteral("WalkClaim")).toLongLong() != claimNumber) return false;
  row = walk.query->row();
  // Moves on at once, so a further call for the same claim gets its next row.
  walk.ready = walk.query->next();
  return true;
}

const ClaimSelection::Statement& Claim837Builder::receiversSelection() const { return selection_->receivers; }
const ClaimSelection::Statement& Claim837Builder::groupsSelection() const { return selection_->groups; }
const ClaimSelection::Statement& Claim837Builder::claimsSelection() const { return selection_->claims; }

QString Claim837Builder::GetSBR09() const { return ClaimElementRules::GetSBR09(Ctx.Payer.text("Type"), form_); }

QString Claim837Builder::GetSBR03(const QString& payerId) const {
  return ClaimElementRules::GetSBR03(Ctx.Claim.text("GroupNumber"), payerId, Ctx.Payer.text("Plan Name"),
                                     Ctx.Claim.flag("EPSDT"), form_);
}

QString Claim837Builder::GetSBR05() const { return ClaimElementRules::GetSBR05(Ctx.Claim.text("Insurance_Type_Code")); }
QString Claim837Builder::GetCLM07() const { return ClaimElementRules::GetCLM07(Ctx.Claim.flag("AcceptAssignment")); }
QString Claim837Builder::GetCLM08() const { return ClaimElementRules::GetCLM08(Ctx.Claim.flag("AcceptAssignment")); }
QString Claim837Builder::GetCLM09() const { return ClaimElementRules::GetCLM09(Ctx.Claim.flag("pSignatureOnFile")); }

// ---------------------------------------------------------------------------
// Batch list

void Claim837Builder::mkBatchTable() {
  // Uses a connection of its own, as connVorland_ is open only while a build runs.
  auto db = WorkTables::open(receiverSettings().PracticeProductDirectory);
  WorkTables(*db).EnsureBatchIndex();
}

void Claim837Builder::addBatchIndex(const QString& fileName, const QString& batchId, const QDate& batchDate,
                                    const QString& batchType) {
  auto db = WorkTables::open(receiverSettings().PracticeProductDirectory);
  WorkTables work(*db);
  work.EnsureBatchIndex();
  work.AddBatchIndex(fileName, batchId, batchDate, batchType);
}

// ---------------------------------------------------------------------------
// The build

bool Claim837Builder::BuildAnsiFile(const QStringList& filters, const QString& partner, const QString& claimSequence,
                                    bool ignoreClaimStatus, bool diagnostic, QString& fileName) {
  // Cleared first, so a filter that is rejected with an exception does not leave an old file name
  // with the caller.
  fileName.clear();
  // Filters are checked before anything is touched.
  const ClaimFilters typed = ClaimFilters::FromTexts(filters);
  // Set before the other overload runs, which falls back to the receiver settings only when this
  // is empty.
  partnerCode_ = partnerOf(partner);
  // Clears the partner on return and on exceptions alike, so a partner given for this build does
  // not carry over to the next.
  struct KeepPartner {
    Claim837Builder& b;
    ~KeepPartner() { b.partnerCode_.clear(); }
  } keep{*this};
  return BuildAnsiFile(typed, ClaimSequenceFromText(claimSequence), ignoreClaimStatus, diagnostic, fileName);
}

bool Claim837Builder::BuildAnsiFile(const ClaimFilters& filters, ClaimSequence sequence, bool ignoreClaimStatus,
                                    bool diagnostic, QString& fileName) {
  fileName.clear();
  ReceiverSettings& rs = receiverSettings();
  Tfrm837& options = Options();
  if (partnerCode_.isEmpty()) partnerCode_ = rs.PartnerCode;

  // Everything the build opens is released when it ends, so the dialog, the
  // verification report and the next build find the work tables free.
  struct Release {
    // Declared before anything is opened, so it also cleans up when opening or preparing fails.
    // Queries and work tables go first, then the connections they use.
    Claim837Builder& b;
    ~Release() {
      b.payments_.reset();
      b.selection_.reset();
      b.queries_.clear();
      b.work_.reset();
      b.connVorland_.reset();
      b.connDatapath_.reset();
      // The writer holds a pointer to pending_, so it is detached when the build ends.
      b.X12.detach();
      b.pending_.clear();
      b.diagnosticCopy_.clear();
      if (progress()) progress()->close();
    }
  } release{*this};
  // The same order as in the cleanup: queries are dropped before the connections that are about to
  // be replaced.
  payments_.reset();
  selection_.reset();
  queries_.clear();
  work_.reset();
  connVorland_.reset();
  connDatapath_.reset();
  connDatapath_ = Database::openPractice(rs.DataPath);
  // The walks read the claim tables through several times over: a page cache
  // that holds a practice's claims saves reading their pages again.
  connDatapath_->scalar(QStringLiteral("PRAGMA cache_size = -16384"));
  connVorland_ = WorkTables::open(rs.PracticeProductDirectory);
  work_ = std::make_unique<WorkTables>(*connVorland_);
  work_->Recreate();

  // The claim query matches facilities by equality, so a null facility would
  // never find its billing group.
  connDatapath_->exec(QStringLiteral("UPDATE \"MWCLA\" SET \"Facility\" = '' WHERE \"Facility\" IS NULL"), {}, "MWCLA");

  // A new context drops the rows, the day and the set number of an earlier build.
  Ctx = Build837Context();
  Ctx.Diagnostic = diagnostic;
  Ctx.Sequence = sequence;
  Ctx.ClaimType = ClaimSequenceText(sequence);
  // Emptied here and not in Write837, which only adds to it.
  ErrorText.clear();
  ErrorFound = false;
  ErrorsFound = false;
  ICDVersionMissing = false;

  // Needed already here, because "Extra 3" decides which receivers are selected. Write837 reads
  // the row again for itself.
  Ctx.ActiveReceiver = RowQuery(*connDatapath_, QStringLiteral("SELECT * FROM \"MWECR\" WHERE \"Code\" = :code"))
                           .first({{"code", rs.ReceiverCode}});

  selection_ = std::make_unique<Selection>();
  Selection& sel = *selection_;
  const bool activeOnly = ClaimSelection::ActiveReceiverOnly(partnerCode_, Ctx.ActiveReceiver.text("Extra 3"));
  sel.receivers = receiversStatement(activeOnly, rs.ReceiverCode);
  // With the option off, prog2 equals prog, so the receiver check compares with one program name
  // only.
  prog2 = options.cbInclude4010Claims->isChecked() ? QString::fromLatin1(ClaimSelection::OlderProgramFile) : prog;

  const ClaimSelection::StatusRule rule = statusRule(filters, sequence, ignoreClaimStatus);
  sel.groups = ClaimSelection::BillingGroupsSql(rule, filters);
  sel.claims = ClaimSelection::ClaimsSql(rule, filters);
  sel.badInsured = ClaimSelection::BadInsuredSql(sequence);
  // Lines and claims are selected with the same rule and filters; the walk relies on the two
  // agreeing.
  sel.lines = serviceLinesStatement(rule, filters);
  ClaimSelection::CreateClaimChargesTable(*connDatapath_, rule, filters);
  sel.groupQuery = std::make_unique<RowQuery>(*connDatapath_, sel.groups.sql);
  sel.claimQuery = std::make_unique<RowQuery>(*connDatapath_, sel.claims.sql);
  sel.badInsuredQuery = std::make_unique<RowQuery>(*connDatapath_, sel.badInsured.sql);
  sel.lineQuery = std::make_unique<RowQuery>(*connDatapath_, sel.lines.sql);
  sel.payerQuery = std::make_unique<RowQuery>(*connDatapath_, QStringLiteral("SELECT * FROM \"MWINS\" WHERE \"Code\" = :cod"));
  prepareSelection(rule, filters);

  // rs is a reference to the shared settings, so this default remains there after the build.
  if (rs.ApplicationSenderCode.isEmpty()) rs.ApplicationSenderCode = QStringLiteral("V00021");

  if (TfrmProgress* p = progress()) {
    p->Label1->setText(progressText(sequence));
    p->show();
  }
  if (TfrmOutput* o = output()) o->Clear();

  fileName = Write837(diagnostic, Ctx.ClaimType);

  if (progress()) progress()->close();
  if (ErrorFound) {
    // Write837 returns an empty name when it fails, and a file path relative to nothing must not
    // be removed.
    if (!fileName.isEmpty()) QFile::remove(fileName);
    fileName.clear();
    if (TfrmOutput* o = output()) {
      QStringList lines = ErrorText.split(u'\n');
      // The last message ends with a newline, so the split leaves an empty entry that would show
      // as a blank line.
      if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
      // A diagnostic build has put the file's text in the log by now; the errors are placed above
      // it.
      const QString rest = o->Text();
      o->SetText(rest.isEmpty() ? lines.join(u'\n') : lines.join(u'\n') + u'\n' + rest);
    }
    ErrorsFound = true;
    return false;
  }
  return true;
}

void Claim837Builder::echo(const QString& line) {
  if (TfrmOutput* o = output()) o->AddLine(line);
}

// Unless forced, waits until a full block has collected. It is called after each claim, so a block
// can be larger than kFileBlock by part of a claim.
void Claim837Builder::drain(bool force) {
  if (pending_.isEmpty() || (!force && pending_.size() < kFileBlock)) return;
  // The log shows the whole file, but pending_ is emptied with each block, so a diagnostic build
  // keeps its own copy.
  if (Ctx.Diagnostic) diagnosticCopy_.append(pending_);
  // A short write counts as failure, because the file would otherwise lack segments without
  // notice.
  if (file_ && file_->write(pending_) != pending_.size())
    throw X12OutputError("Could not write to " + Ctx.FileName.toStdString() + ": " + file_->errorString().toStdString());
  pending_.clear();
}

QString Claim837Builder::Write837(bool diagnostic, const QString& claimSequence) {
  // Write837 opens nothing itself; it depends on the connections and selection made by
  // BuildAnsiFile.
  if (!selection_ || !connDatapath_ || !work_)
    throw DbError(QStringLiteral("The claim selection has not been built."));
  ReceiverSettings& rs = receiverSettings();
  if (partnerCode_.isEmpty()) partnerCode_ = rs.PartnerCode;
  Ctx.Diagnostic = diagnostic;
  Ctx.Sequence = ClaimSequenceFromText(claimSequence);
  Ctx.ClaimType = ClaimSequenceText(Ctx.Sequence);
  // Cleared for this file; from here on a single AddError is enough to keep it from being saved.
  ErrorFound = false;
  claimsInFile_ = 0;

  // Handled apart from the main walk, since no file and no transaction exist yet and there is
  // nothing to undo.
  try {
    Ctx.Practice = RowQuery(*connDatapath_, QStringLiteral("SELECT * FROM \"MWPRA\" LIMIT 1")).first();
    Ctx.ActiveReceiver = RowQuery(*connDatapath_, QStringLiteral("SELECT * FROM \"MWECR\" WHERE \"Code\" = :code"))
                             .first({{"code", rs.ReceiverCode}});
    // One reading of the clock serves both the control number and the file name, so they agree.
    const QDateTime now = Clock::now();
    const QString name = chooseFileName(now, Ctx.ControlNumber);
    Ctx.ControlNumberText = QString::number(Ctx.ControlNumber);
    Ctx.FileName = QDir(rs.WorkingDirectory).filePath(name);
  } catch (const std::exception& e) {
    ErrorText += QStringLiteral("\n\r") + exceptionClassName(e) + u' ' + exceptionMessage(e) + u'\n';
    ErrorFound = true;
    return QString();
  }

  // The file appears under its name only when it was written to its end
  // without errors; until then it is a temporary file beside it.
  file_ = std::make_unique<QSaveFile>(Ctx.FileName);
  // If no temporary file can be made in the folder, opening fails instead of writing straight into
  // the final file.
  file_->setDirectWriteFallback(false);
  pending_.clear();
  diagnosticCopy_.clear();
  // From here on the segments written through X12 collect in pending_.
  X12.attach(&pending_);
  X12.DiagnosticMode = diagnostic;
  X12.SegmentCount = 0;
  // Lets endWorkTransaction be called again from the exception handler without ending the
  // transaction twice.
  bool inWorkTransaction = false;

  const auto showFileInLog = [&] {
    // The copy holds the blocks already drained and pending_ the rest, so together they give the
    // full text.
    if (diagnostic)
      if (TfrmOutput* o = output()) o->SetText(QString::fromLatin1(diagnosticCopy_ + pending_));
  };
  const auto endWorkTransaction = [&] {
    if (!inWorkTransaction) return;
    inWorkTransaction = false;
    // What was written stays in the work tables, as rows posted one by one would.
    try {
      // Pairs with SuspendAppendKeys and must come before the commit, so both belong to the same
      // transaction.
      work_->RestoreAppendKeys();
      work_->db().commit();
    } catch (...) {
      // The exception handler below also calls this, so nothing may escape from here; a failed
      // commit is rolled back as far as possible.
      try {
        work_->db().rollback();
      } catch (...) {
      }
    }
  };

  try {
    if (!file_->open(QIODevice::WriteOnly))
      throw X12OutputError("Could not create " + Ctx.FileName.toStdString() + ": " + file_->errorString().toStdString());
    // One transaction covers all work rows of the build, instead of one for each row.
    work_->db().begin();
    inWorkTransaction = true;
    work_->SuspendAppendKeys();
    beforeWalk();

    Tfrm837& options = Options();
    // The envelope below takes its qualifiers from these two boxes, so the values this partner
    // needs are set there first. The dialog then shows what was sent.
    if (partnerCode_ == QLatin1String("AVAILITY")) {
      if (options.cmbIRQualifier->currentText() != QLatin1String("01")) options.cmbIRQualifier->setCurrentText("01");
      if (options.cmbISQualifier->currentText() != QLatin1String("ZZ")) options.cmbISQualifier->setCurrentText("ZZ");
    }
    // The modes counted as production here are the ones BillingStatus::isProduction accepts. The
    // two lists have to be changed together, or test files would be marked as billed or live ones
    // left unmarked.
    const QString usage =
        QStringLiteral(";Active;Production;").contains(u';' + Ctx.ActiveReceiver.text("Transmission Mode") + u';')
            ? QStringLiteral("P")
            : QStringLiteral("T");

    // Read completely before the walk, so the gauge knows its maximum.
    QList<QueryRow> receivers;
    for (const QueryRow& r : RowQuery(*connDatapath_, selection_->receivers.sql).all(selection_->receivers.params))
      if (ClaimSelection::IsThisProgram(r.text("Program File"), prog, prog2)) receivers << r;
    if (TfrmProgress* p = progress()) {
      p->gTotal->setMaximum(int(receivers.size()));
      p->gTotal->setValue(0);
      p->gCurrent->setValue(0);
    }

    if (IncludeQueries) echoSelection();

    ISAFields isa;
    fillAuthorization(isa);
    isa.senderQualifier = options.cmbISQualifier->currentText();
    isa.senderId = Ctx.ActiveReceiver.text("Interchange_SenderID");
    isa.receiverQualifier = options.cmbIRQualifier->currentText();
    isa.receiverId = Ctx.ActiveReceiver.text("Interchange_ReceiverID");
    isa.repetitionSeparator = X12Writer::RepetitionSeparatorFor(partnerCode_);
    // The same number goes into ISA, GS, GE and IEA, since X12 requires header and trailer to
    // agree.
    isa.controlNumber = Ctx.ControlNumber;
    isa.acknowledgment = QStringLiteral("1");
    isa.usage = usage;
    X12.write(WriteISA(X12, isa));
    X12.write(WriteGS(X12, QStringLiteral("HC"),
                      partnerCode_ == QLatin1String("AVAILITY") ? rs.ApplicationSenderCode
                                                               : Ctx.ActiveReceiver.text("Application_Sender_Code"),
                      Ctx.ActiveReceiver.text("Application_Receiver_Code"), Ctx.ControlNumber, version()));
    // Checked after the header is written: the error does not interrupt the walk, so problems in
    // the claims are reported in the same run.
    if (Ctx.ActiveReceiver.text("Interchange_SenderID").isEmpty())
      AddError(QStringLiteral("EDI Receiver is not setup properly. Review the Interchange Sender ID field."));
    if (Ctx.ActiveReceiver.text("Interchange_ReceiverID").isEmpty())
      AddError(QStringLiteral("EDI Receiver is not setup properly. Review the Interchange Receiver ID field."));

    selection_->repaint.start();
    for (const QueryRow& receiver : receivers) {
      Ctx.Receiver = receiver;
      RowQuery& groups = *selection_->groupQuery;
      QVariantMap params = selection_->groups.params;
      params.insert(QStringLiteral("rec"), receiver.text("Code"));
      groups.open(params);
      // A receiver without billing groups gets no transaction set. The query already stands on its
      // first group when it is passed on.
      if (groups.next()) writeTransactionSet(groups);
      groups.close();
      if (TfrmProgress* p = progress()) p->gTotal->setValue(p->gTotal->value() + 1);
    }

    // The set number is raised once per transaction set, so here it is the count that GE has to
    // state.
    X12.write(WriteGE(X12, Ctx.TransactionSetNumber, Ctx.ControlNumber));
    X12.write(WriteIEA(X12, 1, Ctx.ControlNumber));
    // Forced, because the last block is usually smaller than kFileBlock and would be missing from
    // the file.
    drain(true);

    if (win().frmReports)
      if (QObject* label = win().frmReports->findChild<QObject*>(QStringLiteral("QRLabel1")))
        label->setProperty("text", QString(QStringLiteral("File Name:  ") + QFileInfo(Ctx.FileName).fileName()));

    // A file with an envelope but no claims is treated as an error and discarded.
    if (claimsInFile_ == 0) AddError(QStringLiteral("There are no claims to be sent. "));
    work_->FillNullFacility();
    // Ends before the error check, so the work rows are kept even when the file is not.
    endWorkTransaction();

    if (ErrorFound) {
      showFileInLog();
      // Throws the temporary file away, so nothing appears under the final name.
      file_->cancelWriting();
      file_.reset();
      return QString();
    }
    // This is the moment the file gets its final name.
    if (!file_->commit())
      throw X12OutputError("Could not write " + Ctx.FileName.toStdString() + ": " + file_->errorString().toStdString());
    file_.reset();
    return Ctx.FileName;
  } catch (const std::exception& e) {
    ErrorText += QStringLiteral("\n\r") + exceptionClassName(e) + u' ' + exceptionMessage(e) + u'\n';
    ErrorFound = true;
    // Safe to reach after a normal end as well, since the flag then makes it return at once.
    endWorkTransaction();
    showFileInLog();
    if (file_) {
      file_->cancelWriting();
      file_.reset();
    }
    return QString();
  }
}

void Claim837Builder::writeTransactionSet(RowQuery& groups) {
  const QueryRow& receiver = Ctx.Receiver;
  ++Ctx.TransactionSetNumber;
  // SE states how many segments the set contains, so the count starts again before each ST.
  X12.SegmentCount = 0;
  X12.CurrentLoopLabel = QStringLiteral(" TRANSACTION SET HEADER  ");
  X12.write(WriteST(X12, QStringLiteral("837"), Ctx.TransactionSetNumber, version()));
  X12.write(WriteBHT(X12, QStringLiteral("00"), BhtReference(Clock::now()), QStringLiteral("CH"), QStringLiteral("0019")));

  X12.CurrentLoopLabel = QStringLiteral("  LOOP 1000A  ");
  // The receiver's own second ID takes precedence; otherwise the first ID of the active receiver
  // is used.
  const QString submitterId = !receiver.text("Submitter ID 2").isEmpty() ? receiver.text("Submitter ID 2")
                                                                          : Ctx.ActiveReceiver.text("Submitter ID 1");
  X12.write(WriteNM1(X12, {.entity = "41", .type = "2", .name = submitterName(), .idQualifier = "46", .id = submitterId}));
  const QString contact = Ctx.ActiveReceiver.text("Contact").isEmpty() ? QStringLiteral("ANY BODY")
                                                                        : Ctx.ActiveReceiver.text("Contact");
  // The practice program keeps the phone as "(999)999-9999".
  const QString phone = Ctx.Practice.text("Phone");
  X12.write(WritePER(X12, contact, QStringLiteral("TE"), phone, QStringLiteral("EX"),
                     Vorland::AlphaNumOnly(Vorland::GetFileVersionString(), false)));
  // "(999)999-9999" has 13 characters. Any other length, empty included, records the error.
  if (phone.size() != 13)
    AddError(QStringLiteral(
        "This practice does not have a phone number in Practice Information. It is a required element."));

  X12.CurrentLoopLabel = QStringLiteral("  LOOP 1000B  ");
  X12.write(WriteNM1(X12, {.entity = "40", .type = "2", .name = receiver.text("Name"), .idQualifier = "46",
                           .id = receiverIdentifier()}));

  // The receiver's claims, their lines and the per-claim walks come in the
  // order of its billing groups, so one pass over each follows the groups.
  RowQuery& claims = *selection_->claimQuery;
  RowQuery& lines = *selection_->lineQuery;
  QVariantMap claimParams = selection_->claims.params;
  claimParams.insert(QStringLiteral("rec"), receiver.text("Code"));
  QVariantMap lineParams = selection_->lines.params;
  lineParams.insert(QStringLiteral("rec"), receiver.text("Code"));
  claims.open(claimParams);
  // True while the walk stands on a claim not yet written. writeBillingGroup uses it up and the
  // check after the loop reads it.
  claimReady_ = claims.next();
  lines.open(lineParams);
  // No line has been handed out yet, so the first passLine() must not skip the one read below.
  lineTaken_ = false;
  lineReady_ = lines.next();
  for (const auto& walk : std::as_const(selection_->walks)) {
    QVariantMap params = walk->statement.params;
    params.insert(QStringLiteral("rec"), receiver.text("Code"));
    walk->query->open(params);
    // Each walk is placed on its first row for this receiver, ready for TakeClaimWalkRow to
    // compare.
    walk->ready = walk->query->next();
  }

  // HL numbers start at 1 again in each transaction set.
  hlCounter_ = 0;
  bool firstGroup = true;
  // The caller has already moved to the first group, so the loop body comes before next().
  do {
    echoReceiver();
    if (firstGroup) X12.CurrentLoopLabel = QStringLiteral("  LOOP 2000A  ");
    firstGroup = false;
    Ctx.BillingGroup = groups.row();
    writeBillingGroup(claims, *selection_->badInsuredQuery);
    afterBillingGroup();
  } while (groups.next());
  // Every selected claim belongs to a billing group; one left over means the
  // walk lost its place, and the file must not go out without it.
  passLine();
  // Reports the first claim left over, or, when only lines remain, the claim of the first such
  // line.
  if (claimReady_ || lineReady_)
    AddError(QStringLiteral("Claim %1 was selected but could not be placed in its billing group.")
                 .arg(claimReady_ ? claims.value(QStringLiteral("Claim Number")).toLongLong()
                                  : lines.value(QStringLiteral("Claim Number")).toLongLong()));
  claims.close();
  lines.close();
  for (const auto& walk : std::as_const(selection_->walks)) {
    // Closed here because the next receiver opens the same queries again with its own code.
    walk->query->close();
    walk->ready = false;
  }

  X12.CurrentLoopLabel = QStringLiteral(" TRANSACTION SET TRAILER  ");
  X12.write(WriteSE(X12, Ctx.TransactionSetNumber));
}

void Claim837Builder::writeBillingGroup(RowQuery& claims, RowQuery& badInsured) {
  Tfrm837& options = Options();
  const QueryRow& group = Ctx.BillingGroup;
  // Rows of the previous group's loops are not this group's.
  Ctx.ProviderRowId = 0;
  Ctx.EdiIdProvider = QueryRow();
  Ctx.EdiIdPractice = QueryRow();
  Ctx.Physician = QueryRow();

  // Kept in Ctx because each subscriber level of the group names it as its parent. Parent 0 below
  // marks the top level.
  Ctx.BillingGroupHL = ++hlCounter_;
  X12.write(WriteHL(X12, Ctx.BillingGroupHL, 0, QStringLiteral("20"), QStringLiteral("1")));
  Build2010AA(Ctx.ControlNumberText, Ctx.Diagnostic);

  const QString carrier = group.text("InsuranceCarrier");
  // Groups that follow one another with the same carrier share the payer row, so it is read again
  // only when the carrier changes.
  if (!Ctx.Payer.exists() || Ctx.Payer.text("Code") != carrier) {
    Ctx.Payer = selection_->payerQuery->first({{"cod", carrier}});
  }
  // A secondary claim uses the payer's separate ID when one is entered and otherwise the primary
  // one.
  Ctx.PayerId = Ctx.Sequence == ClaimSequence::Secondary && !Ctx.Payer.text("SecondaryClaimsPayerID").isEmpty()
                    ? Ctx.Payer.text("SecondaryClaimsPayerID")
                    : Ctx.Payer.text("PrimaryClaimsPayerID");
  // The pay-to address is left out for payers listed as exceptions in the options.
  if (options.cbPayToProvider->isChecked() && !InCodeList(Ctx.PayerId, options.edt2010ABex->text())) Build2010AB();

  echoBillingGroup();

  claimsInGroup_ = 0;
  // The number of claims is known only once they are read; the gauge shows
  // that work goes on.
  if (TfrmProgress* p = progress()) {
    // A range of 0 to 0 makes the bar a busy indicator.
    p->gCurrent->setRange(0, 0);
    p->gCurrent->setValue(0);
  }
  const QString provider = group.text("Provider");
  const QString facility = group.value("Facility").toString();
  // Stops at the first claim that differs in provider, carrier or facility and leaves it for the
  // next group. A claim that fits no group blocks the walk, which writeTransactionSet then
  // reports.
  while (claimReady_ && claims.value(QStringLiteral("GroupProvider")).toString() == provider &&
         claims.value(QStringLiteral("GroupCarrier")).toString() == carrier &&
         claims.value(QStringLiteral("GroupFacility")).toString() == facility) {
    Ctx.Claim = claims.row();
    writeClaim();
    // Let go before the walk moves on, so the row is not copied out of it.
    Ctx.Claim = QueryRow();
    claimReady_ = claims.next();
  }

  if (claimsInGroup_ == 0) {
    const bool secondary = Ctx.Sequence == ClaimSequence::Secondary;
    // The usual reason for an empty group is looked up and named case by case.
    for (const QueryRow& bad : badInsured.all({{"ecr", Ctx.Receiver.text("Code")}}))
      AddError(QStringLiteral("Chart Number %1   Case Number %2 case has bad insured in policy %3 tab.")
                   .arg(bad.text("Chart Number"), QString::number(bad.integer("Case Number")),
                        secondary ? QStringLiteral("2") : QStringLiteral("1")));
    // Set even if the query finds no such case, because a group without claims must not go out.
    ErrorFound = true;
  }
}

void Claim837Builder::writeClaim() {
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& group = Ctx.BillingGroup;
  const QString chart = claim.text("Chart Number");
  const qint64 claimNumber = claim.integer("Claim Number");
  // Cleared for each claim, because a loop builder that finds no row for this claim would
  // otherwise see the previous patient's data.
  Ctx.CustomData = QueryRow();
  Ctx.UBF = QueryRow();
  Ctx.ClaimTotals = QueryRow();
  Ctx.PlaceOfService = QueryRow();
  Ctx.EdiIdFacility = QueryRow();
  Ctx.OtherInsurance = QueryRow();
  Ctx.OtherSubscriber = QueryRow();
  Ctx.OtherPayerPaid.reset();
  Ctx.LinesPaid = Money();
  Ctx.LinesAdjudicated = 0;
  Ctx.ReferringProvider = QueryRow();
  Ctx.EdiIdReferring = QueryRow();
  Ctx.DiagnosisText.clear();
  Ctx.SubscriberHL = 0;
  Ctx.PatientHL = 0;
  Ctx.Charge = QueryRow();
  Ctx.LineNumber = 0;

  // Counted before the claim is written. The file count catches an empty file, the group count an
  // empty group.
  ++claimsInFile_;
  ++claimsInGroup_;
  WorkTables::ClaimRow row;
  // Ties the claim to its row in Providers; BillingStatus::claimsOfBuild finds a group's claims
  // through this ID.
  row.ID = Ctx.ProviderRowId;
  row.ClaimNumber = claimNumber;
  row.ChartNumber = chart;
  row.CaseNumber = claim.integer("Case Number");
  row.Facility = group.text("Facility");
  row.Insurance = group.text("InsuranceCarrier");
  row.Provider = group.text("Provider");
  row.PolicyNumber = claim.text("PolicyNumber");
  // Worked out once, so the work row and the SBR segment are given the same value.
  const QString sbr03 = GetSBR03(Ctx.PayerId);
  fillClaimRow(row, sbr03);
  row.PatientsDOB = claim.date("pDateOfBirth");
  row.SignatureOnFile = yesNo(claim.flag("pSignatureOnFile"));
  row.AcceptAssignment = yesNo(claim.flag("AcceptAssignment"));
  // Held back until the claim loop is done, so RecordDiagnosisCodes can still fill in its codes
  // without a separate update.
  pendingClaim_ = std::move(row);
  // The row is written even when a loop up to 2300 stops the build.
  try {
    writeClaimThrough2300(sbr03);
  } catch (...) {
    writePendingClaim();
    throw;
  }
  // Has to come before the rest of the claim, because the crossover mark set there needs the row
  // to be in the table.
  writePendingClaim();
  writeClaimAfter2300();
}

void Claim837Builder::writePendingClaim() {
  // Makes a second call harmless.
  if (!pendingClaim_) return;
  const WorkTables::ClaimRow row = std::move(*pendingClaim_);
  // Cleared before the append, so a row that fails to be written is not tried again by a later
  // call.
  pendingClaim_.reset();
  Work().AppendClaim(row);
}

void Claim837Builder::writeClaimThrough2300(const QString& sbr03) {
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& group = Ctx.BillingGroup;
  const QString chart = claim.text("Chart Number");
  const QString caseNumber = QString::number(claim.integer("Case Number"));
  X12.CurrentLoopLabel = QStringLiteral("  LOOP 2000B  ");
  openClaimRows();

  // Subscriber level.
  const QString type = group.text("Type");
  const Relationship rel = relationship();
  // For workers' compensation the patient gets a level of its own, even when the relationship says
  // Self.
  const bool workersComp = rel.workersCompPatient && type == QLatin1String("Worker's Comp");
  const bool insuredIsPatient = claim.text("Insured") == chart;
  // Numbers run on through the set. With the group at 1, a patient who is the insured gets 2. The
  // next claim, with a separate patient, gets 3 for the subscriber and 4 for the patient, whose
  // parent is 3.
  Ctx.SubscriberHL = hlCounter_ + 1;
  // The institutional guide has no insurance type in the subscriber's SBR:
  // a Medicare secondary claim gives it in the other payer's (loop 2320).
  const QString sbr05 = form_ == ClaimForm::Professional && type == QLatin1String("Medicare") &&
                                Ctx.Sequence == ClaimSequence::Secondary
                            ? GetSBR05()
                            : QString();
  // Insured and patient are one person: the last HL element "0" says that no patient level
  // follows, and "18" in SBR states Self.
  if (insuredIsPatient && rel.self && !workersComp) {
    X12.write(WriteHL(X12, Ctx.SubscriberHL, Ctx.BillingGroupHL, QStringLiteral("22"), QStringLiteral("0")));
    X12.write(WriteSBR(X12, Ctx.ClaimType, QStringLiteral("18"), sbr03, Ctx.Payer.text("Plan Name"), sbr05, GetSBR09()));
    if (rel.deathOnSubscriber) {
      const QString death = FormatDateValue(claim.date("insdDateofDeath"));
      // Without a usable date the segment is left out altogether.
      if (!death.isEmpty()) X12.write(WritePAT(X12, QString(), death, QString(), QString()));
    }
  } else {
    // In this branch, Self without workers' compensation can only mean that the insured is someone
    // else, so the two entries contradict each other.
    if (!workersComp && rel.self)
      AddError(QStringLiteral("Chart Number: %1 Case Number: %2 the Insured to Patient Relationship is marked as Self "
                              "but the Insured and the Patient are not the same person.")
                   .arg(chart, caseNumber));
    // "1" announces the patient level written below.
    X12.write(WriteHL(X12, Ctx.SubscriberHL, Ctx.BillingGroupHL, QStringLiteral("22"), QStringLiteral("1")));
    X12.write(WriteSBR(X12, Ctx.ClaimType, QString(), sbr03, Ctx.Payer.text("Plan Name"), sbr05, GetSBR09()));
  }
  // Raised before the patient level, which sets it once more if it is written.
  hlCounter_ = Ctx.SubscriberHL;
  Build2010BA(Ctx.Diagnostic, rel.argument);
  Build2010BB(Ctx.Diagnostic, Ctx.PayerId);

  // Patient level.
  if (workersComp || !rel.self) {
    // The opposite contradiction: the same person, but a relationship other than Self.
    if (!workersComp && insuredIsPatient)
      AddError(QStringLiteral("Chart Number: %1 Case Number: %2 the Insured and the Patient are the same person but the "
                              "Relationship is not marked as Self.")
                   .arg(chart, caseNumber));
    X12.CurrentLoopLabel = QStringLiteral("  LOOP 2000C  ");
    // Names the subscriber level just written as its parent, so it must be numbered directly after
    // it.
    Ctx.PatientHL = Ctx.SubscriberHL + 1;
    X12.write(WriteHL(X12, Ctx.PatientHL, Ctx.SubscriberHL, QStringLiteral("23"), QStringLiteral("0")));
    Build2000CPat();
    Build2010CA();
    hlCounter_ = Ctx.PatientHL;
  }

  writeClaimLoop();
}

void Claim837Builder::writeClaimAfter2300() {
  const QueryRow& claim = Ctx.Claim;
  const QueryRow& group = Ctx.BillingGroup;
  const qint64 claimNumber = claim.integer("Claim Number");

  writeProviderLoops();

  // Other payer.
  if (Ctx.Sequence == ClaimSequence::Secondary) {
    Build2320(Ctx.ClaimType);
    Build2330A(Ctx.ClaimType);
    Build2330B(Ctx.ClaimType);
  } else {
    const bool complementary = group.flag("Complimentary_Crossover");
    // A primary claim counts as crossover only with a second carrier, a second insured and a
    // policy number, and when either the claim or its billing group asks for it.
    if (!claim.text("Insurance Carrier 2").isEmpty() && !claim.text("Insured #2").isEmpty() &&
        !claim.text("PolicyNumber").isEmpty() && (claim.flag("Policy #2 Crossover Claim") || complementary)) {
      // With a complementary crossover the other payer's loops are left out, but the claim is
      // still recorded as crossover below.
      if (!complementary) {
        Build2320(Ctx.ClaimType);
        Build2330A(Ctx.ClaimType);
        Build2330B(Ctx.ClaimType);
        writeOtherPayerProvider();
      }
      // SetBillStatus1 reads this mark from the work tables and then sets the second payer's
      // status too.
      Work().SetCrossOver(claimNumber);
    }
  }

  writeServiceLines();
  // Comes after the service lines, since the sums it compares are collected while they are
  // written.
  if (Ctx.Sequence == ClaimSequence::Secondary) checkOtherPayerBalance();
  // Lines of this claim that the form did not write (a bundled claim bills
  // them as one) are not another claim's.
  passLine();
  while (lineReady_ && selection_->lineQuery->value(QStringLiteral("Claim Number")).toLongLong() == claimNumber)
    lineReady_ = selection_->lineQuery->next();
  Ctx.Charge = QueryRow();

  drain(false);
  // Handles events at most about every 50 ms, so a long walk is not slowed by a repaint after each
  // claim.
  if (selection_->repaint.elapsed() >= kRepaintMs && QCoreApplication::instance()) {
    QCoreApplication::processEvents();
    selection_->repaint.restart();
  }
}

// Puts the claim's next service line in Ctx.Charge. With lines for claims 10, 10 and 11, it
// returns true twice for claim 10 and then false, still standing on the line of claim 11.
bool Claim837Builder::NextLineOfClaim() {
  RowQuery& lines = *selection_->lineQuery;
  const qint64 claimNumber = Ctx.Claim.integer("Claim Number");
  passLine();
  // The line of another claim is not marked as taken, so it is still there when that claim is
  // written.
  if (!lineReady_ || lines.value(QStringLiteral("Claim Number")).toLongLong() != claimNumber) return false;
  Ctx.Charge = lines.row();
  // The walk moves on only at the next call, so the line stays current while its loops are
  // written.
  lineTaken_ = true;
  return true;
}

// Moves past a line that was handed out. If none was, it does nothing, so calling it twice in a
// row cannot lose a line.
void Claim837Builder::passLine() {
  if (!lineTaken_) return;
  lineTaken_ = false;
  // The written line is let go first, so its row is not copied out of the walk.
  Ctx.Charge = QueryRow();
  lineReady_ = selection_->lineQuery->next();
}
