#pragma once
// A practice whose claims build without errors, for the tests of the
// professional claim loops: every address, identifier and diagnosis the
// billing provider, subscriber, payer, patient and claim loops check is
// filled. Tests change one row to show one rule. Builds run in diagnostic
// mode, so the segments with their loop labels are read whether the build
// kept its file or found errors (the log then holds the file).
#include <QRegularExpression>

#include "platform/RegistryStore.h"
#include "tests/claims/test_interchange_fixture.h"

class LoopPractice : public PracticeBuild {
 public:
  struct Segment {
    QString label;  // the loop label the writer annotated it with
    QString text;   // without the terminator
  };
  struct Result {
    bool ok = false;
    QString fileName;
    QString errors;
    QStringList lines;  // every line of the annotated file
    QList<Segment> segments;

    // The segments written under a loop label ("  LOOP 2010AA ").
    QStringList in(const QString& label) const {
      QStringList out;
      for (const Segment& s : segments)
        if (s.label == label) out << s.text;
      return out;
    }
    // Segments of one id ("REF") under a label.
    QStringList in(const QString& label, const QString& id) const {
      QStringList out;
      for (const QString& s : in(label))
        if (s.startsWith(id + u'*')) out << s;
      return out;
    }
    QStringList errorLines() const {
      QStringList l = errors.split(u'\n');
      if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
      return l;
    }
    bool hasError(const QString& message) const { return errorLines().contains(message); }
    bool hasLine(const QString& line) const { return lines.contains(line); }
    // The line right before the first segment that starts with the text.
    QString lineBefore(const QString& segmentStart) const {
      for (int i = 1; i < lines.size(); ++i)
        if (segmentOf(lines[i]).text.startsWith(segmentStart)) return lines[i - 1];
      return QString();
    }
  };

  explicit LoopPractice(const QString& partner = QStringLiteral("NAVICURE")) : PracticeBuild(partner) {
    // Cases of one test share the working folder: start each with it empty.
    QDir work(receiverSettings().WorkingDirectory);
    for (const QString& f : work.entryList(QDir::Files | QDir::Hidden)) work.remove(f);
    Database& db = practice.db();
    db.exec(R"(UPDATE "MWPRA" SET "Street 1" = '1200 Riverbend Pkwy', "Street 2" = 'Suite 300',
                 "City" = 'Springfield', "State" = 'IL', "Zip Code" = '62701-1234', "Federal Tax ID" = '37-1234567')");
    db.exec(R"(UPDATE "MWPHY" SET "Street 1" = '400 Oak St', "City" = 'Springfield', "State" = 'IL',
                 "Zip Code" = '627015555', "Middle Name" = 'Alice', "Credentials" = 'MD', "Signature On File" = 1)");
    db.exec(R"(UPDATE "MWINS" SET "Street 1" = 'PO Box 6475', "City" = 'Indianapolis', "State" = 'IN',
                 "Zip Code" = '462066475', "Diagnosis Code Set" = '3')");
    practiceIds = practice.add("MWEDI_ID", {{"ID Type", 1},
                                             {"Code", ""},
                                             {"NPI", "1234567893"},
                                             {"Taxonomy Code", "207Q00000X"},
                                             {"Tax ID", ""}});
    // DOC1 bills as a member of the practice's group, DOC2 as himself.
    db.exec(R"(DELETE FROM "MWEDI_ID" WHERE "ID Type" = 2)");
    practice.add("MWEDI_ID", {{"ID Type", 2}, {"Code", "DOC1"}, {"Provider Claim Type", 2}, {"NPI", "1245319599"}});
    doc2Ids = practice.add("MWEDI_ID", {{"ID Type", 2},
                                        {"Code", "DOC2"},
                                        {"Provider Claim Type", 1},
                                        {"NPI", "1679022347"},
                                        {"Taxonomy Code", "207R00000X"},
                                        {"Tax ID", "37-7654321"}});
    practice.add("MWDIA", {{"Code 1", "E11.9"},
                           {"Description", "Type 2 diabetes mellitus"},
                           {"Code 2", "250.00"},
                           {"Code 2 Description", "Diabetes mellitus"},
                           {"Code 3", "E11.9"},
                           {"Code 3 Description", "Type 2 diabetes mellitus without complications"}});
  }

