#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The claims of a sent 837 file by their place in it: one entry per
// subscriber block of a transaction set (from its subscriber HL up to the
// segment before the next subscriber HL or before SE), normally one claim.
// An acknowledgement names only control numbers and segment positions; the
// map turns them into the practice's claims.
struct SentClaim {
  QString set;          // ST02 of the transaction set
  QString claimNumber;  // REF02 of the last REF*EA of the set up to the block's end
  QString chartNumber;  // the first eight characters of the last CLM01 of the set so far
  qint64 first = 0;     // position of the block's subscriber HL (ST is position 1)
  qint64 last = 0;      // position of the block's last segment
  bool rejected = false;   // an acknowledged error position fell into the block
  // The block's subscriber SBR01 is "S": a secondary claim, whose own status
  // is "Claim Status 2".
  bool secondary = false;

  // "set*claim*chart*first*last**~", or "...*Y~" once rejected.
  QString text() const;
  bool covers(qint64 position) const { return first <= position && position <= last; }
};

namespace SentClaimMap {

// Reads the map of a sent claim file with the shared segment reader. The
// claim number and the chart number are cleared at each ST and otherwise
// carry over from block to block. Throws X12FileError naming the file when it
// cannot be read, is no X12 interchange, or is no 837 claim file (its third
// segment is no ST*837).
QList<SentClaim> read(const QString& fileName);

QStringList texts(const QList<SentClaim>& map);

}  // namespace SentClaimMap
