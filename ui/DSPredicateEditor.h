#pragma once

#include "platform/predicate/DSCompoundPredicate.h"
#include "platform/predicate/DSPredicate.h"
#include "ui/DSPredicateEditorRowTemplate.h"

#include <QList>
#include <QWidget>

#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QMenu;
class QTimeEdit;
class QVBoxLayout;

// An editor of an OR of comparisons, one row each: a key pop-up, an
// operator pop-up and a value (a pop-up of constants or a typed entry), with
// buttons that add a row below and remove the row. The row templates decide
// what each key offers; a key's operators are those of its templates, and
// the chosen operator picks the first template that offers it.
//
// A typed value is a text field (as narrow as its template asks), followed
// by a pop-up of units when the template shows its number in units (a
// duration), or an hour-and-minute picker for a time of day.
//
// A member no template can show keeps a read-only row of its own text, so
// editing never drops what was stored.
//
// The rows may be rebuilt (setObjectValue(), clear()) from a receiver of
// predicateEdited(): the removed rows' controls outlive the signal that
// their own edit sent.
//
// With compound types set, the rows form a tree instead: the first row is
// an "All"/"Any of the following are true" group, and groups nest, each
// row indented under its group. The add button's menu then also adds a
// group, and removing a group removes what it holds.
//
// Main thread only.
class DSPredicateEditor : public QWidget
{
    Q_OBJECT

public:
    explicit DSPredicateEditor(QWidget *parent = nullptr);
    ~DSPredicateEditor() override;

    // Replaces the templates; the rows are cleared.
    void setRowTemplates(QList<DSPredicateEditorRowTemplate> templates);
    const QList<DSPredicateEditorRowTemplate> &rowTemplates() const { return m_templates; }
    // The compound types a group row offers, in its pop-up's order (And
    // "All", Or "Any"); none (the default) keeps the flat OR of rows. The
    // rows are cleared.
    void setCompoundTypes(QList<DSCompoundPredicateType> types);
    const QList<DSCompoundPredicateType> &compoundTypes() const { return m_compoundTypes; }

    // One row per member of the compound (or for the one comparison); none
    // for null. With compound types, one row per node of the tree; a lone
    // comparison shows inside an "All" group.
    void setObjectValue(const DSPredicatePtr &predicate);
    // The OR of the rows, in row order (an empty OR without rows). With
    // compound types, the tree of the rows (null without rows). A typed
    // value that cannot be read is kept as the text typed.
    DSPredicatePtr objectValue() const;
    void clear();

    // Whether the rows can be changed; the controls are disabled otherwise.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // Adds a row of the first template after the row (at the end for -1).
    // With compound types the new row goes into the row's group (as its
    // first member when the row is a group); into a new "All" group when
    // there are no rows.
    void addRow(int after = -1);
    // With compound types: adds an "All" group holding one row of the
    // first template, placed as addRow places a row.
    void addCompoundRow(int after = -1);
    // Removes the row; a group goes with every row it holds.
    void removeRow(int row);
    int rowCount() const;
    // The row's nesting depth (0 for the outer group) and whether it is a
    // group.
    int rowDepth(int row) const;
    bool rowIsCompound(int row) const;
    // The row's group pop-up ("All", "Any"); hidden on a comparison row.
    QComboBox *rowCompoundButton(int row) const;
    // The menu of the row's add button: "Add Condition", "Add Group"; null
    // without compound types.
    QMenu *rowAddMenu(int row) const;
    // The row's controls, for tests and accessibility: its text as
    // displayed ("value is less than or equal to -99"), the keys of its key
    // pop-up, and the entries of its value pop-up (empty for a typed value).
    QString rowText(int row) const;
    QStringList rowKeys(int row) const;
    QStringList rowPopupValues(int row) const;
    // The row's key pop-up (hidden on a group row).
    QComboBox *rowKeyButton(int row) const;
    // The row's typed-value controls (hidden where its template has none).
    QLineEdit *rowTextField(int row) const;
    QComboBox *rowUnitsButton(int row) const;
    QTimeEdit *rowTimePicker(int row) const;

    // The words shown for an operator: "is", "begins with", ...
    static QString operatorTitle(DSPredicateOperatorType type);

Q_SIGNALS:
    // The user changed the rows: a key, operator, group type or value
    // chosen, a typed value finished, a row added or removed. Changes made
    // through the functions above do not announce themselves.
    void predicateEdited();

private:
    struct Row;
    Row *insertRow(int at, int depth = 0);
    // Takes a removed row's widget out of the editor and deletes it once
    // control returns to the event loop.
    void discardRowWidget(QWidget *widget);
    // Makes the row a group of the type.
    void makeCompound(Row *row, DSCompoundPredicateType type);
    // The rows of the predicate at depth, inserted from at; the index after
    // them.
    int showNode(const DSPredicatePtr &predicate, int at, int depth);
    // A comparison row that shows the member, or a read-only row of it.
    void showMember(Row *row, const DSPredicatePtr &member);
    // The node of the group or comparison at the row; *next is the index
    // after its subtree.
    DSPredicatePtr treeNode(int row, int *next) const;
    // The index where a row added after the row goes, and its depth.
    std::pair<int, int> placeAfter(int after) const;
    // The index after the row's subtree.
    int subtreeEnd(int row) const;
    void chooseKey(Row *row, const QString &key);
    void chooseOperator(Row *row, DSPredicateOperatorType type);
    void showComparison(Row *row, const DSComparisonPredicate &comparison);
    DSPredicatePtr rowPredicate(const Row &row) const;
    int rowIndex(const Row *row) const;

    QList<DSPredicateEditorRowTemplate> m_templates;
    QList<DSCompoundPredicateType> m_compoundTypes;
    std::vector<std::unique_ptr<Row>> m_rows;
    QVBoxLayout *m_layout;
    bool m_editable = true;
};
