#pragma once
#include <QString>

// The verdict texts of the review and the posting, and the cut every status
// and reason takes: the working tables hold 30 characters of each.
namespace PostingTexts {

inline const QString kCanBePosted = QStringLiteral("Can be posted");
inline const QString kCanNotBePosted = QStringLiteral("Can not be posted");
inline const QString kWillNotBePosted = QStringLiteral("Will not be posted");
inline const QString kSimilarPayment = QStringLiteral("Similar payment exists");

inline constexpr int kVerdictWidth = 30;
inline QString cut30(const QString& text) { return text.left(kVerdictWidth); }

}  // namespace PostingTexts
