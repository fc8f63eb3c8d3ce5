#pragma once

#include "model/DSRowMask.h"
#include "platform/store/DSFreedObjectsWatch.h"
#include "ui/document/DSStatDocumentPopoverViewDelegate.h"

#include <QList>
#include <QObjectList>
#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <utility>

class DSManagedObject;
class DSPartition;
class DSPartitionCutoffsTableDelegate;
class DSDocumentContext;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

// The base of the popovers that edit one partition of a column (how its
// values are cut into groups): the partition being edited and the row mask
// its counts are taken under. The document keeps one popover of each kind
// (numeric, text, time) and opens the one of the partition's class
// (DSDocumentContext::showPopoverForPartition).
//
// The mask is a snapshot: it stays valid while the popover is open, also
// when the document makes new masks meanwhile. Main thread only.
class DSPartitionViewDelegate : public DSStatDocumentPopoverViewDelegate
{
public:
    DSPartitionViewDelegate();
    ~DSPartitionViewDelegate() override;

    // Registers the three popovers' interface files and makes every
    // document open them for partitions of their classes.
    static void registerPartitionPopovers();
    // The document's popover for the partition's class, made (a child of
    // the document, with its interface file loaded) on first use; null for
    // a partition of no known class.
    static DSPartitionViewDelegate *controllerForPartition(DSDocumentContext *document, DSManagedObject *partition);

    // Keeps the partition and the mask (null: every record), then closes the
    // popover when it is shown, else shows it at the view's edge. A
    // partition the document's context is about to destroy closes the
    // popover first.
    void showWithPartition(DSPartition *partition, DSRowMaskRef mask, QWidget *view, int edge);

    // The partition being edited, null while the popover is closed.
    DSPartition *partition() const { return m_partition; }
    const DSRowMaskRef &mask() const { return m_mask; }

    void teardown() override;

    // Parts the interface files share: the radio cells of the partition
    // types (a button group "partition_type_group", ids the tags) in a view
    // "partition_type_matrix"; the quantile-count pop-up
    // ("quantile_count_button", items tagged with the count) in its options
    // view; the options view of custom cut-offs (a text field, add and
    // delete buttons, named by prefix); the table of groups
    // ("cutoffs_table").
    static QWidget *typeMatrix(const QList<std::pair<QString, int>> &types);
    static QWidget *quantileOptions();
    static QWidget *customCutoffOptions(const QString &prefix);
    static QTableView *cutoffsTable();

    // The shared parts of a file that holds them all (the numeric and the
    // text popover's); all null before connectSharedControls() and after
    // teardown.
    struct SharedOutlets
    {
        QButtonGroup *partitionTypeGroup;
        QWidget *quantileOptionsView;
        QComboBox *quantileCountButton;
        QWidget *customOptionsView;
        QLineEdit *customTextField;
        QPushButton *customAddButton;
        QPushButton *customDeleteButton;
        QTableView *cutoffsTable;
    };
    // The shared parts among the objects a file built, the custom cut-off
    // controls named by the prefix; a part missing is fatal.
    static SharedOutlets bindShared(const QObjectList &topLevelObjects, const QString &customPrefix);
    const SharedOutlets &sharedOutlets() const { return m_shared; }

    QButtonGroup *typeGroup() const;
    QComboBox *quantileCountButton() const;
    QTableView *cutoffs_table() const;
    DSPartitionCutoffsTableDelegate *cutoffsSource() const { return m_cutoffs.get(); }
    // The custom cut-off controls.
    QLineEdit *customTextField() const;
    QPushButton *customAddButton() const;
    QPushButton *customDeleteButton() const;

protected:
    // Before the popover shows: refreshView().
    void popoverWillShow() override;
    // The popover (outlet "partition_popover") is watched from here on.
    void didLoadNib() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The end of every action: the popover and the document's panes follow
    // the changed partition.
    void partitionDidChange(QObject *sender);
    // The system beep of a refused entry.
    void beep();

    // Binds the shared parts and wires the type cells, the quantile pop-up,
    // the table's selection and the custom cut-off controls named by prefix
    // (Return in the field or the add button adds, the delete button
    // deletes) to the actions; the table gets its data source.
    struct SharedActions
    {
        std::function<void(int)> setType;
        std::function<void(qint64)> setQuantileCount;
        std::function<void()> selectionChanged, addCutoff, deleteCutoffs;
    };
    void connectSharedControls(const QString &customPrefix, SharedActions actions);
    // Selects the cell and the pop-up item of the tags.
    void showTypeAndQuantileCount(qint64 type, qint64 quantileCount);
    // Selects the rows again after a recount and enables deleting while a
    // row other than the one without a cut-off (lockedRow) is selected.
    void reselectCutoffRows(const std::set<int> &rows, int lockedRow);
    // The selected rows of the table of groups.
    std::set<int> selectedCutoffRows() const;

    QList<QMetaObject::Connection> m_connections;

private:
    DSPartition *m_partition = nullptr;
    DSRowMaskRef m_mask;
    std::unique_ptr<DSPartitionCutoffsTableDelegate> m_cutoffs;
    SharedOutlets m_shared{};
    DSFreedObjectsWatch m_freedWatch;
};
