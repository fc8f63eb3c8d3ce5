#pragma once

#include "database/DSDatabaseTableQuery.h"
#include "ui/DSPredicateEditorRowTemplate.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/sheets/DSImportDatabaseSheetNib.h"

#include <QList>

class DSImportDatabaseStep2ViewDelegate;
class DSPopover;
class DSPredicateEditor;
class QButtonGroup;
class QCheckBox;
class QComboBox;

// The popover of the database import's second step that narrows the
// selected table: conditions (a predicate editor whose rows offer each
// column the comparisons of its kind, in nested "All"/"Any" groups), a
// sort column with a direction worded for its kind, and whether a row
// limit keeps the first or the last rows. Every control writes straight
// into the step's active table query; closing the popover stores the
// editor's conditions in it, also when they were left as shown.
//
// Button ids: each sort-direction group has 1 ascending and 0 descending;
// the row-disposition group 0 first rows and 1 last rows.
//
// Main thread only. The step controller owns it, shows and refreshes it,
// and tears it down.
class DSDatabaseTableQueryOptionsViewDelegate : public DSStatDocumentViewDelegate
{
public:
    // The sort-direction groups, in the order sort_ascending_matrices()
    // holds them.
    enum SortKind
    {
        SortBoolean = 0,
        SortDate = 1,
        SortNumeric = 2,
        SortText = 3,
        SortTime = 4,
        SortUnknown = 5,
    };

    QString nibName() const override { return QStringLiteral("DatabaseTableQueryOptions"); }
    DSImportDatabaseStep2ViewDelegate *owner() const { return m_owner; }
    void setOwner(DSImportDatabaseStep2ViewDelegate *owner) { m_owner = owner; }

    // The editor's row templates for the columns: numeric, text, date,
    // time-of-day and boolean columns in that order of groups, each column
    // under its own name; bit and unknown columns offer none.
    static QList<DSPredicateEditorRowTemplate> rowTemplateArrayForColumns(const QList<DSDatabaseColumnInfoPtr> &columns);
    // The sort-direction group shown for a column kind code.
    static SortKind sortKindForColumnType(qint64 type);

    // The popover's widgets; all null before its file is built and after
    // teardown.
    const DSImportDatabaseSheetNib::QueryOptionsOutlets &outlets() const { return m_ui; }
    DSPopover *popover() const;
    QCheckBox *conditions_checkbox() const;
    DSPredicateEditor *conditions_predicate_editor() const;
    QCheckBox *sort_by_checkbox() const;
    QComboBox *sort_by_button() const;
    QButtonGroup *row_disposition_matrix() const;
    const QList<QButtonGroup *> &sort_ascending_matrices() const { return m_ui.sortMatrices; }
    // The view of a sort-direction group.
    QWidget *sortMatrixView(SortKind kind) const;

    // The owner's active table query (none with custom SQL or no selection).
    DSDatabaseTableQueryPtr activeTableQuery() const;

    // Shows the active query's options.
    void refreshView(QObject *sender) override;
    // The editor shows the active query's conditions (its default ones
    // while it has none), with the templates of its columns.
    void rebuildQueryPredicateEditor();
    // Closes the popover when it shows; otherwise shows it above the
    // sender.
    void showPopover(QWidget *sender);
    // The editor rebuilt for the active query, and its options shown.
    void popoverWillShow();
    // Stores the editor's conditions in the active query (also when they
    // are switched off); the owner's configure button goes off.
    void popoverWillClose();

    // Actions; each refreshes the popover.
    void setApplyQueryConditions(bool on);
    void setApplySortColumn(bool on);
    void setSortByColumn(int index);
    void setSortAscending(int tag);
    void setRowDisposition(int tag);

    void teardown() override;

protected:
    void didLoadNib() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DSImportDatabaseSheetNib::QueryOptionsOutlets m_ui{};
    DSImportDatabaseStep2ViewDelegate *m_owner = nullptr;
};
