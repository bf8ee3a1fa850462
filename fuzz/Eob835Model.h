#pragma once
// The 835 index's rule for which sets of a file are checks, read plainly from
// the file's lines (one segment a line), for the targets that check the
// index's rows against it.
#include <QString>
#include <QStringList>

namespace Fuzz {

// A set's identity as the index keys it; an absent value is not an empty one.
struct SetIdentity {
  QString isa13, gs06, st02;
  bool hasIsa13 = false, hasGs06 = false, hasSt02 = false;
  // Whether a row of this identity already stands for the set: an absent or
  // empty group matches any group, as rows from before groups counted do.
  bool covers(const SetIdentity& o) const {
    return hasIsa13 == o.hasIsa13 && isa13 == o.isa13 && hasSt02 == o.hasSt02 && st02 == o.st02 &&
           (!hasGs06 || gs06.isEmpty() || gs06 == o.gs06);
  }
};

// The ST02 of each set closed by an SE, in file order, each check once: a set
// whose identity an earlier one holds is a repeat, not a second check. Values
// are cut to the index's column width of 15.
inline QStringList closedSets(const QStringList& lines, QChar element, QChar terminator) {
  QStringList out;
  QList<SetIdentity> seen;
  bool open = false;
  SetIdentity current, interchange;
  for (QString line : lines) {
    if (!terminator.isNull()) line.remove(terminator);
    const QStringList el = line.split(element);
    const QString& id = el.first();
    if (id == QLatin1String("ISA")) {
      interchange.hasIsa13 = el.size() > 13;
      interchange.isa13 = el.value(13).left(15);
      interchange.hasGs06 = false;
      interchange.gs06.clear();
    } else if (id == QLatin1String("GS")) {
      interchange.hasGs06 = el.size() > 6;
      interchange.gs06 = el.value(6).left(15);
    } else if (id == QLatin1String("ST")) {
      open = true;
      current = interchange;
      current.hasSt02 = el.size() > 2;
      current.st02 = el.value(2).left(15);
    } else if (id == QLatin1String("SE") && open) {
      open = false;
      bool repeat = false;
      for (const SetIdentity& s : seen) repeat = repeat || s.covers(current);
      if (repeat) continue;
      seen << current;
      out << current.st02;
    }
  }
  return out;
}

// The terminator the intake hands the index: the 106th character of an ISA
// line of that length, none otherwise.
inline QChar lineTerminator(const QStringList& lines) {
  return !lines.isEmpty() && lines.first().size() == 106 ? lines.first().at(105) : QChar();
}

}  // namespace Fuzz
