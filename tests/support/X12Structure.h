#pragma once
// A structural check of an 837 interchange, as a strict validator makes it
// before it reads a single claim: the envelope's control numbers and counts,
// each transaction set's SE01 and SE02, the HL chain (ids, parents, levels,
// child codes), the segments every claim and service line must carry, the
// other payers of a claim (loops 2320 and 2330: order, repeats, required
// elements and codes) and the first payer's line adjudications (loop 2430:
// order, repeats, the payer they name, and that each line and the claim
// balance), and the version of the guide. Returns the faults found, one text
// each; an empty list means the file is well-formed.
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Money.h"

namespace X12Structure {

namespace detail {

inline QString el(const QString& seg, int i) {
  const QStringList e = seg.split(u'*');
  return i < e.size() ? e[i] : QString();
}
inline int elementCount(const QString& seg) { return int(seg.split(u'*').size()) - 1; }
inline QString sid(const QString& seg) { return seg.section(u'*', 0, 0); }
inline bool listed(const QString& value, const char* list) {
  return !value.isEmpty() && QString::fromLatin1(list).contains(u';' + value + u';');
}
inline std::optional<Money> amount(const QString& text) { return text.isEmpty() ? std::nullopt : Money::tryParse(text); }

// The other payers of one claim (its segments before the first LX) and the
// line adjudications of its lines. subscriberSbr01 is SBR01 of loop 2000B.
inline void CheckOtherPayers(const QStringList& header, const QList<QStringList>& lines, bool institutional,
                             const QString& subscriberSbr01, const QString& clm, QStringList& faults) {
  auto fault = [&](const QString& text) { faults << clm + QStringLiteral(": ") + text; };
  QStringList sequences = {subscriberSbr01};
  // AMT*D of each other payer, by the payer id its 2330B names.
  QHash<QString, std::optional<Money>> paidByPayer;
  int first = -1;
  for (int k = 0; k < header.size(); ++k)
    if (sid(header[k]) == QLatin1String("SBR")) {
      first = k;
      break;
    }
  int loops = 0;
  for (int k = first; first >= 0 && k < header.size();) {
    int end = k + 1;
    while (end < header.size() && sid(header[end]) != QLatin1String("SBR")) ++end;
    const QStringList loop = header.mid(k, end - k);
    k = end;
    ++loops;
    const QString sbr = loop[0];
    if (!listed(el(sbr, 1), ";P;S;T;A;B;C;D;E;F;G;H;U;")) fault(QStringLiteral("2320 SBR01 %1").arg(el(sbr, 1)));
    if (sequences.contains(el(sbr, 1))) fault(QStringLiteral("2320 SBR01 %1 repeats a payer's sequence").arg(el(sbr, 1)));
    sequences << el(sbr, 1);
    if (!listed(el(sbr, 2), ";01;18;19;20;21;39;40;53;G8;")) fault(QStringLiteral("2320 SBR02 \"%1\"").arg(el(sbr, 2)));
    if (!listed(el(sbr, 9), ";11;12;13;14;15;16;17;AM;BL;CH;CI;DS;FI;HM;LM;MA;MB;MC;OF;TV;VA;WC;ZZ;"))
      fault(QStringLiteral("2320 SBR09 \"%1\"").arg(el(sbr, 9)));
    // Rank of each segment in the loop: 2320's own, then 2330A, 2330B and
    // the provider loops 2330C and on, each opened by its NM1.
    int rank = 0, cas = 0, oi = 0, subscribers = 0, payers = 0;
    QStringList amts;
    QString payerId;
    std::optional<Money> paid;
    QString loopName = QStringLiteral("2320");
    int refs = 0;
    auto closeProviderLoop = [&] {
      if (rank >= 8 && refs == 0) fault(QStringLiteral("%1 without a REF").arg(loopName));
    };
    for (int i = 1; i < loop.size(); ++i) {
      const QString& t = loop[i];
      const QString id = sid(t);
      int r = -1;
      if (id == QLatin1String("NM1")) {
        closeProviderLoop();
        refs = 0;
        const QString entity = el(t, 1);
        if (entity == QLatin1String("IL")) {
          r = 6;
          ++subscribers;
          loopName = QStringLiteral("2330A");
          if (!listed(el(t, 2), ";1;2;") || el(t, 3).isEmpty() || !listed(el(t, 8), ";II;MI;") || el(t, 9).isEmpty())
            fault(QStringLiteral("2330A ") + t);
        } else if (entity == QLatin1String("PR")) {
          r = 7;
          ++payers;
          loopName = QStringLiteral("2330B");
          payerId = el(t, 9);
          if (el(t, 2) != QLatin1String("2") || el(t, 3).isEmpty() || !listed(el(t, 8), ";PI;XV;") || payerId.isEmpty())
            fault(QStringLiteral("2330B ") + t);
        } else {
          r = 8;
          loopName = QStringLiteral("2330 ") + entity;
          // The other payer's provider loops name no one: NM101 and NM102 only.
          if (elementCount(t) > 2 || !listed(el(t, 2), ";1;2;")) fault(loopName + QStringLiteral(" ") + t);
        }
      } else if (rank >= 6 && (id == QLatin1String("N3") || id == QLatin1String("N4") || id == QLatin1String("REF") ||
                               id == QLatin1String("DTP") || id == QLatin1String("PER"))) {
        r = rank;
        if (id == QLatin1String("N3") && sid(loop.value(i + 1)) != QLatin1String("N4"))
          fault(loopName + QStringLiteral(" N3 without N4"));
        if (id == QLatin1String("REF")) {
          ++refs;
          const char* allowed = rank == 6   ? ";SY;"
                                : rank == 7 ? ";2U;EI;FY;NF;G1;9F;T4;F8;"
                                            : ";0B;1G;G2;LU;";
          if (!listed(el(t, 1), allowed)) fault(loopName + QStringLiteral(" ") + t);
        }
        if (id == QLatin1String("DTP") && (rank != 7 || el(t, 1) != QLatin1String("573")))
          fault(loopName + QStringLiteral(" ") + t);
      } else if (id == QLatin1String("CAS")) {
        r = 1;
        ++cas;
      } else if (id == QLatin1String("AMT")) {
        r = 2;
        if (!listed(el(t, 1), ";D;A8;EAF;") || amts.contains(el(t, 1))) fault(QStringLiteral("2320 ") + t);
        amts << el(t, 1);
        if (el(t, 1) == QLatin1String("D")) {
          paid = amount(el(t, 2));
          if (!paid) fault(QStringLiteral("2320 ") + t);
        }
      } else if (id == QLatin1String("OI")) {
        r = 3;
        ++oi;
        if (!listed(el(t, 3), ";Y;N;W;") || !listed(el(t, 6), ";I;Y;")) fault(QStringLiteral("2320 ") + t);
      } else if (id == QLatin1String("MIA") && institutional) {
        r = 4;
      } else if (id == QLatin1String("MOA")) {
        r = 5;
      }
      if (r < 0) {
        fault(QStringLiteral("%1 does not belong in loop %2").arg(t, loopName));
        continue;
      }
      if (r < rank) fault(QStringLiteral("%1 out of order in loop %2").arg(t, loopName));
      rank = qMax(rank, r);
    }
    closeProviderLoop();
    if (cas > 5) fault(QStringLiteral("2320 with %1 CAS").arg(cas));
    if (oi != 1) fault(QStringLiteral("2320 with %1 OI").arg(oi));
    if (subscribers != 1) fault(QStringLiteral("2320 with %1 other subscriber loops").arg(subscribers));
    if (payers != 1) fault(QStringLiteral("2320 with %1 other payer loops").arg(payers));
    if (paidByPayer.contains(payerId)) fault(QStringLiteral("two 2320 loops for payer %1").arg(payerId));
    paidByPayer.insert(payerId, paid);
  }
  if (loops > 10) fault(QStringLiteral("%1 loops 2320").arg(loops));

  // Loop 2430 of each line, after the line's other loops and before 2440.
  QHash<QString, Money> linePaidByPayer;
  for (const QStringList& line : lines) {
    const QString lx = line.value(0);
    const QString service = line.value(1);
    const std::optional<Money> charge = amount(el(service, institutional ? 3 : 2));
    int k = 0;
    while (k < line.size() && sid(line[k]) != QLatin1String("SVD")) ++k;
    int adjudications = 0;
    while (k < line.size() && sid(line[k]) == QLatin1String("SVD")) {
      ++adjudications;
      const QString svd = line[k];
      const QString payer = el(svd, 1);
      if (!paidByPayer.contains(payer)) fault(lx + QStringLiteral(" SVD names payer %1 of no 2330B").arg(payer));
      const std::optional<Money> paid = amount(el(svd, 2));
      const QStringList procedure = el(svd, 3).split(u':');
      if (!paid || !listed(procedure.value(0), ";ER;HC;HP;IV;WK;") || procedure.value(1).isEmpty() ||
          el(svd, 5).isEmpty())
        fault(lx + QStringLiteral(" ") + svd);
      if (institutional ? (el(svd, 4).isEmpty() || el(svd, 4) != el(service, 1)) : !el(svd, 4).isEmpty())
        fault(lx + QStringLiteral(" SVD04 \"%1\" with %2").arg(el(svd, 4), service));
      Money adjusted;
      int cas = 0, dates = 0, rank = 0;
      for (++k; k < line.size() && sid(line[k]) != QLatin1String("SVD") && sid(line[k]) != QLatin1String("LQ"); ++k) {
        const QString& t = line[k];
        const QString id = sid(t);
        int r = -1;
        if (id == QLatin1String("CAS")) {
          r = 0;
          ++cas;
          const int n = elementCount(t);
          if (!listed(el(t, 1), ";CO;CR;OA;PI;PR;") || n < 3 || n > 19) fault(lx + QStringLiteral(" ") + t);
          for (int trio = 2; trio <= n; trio += 3) {
            const std::optional<Money> a = amount(el(t, trio + 1));
            if (el(t, trio).isEmpty() || !a) {
              fault(lx + QStringLiteral(" ") + t);
              break;
            }
            adjusted = adjusted + *a;
          }
        } else if (id == QLatin1String("DTP")) {
          r = 1;
          ++dates;
          if (el(t, 1) != QLatin1String("573") || el(t, 2) != QLatin1String("D8") || el(t, 3).size() != 8)
            fault(lx + QStringLiteral(" ") + t);
        } else if (id == QLatin1String("AMT")) {
          r = 2;
          if (el(t, 1) != QLatin1String("EAF")) fault(lx + QStringLiteral(" ") + t);
        }
        if (r < 0) {
          fault(lx + QStringLiteral(" %1 inside loop 2430").arg(t));
        } else if (r < rank) {
          fault(lx + QStringLiteral(" %1 out of order in loop 2430").arg(t));
        }
        rank = qMax(rank, r);
      }
      if (cas > 5) fault(lx + QStringLiteral(" 2430 with %1 CAS").arg(cas));
      if (dates != 1) fault(lx + QStringLiteral(" 2430 with %1 DTP*573").arg(dates));
      if (paid) linePaidByPayer[payer] = linePaidByPayer.value(payer) + *paid;
      if (charge && paid && *charge - *paid - adjusted != Money())
        fault(lx + QStringLiteral(" does not balance: charge %1, paid %2, adjusted %3")
                       .arg(charge->toString(), paid->toString(), adjusted.toString()));
    }
    if (adjudications > 15) fault(lx + QStringLiteral(" with %1 loops 2430").arg(adjudications));
    for (; k < line.size(); ++k)
      if (sid(line[k]) == QLatin1String("SVD") || sid(line[k]) == QLatin1String("CAS"))
        fault(lx + QStringLiteral(" %1 after loop 2440").arg(line[k]));
  }
  for (auto it = linePaidByPayer.cbegin(); it != linePaidByPayer.cend(); ++it) {
    const std::optional<Money> claimPaid = paidByPayer.value(it.key());
    if (!claimPaid)
      fault(QStringLiteral("lines adjudicated by %1 without its AMT*D").arg(it.key()));
    else if (*claimPaid != it.value())
      fault(QStringLiteral("AMT*D %1 of payer %2, its lines paid %3")
                .arg(claimPaid->toString(), it.key(), it.value().toString()));
  }
}

}  // namespace detail

inline QStringList Segments(const QString& text) {
  QStringList out;
  for (QString s : text.split(u'~', Qt::SkipEmptyParts)) {
    s = s.trimmed();
    if (!s.isEmpty()) out << s;
  }
  return out;
}

inline QStringList Check837(const QString& text, const QString& version) {
  QStringList faults;
  const QStringList segs = Segments(text);
  auto el = [](const QString& seg, int i) {
    const QStringList e = seg.split(u'*');
    return i < e.size() ? e[i] : QString();
  };
  auto id = [](const QString& seg) { return seg.section(u'*', 0, 0); };
  if (segs.size() < 4 || id(segs.first()) != QLatin1String("ISA") || id(segs.last()) != QLatin1String("IEA"))
    return {QStringLiteral("not an interchange")};
  const QString isa13 = el(segs.first(), 13).trimmed();
  if (segs.first().size() != 105) faults << QStringLiteral("ISA is %1 characters, not 105").arg(segs.first().size());
  int sets = 0;
  QString gs06;
  const bool institutional = version == QLatin1String("005010X223A2");
  for (int i = 1; i < segs.size() - 1; ++i) {
    const QString s = segs[i];
    const QString sid = id(s);
    if (sid == QLatin1String("GS")) {
      gs06 = el(s, 6);
      if (el(s, 8) != version) faults << QStringLiteral("GS08 %1").arg(el(s, 8));
      continue;
    }
    if (sid == QLatin1String("GE")) {
      if (el(s, 1).toInt() != sets) faults << QStringLiteral("GE01 %1 for %2 sets").arg(el(s, 1)).arg(sets);
      if (el(s, 2) != gs06) faults << QStringLiteral("GE02 %1 is not GS06 %2").arg(el(s, 2), gs06);
      continue;
    }
    if (sid != QLatin1String("ST")) {
      faults << QStringLiteral("segment %1 outside a transaction set").arg(s);
      continue;
    }
    ++sets;
    if (el(s, 3) != version) faults << QStringLiteral("ST03 %1").arg(el(s, 3));
    const QString st02 = el(s, 2);
    int j = i + 1;
    while (j < segs.size() && id(segs[j]) != QLatin1String("SE")) ++j;
    if (j >= segs.size()) {
      faults << QStringLiteral("transaction set %1 has no SE").arg(st02);
      break;
    }
    const QStringList set = segs.mid(i, j - i + 1);
    if (el(segs[j], 1).toInt() != set.size())
      faults << QStringLiteral("SE01 %1 for %2 segments").arg(el(segs[j], 1)).arg(set.size());
    if (el(segs[j], 2) != st02) faults << QStringLiteral("SE02 %1 is not ST02 %2").arg(el(segs[j], 2), st02);
    // The HL chain and what each level and claim must hold.
    QHash<int, QString> levels;
    int expected = 1;
    int lastHl = -1;
    QString lastHlChild;
    int lastHlId = 0;
    QString subscriberSbr01;
    bool inClaim = false;
    QStringList claimSegs;
    auto endClaim = [&] {
      if (!inClaim) return;
      const QString clm = claimSegs.value(0);
      auto has = [&](const QString& start) {
        for (const QString& c : claimSegs)
          if (c.startsWith(start)) return true;
        return false;
      };
      if (institutional) {
        if (!has(QStringLiteral("DTP*434*RD8*"))) faults << clm + QStringLiteral(": no statement dates");
        if (!has(QStringLiteral("HI*ABK:")) && !has(QStringLiteral("HI*BK:")))
          faults << clm + QStringLiteral(": no principal diagnosis");
        if (!has(QStringLiteral("CL1*"))) faults << clm + QStringLiteral(": no CL1");
        if (!has(QStringLiteral("NM1*71*1"))) faults << clm + QStringLiteral(": no attending provider");
      } else if (!has(QStringLiteral("HI*ABK:")) && !has(QStringLiteral("HI*BK:"))) {
        faults << clm + QStringLiteral(": no principal diagnosis");
      }
      int lx = 0;
      for (int k = 0; k < claimSegs.size(); ++k) {
        if (!claimSegs[k].startsWith(QStringLiteral("LX*"))) continue;
        ++lx;
        if (claimSegs[k] != QStringLiteral("LX*%1").arg(lx)) faults << clm + QStringLiteral(": ") + claimSegs[k];
        const QString next = claimSegs.value(k + 1);
        const QString service = institutional ? QStringLiteral("SV2*") : QStringLiteral("SV1*");
        if (!next.startsWith(service)) faults << clm + QStringLiteral(": LX without ") + service;
        if (institutional && el(next, 1).isEmpty()) faults << clm + QStringLiteral(": SV2 without revenue code");
      }
      if (lx == 0) faults << clm + QStringLiteral(": no service line");
      {
        QStringList header;
        QList<QStringList> lines;
        for (const QString& c : claimSegs) {
          if (c.startsWith(QStringLiteral("LX*"))) lines << QStringList();
          if (lines.isEmpty())
            header << c;
          else
            lines.last() << c;
        }
        detail::CheckOtherPayers(header, lines, institutional, subscriberSbr01, clm, faults);
      }
      inClaim = false;
      claimSegs.clear();
    };
    for (int k = 1; k < set.size() - 1; ++k) {
      const QString& t = set[k];
      const QString tid = id(t);
      if (tid == QLatin1String("HL")) {
        endClaim();
        const int hl = el(t, 1).toInt();
        if (hl != expected) faults << QStringLiteral("HL01 %1 where %2 was due").arg(hl).arg(expected);
        expected = hl + 1;
        const QString level = el(t, 3);
        const QString parent = el(t, 2);
        const QString wantParent = level == QLatin1String("20") ? QString()
                                   : level == QLatin1String("22") ? QStringLiteral("20")
                                                                  : QStringLiteral("22");
        if (level == QLatin1String("20")) {
          if (!parent.isEmpty()) faults << QStringLiteral("HL %1 level 20 with a parent").arg(hl);
        } else if (levels.value(parent.toInt()) != wantParent) {
          faults << QStringLiteral("HL %1 level %2 under %3").arg(hl).arg(level, parent);
        }
        // A child code of 1 needs a child next, 0 none.
        if (lastHl > 0) {
          const bool childNext = parent.toInt() == lastHlId;
          if ((lastHlChild == QLatin1String("1")) != childNext)
            faults << QStringLiteral("HL %1 child code %2").arg(lastHlId).arg(lastHlChild);
        }
        levels.insert(hl, level);
        lastHl = k;
        lastHlId = hl;
        lastHlChild = el(t, 4);
        if (level == QLatin1String("22")) {
          const QString sbr = set.value(k + 1);
          if (!sbr.startsWith(QStringLiteral("SBR*"))) faults << QStringLiteral("HL %1 without SBR").arg(hl);
          subscriberSbr01 = el(sbr, 1);
          // The institutional guide has no insurance type in the subscriber's SBR.
          if (institutional && !el(sbr, 5).isEmpty()) faults << QStringLiteral("HL %1: 2000B SBR05 is not used").arg(hl);
        }
        continue;
      }
      if (tid == QLatin1String("CLM")) {
        endClaim();
        inClaim = true;
      }
      if (inClaim) claimSegs << t;
    }
    endClaim();
    if (lastHl > 0 && lastHlChild != QLatin1String("0"))
      faults << QStringLiteral("last HL %1 child code %2").arg(lastHlId).arg(lastHlChild);
    i = j;
  }
  const QString iea = segs.last();
  if (gs06 != isa13) faults << QStringLiteral("GS06 %1 is not ISA13 %2").arg(gs06, isa13);
  if (el(iea, 2) != isa13) faults << QStringLiteral("IEA02 %1 is not ISA13 %2").arg(el(iea, 2), isa13);
  if (el(iea, 1) != QLatin1String("1")) faults << QStringLiteral("IEA01 %1").arg(el(iea, 1));
  return faults;
}

}  // namespace X12Structure
