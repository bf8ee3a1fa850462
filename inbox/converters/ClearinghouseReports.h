#pragma once
#include "inbox/ReportConverters.h"

// The converters of the claim status reports and of the clearinghouses' own
// reports, one file each, for the slots of ReportConverters.cpp.
namespace ReportConverters {

// 277CA claim acknowledgement: patient, claim, dates, billed amount and the
// status with the texts of the claim status code tables, red when a claim is
// rejected. The tables are fetched first when the shared folder lacks them.
// Any fault shows the file as loaded, without a message.
ConvertedReport Convert277CA(const QStringList& lines, const ReportSource& source);
// The claim response notification that TMHP delivers as "27S".
ConvertedReport Convert27S(const QStringList& lines, const ReportSource& source);

// The pipe-delimited batch reports. Each puts the customer ID of its batch
// header into the receiver setting AvailityCustomerID when it differs.
ConvertedReport ConvertIBR(const QStringList& lines, const ReportSource& source);
ConvertedReport ConvertEBR(const QStringList& lines, const ReportSource& source);
ConvertedReport ConvertDPR(const QStringList& lines, const ReportSource& source);

// PRACTICEINSIGHT's asterisk-delimited acknowledgement: one block per claim.
ConvertedReport ConvertRSPpi(const QStringList& lines, const ReportSource& source);
// CAREVU's comma-separated claim responses as a submission summary by payer.
ConvertedReport ConvertCAREVUCSV(const QStringList& lines, const ReportSource& source);

}  // namespace ReportConverters
