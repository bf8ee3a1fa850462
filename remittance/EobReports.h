#pragma once
#include <QString>
#include <QVariantMap>
#include <memory>

#include "platform/Report.h"
#include "remittance/AutopostCheck.h"

class Database;

// The printed forms of one check, drawn from its working tables: the
// explanation of benefits (EOB) with its provider-level adjustments and its
// two legends, the legends alone, and the auto-post window's "Autopost Detail
// Report". Letter, portrait, 12.7 mm margins. Amounts are the tables' exact
// Money counts throughout; totals add exactly.
namespace EobReports {

inline constexpr const char* kEobTitle = "Sablecrest EOB";
inline constexpr const char* kLegendTitle = "Sablecrest EOB Legend";
inline constexpr const char* kPostingTitle = "Autopost Detail Report";

// The rows a report prints, read once from the check's working database, with
// the texts the reports compute already in them (see the captions below):
//   claims    ERA2100 of the filter, by ID2100; + EobPatient, PostingPatient,
//             MoaCaption, ForwardingCaption
//   lines     ERA2110 of those claims, by ID2100, ID2110; + ProcedureCaption,
//             AdjustmentsCaption, RemarksCaption, ApplyText
//   claimAdjustments  CAS2100 of those claims
//   lineAdjustments   CAS2110 of those lines; + PostingCaption, ApplyText
//   plb, adjustmentCodes (InsuranceCode, GroupCode, ReasonCode order),
//   remarkCodes (InsuranceCode, Qualifier, RemarkCode order)
// The filter is the program's own (bound values); an empty one takes every claim.
struct CheckRows {
  QVariantMap header;  // ERA1000
  ReportRows claims;
  ReportRows lines;
  ReportRows claimAdjustments;
  ReportRows lineAdjustments;
  ReportRows plb;
  ReportRows adjustmentCodes;
  ReportRows remarkCodes;
};
CheckRows read(Database& work, const ClaimFilter& filter = {});

// Texts the reports compute.
QString cityLine(const QVariantMap& header, const QString& who);  // who: "Payer" or "Payee"
QString payeeIdCaption(const QVariantMap& header);                // "NPI #:" or "Payee ID " + qualifier + "  :"
QString eobPatientCaption(const QVariantMap& claim);              // "DENIED " / "REVERSAL " + name
QString postingPatientCaption(const QVariantMap& claim);          // name + " : DENIED" / " : REVERSAL"
QString procedureCaption(const QVariantMap& line);                // code with its ":" modifiers
QString adjustmentsCaption(const ReportRows& adjustments);        // "CO-45_20.00 PR-2_5.00"
bool printsRemarks(const QVariantMap& line);                      // the line's second row ("Remarks")

// The reports. The EOB's composite is the EOB, the provider-level
// adjustments, the adjustment legend and the remark legend, each from a new
// page; with no claims it is the provider-level adjustments alone, under
// their own page header. A report with nothing to print adds no page.
std::unique_ptr<Report> eobReport(const CheckRows& rows);
std::unique_ptr<Report> providerAdjustmentsReport(const CheckRows& rows, bool alone);
std::unique_ptr<Report> adjustmentLegend(const CheckRows& rows);
std::unique_ptr<Report> remarkLegend(const CheckRows& rows);
std::unique_ptr<Report> postingReport(const CheckRows& rows);

ReportDocument eobDocument(const CheckRows& rows);
ReportDocument legendDocument(const CheckRows& rows);
ReportDocument postingDocument(const CheckRows& rows);

// The posting report's colours: a posted line green, a line or an adjustment
// that does not apply red.
QColor postedColour();
QColor notAppliedColour();

// Band heights of the EOB, in millimetres (the layout's own units: a line of
// 16 or 34 points of the screen at 96 per inch, a claim footer of 25, 49 or 81).
double screenPoints(int points);

}  // namespace EobReports
