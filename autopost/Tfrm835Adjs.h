#pragma once
#include <QAbstractItemModel>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariantMap>

#include "remittance/AutopostWindow.h"

class AutopostCheck;
class ChoiceDelegate;
class Database;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeView;

// The check's code rows (ADJCODES or REMCODES) with, under each, the
// carrier's stored mapping of the same key (APADJS or APREMS). Edits of a
// check row count for this check only, edits of a mapping row for the
// carrier's later checks too. Edits stay pending until submit() writes them
// (each table in one transaction) or cancel() drops them.
class CodeMappingsModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  struct ColumnDef {
    QString name;
    enum Kind { Text, Code, Logical, ReadOnly } kind;
    bool inMapping = true;  // the mapping row has the column too
  };
  // keys: the key columns after InsuranceCode.
  CodeMappingsModel(const QString& checkTable, const QString& mappingTable, const QStringList& keys,
                    const QList<ColumnDef>& columns, QObject* parent = nullptr);

  void load(Database& checkDb, Database& mappingDb, const QString& insuranceCode);
  void clear();
  bool hasPendingEdits() const { return !checkEdits_.isEmpty() || !mappingEdits_.isEmpty(); }
  // Writes the pending edits of the check rows, then of the mapping rows.
  void submitCheckRows();
  void submitMappingRows();
  void cancel();

  // The index of a cell: of a check row, or with mapping of its mapping row
  // (invalid when there is none).
  QModelIndex cell(const QStringList& key, const QString& column, bool mapping = false) const;
  int columnOf(const QString& name) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  struct Row {
    QVariantMap check;
    QVariantMap mapping;  // empty: the carrier has no mapping of the key
  };
  QStringList keyOf(const QVariantMap& row) const;
  void write(Database* db, const QString& table, const QHash<int, QVariantMap>& edits, bool mapping);

  QString checkTable_, mappingTable_;
  QStringList keys_;
  QList<ColumnDef> columns_;
  QList<Row> rows_;
  QHash<int, QVariantMap> checkEdits_, mappingEdits_;
  Database* checkDb_ = nullptr;
  Database* mappingDb_ = nullptr;
};

// "ERA Autopost Adjustment List": the check's adjustment reason codes and
// remark codes with the carrier's mappings, the carrier's default codes and
// its posting rules, reviewed before the check is reviewed and posted.
// "Cancel" (Esc) leaves every edit unsaved; "Continue and Review" and
// "Continue and Post" save them (FinishReview) and tell the caller what to do.
class Tfrm835Adjs : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm835Adjs(QWidget* parent = nullptr);

  QPushButton* btnCancel;            // "Cancel", result Cancel
  QPushButton* btnContinueReview;    // "Continue and Review", result OK
  QPushButton* btnContinuePost;      // "Continue and Post", result Yes
  QLabel* lblInsurance;              // "Insurance " + code and the carrier's name
  // The carrier's default codes: MWINS (and one of InsuranceCodes).
  QComboBox* lcbPayment;             // "Default Payment Code", MWPRO type I
  QComboBox* lcbAdjustment;          // "Default Write Off Code", type T
  QComboBox* lcbAdjustmentTakeback;  // "Default Take Back Code", type V
  QComboBox* lcbPaymentTakeback;     // InsuranceCodes.PaymentTakebackCode, type V
  QComboBox* lcbDeductible;          // "Default Deductible Code", type P
  QComboBox* lcbWithhold;            // "Default Withhold Code", type U
  // The carrier's posting rules (InsuranceCodes).
  QCheckBox* cbApply1CentCharges;
  QCheckBox* cbModifyCrossOverStatus;
  QCheckBox* cbUseAlternativeLookup;
  QCheckBox* cbApplyReversals;
  QComboBox* cbWhenAdjustmentCausesCredit;
  QTabWidget* cxGrid1;
  QTreeView* viewAdjustmentCodes;  // tab "Adjustment Codes"
  QTreeView* viewRemarkCodes;      // tab "Remark Codes"
  CodeMappingsModel* adjustmentCodes;
  CodeMappingsModel* remarkCodes;
  ChoiceDelegate* adjustmentCodeChoice;

  // The pick list of a default-code box: the MWPRO codes of that type that
  // are active, as ("Code 1", "Description").
  static QList<QPair<QString, QString>> procedureCodes(Database& practice, const QStringList& types);

  // Shows the window for the check and returns how it was left. Under a
  // dialog script the script answers "Cancel" (the default),
  // "Continue and Review" or "Continue and Post".
  ModalResult Execute(AutopostCheck& check);

  // The show handler: tables, the carrier's rules normalised, pick lists.
  void FormShow();
  // Both Continue buttons: every pending edit saved, zero-paid lines and all
  // line adjustments cleared for the review that follows.
  void FinishReview();
  void btnCancelClick();
  void btnContinueReviewClick();
  void btnContinuePostClick();

 signals:
  // The window stands on the check with its rows and pick lists filled.
  void shown();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showCarrier();
  void bindDefaultCode(QComboBox* box, const QString& field, bool rules);

  AutopostCheck* check_ = nullptr;
  ModalResult result_ = ModalResult::None;
  bool showing_ = false;
};
