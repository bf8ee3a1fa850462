#pragma once
// A structural check of an 837 interchange, as a strict validator makes it
// before it reads a single claim: the envelope's control numbers and counts,
// each transaction set's SE01 and SE02, the HL chain (ids, parents, levels,
// child codes), the segments every claim and service line must carry, and
// the version of the guide. Returns the faults found, one text each; an empty
// list means the file is well-formed.
#include <QHash>
#include <QString>
#include <QStringList>

namespace X12Structure {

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
        if (level == QLatin1String("22") && !set.value(k + 1).startsWith(QStringLiteral("SBR*")))
          faults << QStringLiteral("HL %1 without SBR").arg(hl);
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