  // A patient with a complete record; more replaces or adds columns.
  void person(const QString& chart, const FixtureRow& more = {}) {
    FixtureRow row = {{"Chart Number", chart},     {"Entity Type", "1"},       {"Last Name", "Smith"},
                      {"First Name", "John"},      {"Middle Name", "Q"},       {"Street 1", "418 W Monroe St"},
                      {"City", "Springfield"},     {"State", "IL"},            {"Zip Code", "62704"},
                      {"Date of Birth", "1956-04-12"}, {"Sex", "Male"},        {"Signature On File", true},
                      {"Social Security Number", "900-41-2201"}};
    practice.add("MWPAT", merged(row, more));
  }
  // A claim of a patient who is his own insured, for the carrier and provider,
  // with one charge on 2 January 2025 and diagnosis E11.9.
  qint64 selfClaim(const QString& chart = QStringLiteral("CHART01"), const QString& carrier = QStringLiteral("MCR"),
                   const QString& provider = QStringLiteral("DOC1"), const FixtureRow& caseMore = {},
                   const FixtureRow& claimMore = {}, const FixtureRow& patientMore = {}) {
    person(chart, patientMore);
    const qint64 c = addCase(chart, carrier, chart, QStringLiteral("18"), caseMore);
    return addClaim(c, chart, carrier, provider, merged({{"Diagnosis Code 1", "E11.9"}}, claimMore));
  }
  // A dependent on the insured's policy, with the relationship code given.
  qint64 dependentClaim(const QString& chart, const QString& insured, const QString& relationshipCode,
                        const QString& carrier = QStringLiteral("MCR"), const FixtureRow& caseMore = {},
                        const FixtureRow& patientMore = {}) {
    person(chart, merged({{"First Name", "Emily"}, {"Sex", "Female"}, {"Date of Birth", "2014-09-30"}}, patientMore));
    const qint64 c = addCase(chart, carrier, insured, relationshipCode, caseMore);
    return addClaim(c, chart, carrier, QStringLiteral("DOC1"), {{"Diagnosis Code 1", "E11.9"}});
  }
  void set(const QString& table, const QString& column, const QVariant& value, const QString& where = QString()) {
    practice.db().exec(QStringLiteral("UPDATE %1 SET %2 = :v%3")
                           .arg(Database::quoted(table), Database::quoted(column),
                                where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                       {{QStringLiteral("v"), value}});
  }
  void check(const QString& optionName, bool on = true) {
    auto* box = options->findChild<QCheckBox*>(optionName);
    ASSERT_NE(box, nullptr) << optionName.toStdString();
    box->setChecked(on);
  }

  Result run(const QString& sequence = QStringLiteral("P")) {
    // The service lines need their procedure in the practice's list and a
    // pointer to the claim's first diagnosis; the tests here are about the
    // loops before them.
    practice.db().exec(R"(INSERT INTO "MWPRO" ("Code 1", "Code 2", "Code 3", "Description", "Type")
                          SELECT DISTINCT t."Procedure Code", t."Procedure Code", t."Procedure Code", 'Service', 'A'
                          FROM "MWTRN" t WHERE t."Procedure Code" IS NOT NULL AND NOT EXISTS
                            (SELECT 1 FROM "MWPRO" p WHERE p."Code 1" = t."Procedure Code"))");
    practice.db().exec(R"(UPDATE "MWTRN" SET "Diagnosis 1" = 1 WHERE "Diagnosis 1" IS NULL)");
    Result r;
    r.fileName = build(sequence, {}, false, true);
    r.ok = lastResult;
    r.errors = builder.ErrorText;
    const QString text = r.ok ? read(r.fileName) : output->Text();
    r.lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    for (const QString& line : r.lines) {
      const Segment s = segmentOf(line);
      if (!s.text.isEmpty()) r.segments << s;
    }
    return r;
  }

  // A line of the annotated file: the label, the segment, its count.
  static Segment segmentOf(const QString& line) {
    static const QRegularExpression re(QStringLiteral("^(.*?)([A-Z][A-Z0-9]{1,2}\\*.*)~(\\d+)$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch()) return {};
    return {m.captured(1), m.captured(2)};
  }

  static FixtureRow merged(FixtureRow row, const FixtureRow& more) {
    for (const auto& [column, value] : more) {
      bool replaced = false;
      for (auto& kv : row)
        if (kv.first == column) {
          kv.second = value;
          replaced = true;
        }
      if (!replaced) row << qMakePair(column, value);
    }
    return row;
  }

  qint64 practiceIds = 0;
  qint64 doc2Ids = 0;
};

inline const QString kL2000A = QStringLiteral("  LOOP 2000A  ");
inline const QString kL2010AA = QStringLiteral("  LOOP 2010AA ");
inline const QString kL2010AB = QStringLiteral("  LOOP 2010AB ");
inline const QString kL2000B = QStringLiteral("  LOOP 2000B  ");
inline const QString kL2010BA = QStringLiteral("  LOOP 2010BA ");
inline const QString kL2010BB = QStringLiteral("  LOOP 2010BB ");
inline const QString kL2000C = QStringLiteral("  LOOP 2000C  ");
inline const QString kL2010CA = QStringLiteral("  LOOP 2010CA ");
inline const QString kL2300 = QStringLiteral("  LOOP 2300 ");
