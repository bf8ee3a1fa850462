#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVariantMap>

// The 835 viewer's rows: the checks of the 835 index (EOBS), in the index's
// list order (payment date, then payer name), one column per EOBS column in
// the order the viewer shows them. Only Printed, Archived and
// MedisoftInsuranceCode can be edited. An edit is held as the row's pending
// edit, as a record being edited is, until the window saves it (when the row
// is left, before a command works on it) or discards it; row() gives the row
// with its pending values.
class EobsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    Applied,
    Recorded,
    Printed,
    Archived,
    PaymentDate,
    PaymentAmount,
    MedisoftInsuranceCode,
    PayerName,
    PayeeName,
    PaymentMethod,
    Check_EFT_Number,
    PayerID,
    PayerSecondID,
    PayeeID,
    PayeeSecondID,
    Credit_Debit,
    InterchangeControl,
    TransactionSetControl,
    FileName,
    DepositID,
    ID,
    BPR10,
    BPR11,
    TRN03,
    TRN04,
    ColumnCount
  };
  // The EOBS column shown in a grid column.
  static QString columnName(int column);
  static int columnOf(const QString& name);  // -1 when not shown

  explicit EobsModel(QObject* parent = nullptr);

  // Replaces the rows (pending edits go with them); sorted into list order.
  void setRows(QList<QVariantMap> rows);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // A row with its pending values, and its ID.
  QVariantMap row(int r) const;
  qint64 idAt(int r) const;
  int rowOfId(qint64 id) const;  // -1 when absent

  // The practice's carriers by Code, for the carrier cell (it shows the Name).
  void setCarrierNames(const QHash<QString, QString>& names);
  QString carrierName(const QString& code) const { return carrierNames_.value(code); }

  // Pending edits: row ID to the changed columns and their new values.
  bool hasPendingEdits() const { return !pending_.isEmpty(); }
  const QMap<qint64, QVariantMap>& pendingEdits() const { return pending_; }
  bool hasPendingEdit(qint64 id) const { return pending_.contains(id); }
  // A column set by the program as part of the row's pending edit.
  void editValue(int r, const QString& column, const QVariant& value);
  // The pending values of a row become its stored values (after they were
  // written), or are dropped.
  void acceptPending(qint64 id);
  void discardPending(qint64 id);
  void discardAllPending();
  // A stored value changed by a command (written already).
  void setStored(int r, const QString& column, const QVariant& value);

 signals:
  // The user chose a carrier in the grid (the cell's validation): the window
  // maps the payer to it before the code becomes the row's pending value.
  void carrierEdited(int row, const QString& code);

 private:
  void changed(int r, int column);
  QList<QVariantMap> rows_;
  QMap<qint64, QVariantMap> pending_;
  QHash<QString, QString> carrierNames_;
};

// The viewer's filter: none, or one condition (a column equal to a value)
// with the caption the grid's filter shows. A logical compared with false
// hides the rows where it is empty too. Without a sort chosen in the grid,
// the rows keep the list order.
class EobsFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit EobsFilter(QObject* parent = nullptr);

  void clear();
  void setCondition(int column, const QVariant& value, const QString& caption);
  bool isActive() const { return column_ >= 0; }
  QString caption() const { return caption_; }
  int conditionColumn() const { return column_; }
  QVariant conditionValue() const { return value_; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  int column_ = -1;
  QVariant value_;
  QString caption_;
};
