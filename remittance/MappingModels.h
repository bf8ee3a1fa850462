#pragma once
#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariantMap>

// Models over the ERA mapping tables (MappingTables.h) for the grids of the
// ERA setup and of the auto-post window. Each reads its rows from the
// mapping tables' folder database (PracticeProductDirectory) on reload();
// cell edits are kept in the model and written by submit() (connect it to
// the view's change of current row) or submitAll() (on every way out of the
// window). Rows can be neither inserted nor deleted here. Logical columns
// show as check boxes (Qt::CheckStateRole); a database failure while writing
// is raised as DbError and the edits stay pending.

// Level 1: the carriers' posting rules (InsuranceCodes), by InsuranceCode.
class CarrierRulesModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    InsuranceCode,        // read-only
    PaymentTakebackCode,  // read-only
    Apply1CentCharges,
    UseAlternativeLookup,
    WhenAdjustmentCausesCredit,  // one of MappingTables::creditChoices()
    ModifyCrossOverStatus,
    ApplyReversals,
    ColumnCount
  };
  explicit CarrierRulesModel(QObject* parent = nullptr);

  // The folder whose database holds the tables (PracticeProductDirectory).
  void setFolder(const QString& folder) { folder_ = folder; }
  // Reads the rows again; pending edits are dropped (submit them first).
  void reload();
  QString carrierAt(int row) const;
  bool hasPendingEdits() const { return !dirty_.isEmpty(); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 public slots:
  bool submit() override;  // writes every pending edit
  void submitAll() { submit(); }

 private:
  QString folder_;
  QList<QVariantMap> rows_;
  QSet<int> dirty_;
};

// Level 2: one carrier's adjustment mappings (APADJS), grouped by GroupCode:
// the top level holds one row per group code, the mappings below it are
// sorted by ReasonCode. The key (InsuranceCode, GroupCode, ReasonCode) is
// read-only.
class AdjustmentMappingsModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  enum Column {
    ReasonCode,  // read-only; a group row shows its GroupCode here
    AdjustmentCode,
    Apply,
    ApplySecondary,
    ApplyZeroPayment,
    ApplyReversal,
    ChallengeClaim,
    StatementNote,
    ColumnCount
  };
  explicit AdjustmentMappingsModel(QObject* parent = nullptr);

  void setFolder(const QString& folder) { folder_ = folder; }
  // The carrier whose mappings are shown; reads them. Pending edits of the
  // carrier shown before are written first.
  void setCarrier(const QString& insuranceCode);
  QString carrier() const { return carrier_; }
  void reload();
  bool hasPendingEdits() const { return !dirty_.isEmpty(); }

  // The index of a mapping's cell (invalid when not shown).
  QModelIndex mappingIndex(const QString& groupCode, const QString& reasonCode, int column) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 public slots:
  bool submit() override;
  void submitAll() { submit(); }

 private:
  struct Group {
    QString groupCode;
    QList<QVariantMap> rows;
  };
  QVariantMap* rowAt(const QModelIndex& index);
  const QVariantMap* rowAt(const QModelIndex& index) const;

  QString folder_;
  QString carrier_;
  QList<Group> groups_;
  QSet<QPair<int, int>> dirty_;  // (group, row)
};

// The practice's procedure codes that an adjustment may be posted under
// (MWPRO "Type" P, T or U, not "Inactive"), as ("Code 1", "Description"),
// in code order.
QList<QPair<QString, QString>> adjustmentProcedureCodes();

// Cell editor with a fixed list of choices: the item's text is stored, the
// list shows the text and, where given, a description beside it.
class ChoiceDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  ChoiceDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
  void setChoices(const QList<QPair<QString, QString>>& choices) { choices_ = choices; }
  const QList<QPair<QString, QString>>& choices() const { return choices_; }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  QList<QPair<QString, QString>> choices_;
};
