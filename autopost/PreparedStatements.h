#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "platform/Database.h"

// The statements of a posting unit or a review, each prepared once and run
// straight on the engine with its bound values as often as the check's lines
// need it.
class PreparedStatements {
 public:
  explicit PreparedStatements(Database& db) : db_(db) {}

  // Runs the statement; a SELECT stands on its first row (if any) until
  // finish() or the next run.
  NativeStatement& run(const QString& sql, const QVariantMap& params = {}, const QString& table = QString()) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) it = cache_.insert(sql, std::make_shared<NativeStatement>(db_, sql, table));
    NativeStatement& s = **it;
    s.run(params);
    return s;
  }
  // Whether the SELECT finds a row.
  bool exists(const QString& sql, const QVariantMap& params = {}) {
    NativeStatement& s = run(sql, params);
    const bool found = s.hasRow();
    s.finish();
    return found;
  }
  QVariant scalar(const QString& sql, const QVariantMap& params = {}) {
    NativeStatement& s = run(sql, params);
    const QVariant v = s.value(0);
    s.finish();
    return v;
  }
  QList<QVariantMap> rows(const QString& sql, const QVariantMap& params = {}) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) it = cache_.insert(sql, std::make_shared<NativeStatement>(db_, sql));
    NativeStatement& s = **it;
    QList<QVariantMap> out;
    for (bool row = s.run(params); row; row = s.next()) {
      QVariantMap r;
      for (int i = 0; i < s.columnCount(); ++i) r.insert(s.columnName(i), s.value(i));
      out << r;
    }
    s.finish();
    return out;
  }
  // One row of forEach, its columns found by name (looked up once per run).
  class Row {
   public:
    Row(const NativeStatement& s, const QHash<QString, int>& columns) : s_(s), columns_(columns) {}
    QVariant value(const char* column) const { return s_.value(columns_.value(QString::fromLatin1(column), -1)); }

   private:
    const NativeStatement& s_;
    const QHash<QString, int>& columns_;
  };
  // Runs a SELECT and hands each row to f, without copying it into a map.
  template <typename F>
  void forEach(const QString& sql, F f, const QVariantMap& params = {}) {
    NativeStatement& s = run(sql, params);
    QHash<QString, int> columns;
    for (int i = 0; i < s.columnCount(); ++i) columns.insert(s.columnName(i), i);
    for (bool row = s.hasRow(); row; row = s.next()) f(Row(s, columns));
    s.finish();
  }
  Database& db() { return db_; }

 private:
  Database& db_;
  QHash<QString, std::shared_ptr<NativeStatement>> cache_;
};
