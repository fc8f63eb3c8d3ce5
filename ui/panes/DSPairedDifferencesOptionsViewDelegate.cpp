/*
 * Builds the popover for paired differences in code and keeps its widgets in step with two
 * settings stored on the active table. User actions write a setting to the table, then go through
 * settingDidChange(), which refreshes the popover and has the document redraw. refreshView() runs
 * the other way, from table to widgets, and rebuilds the pop-up from the selected columns each
 * time. Choices are identified by the tag held as item data, not by position in the list.
 */
#include "ui/panes/DSPairedDifferencesOptionsViewDelegate.h"

#include "model/DSColumn.h"
#include "model/DSTable.h"
#include "ui/DSNib.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSPopover.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/ds_text_colour.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

const QString k_show = QStringLiteral("show_paired_differences");
const QString k_relative = QStringLiteral("paired_differences_relative_to");

// The object names are the keys that bind() looks up, so a rename has to be made in both places.
// Just the popover is returned; the other widgets are its descendants.
QObjectList buildPairedDifferencesPopover(QObject *)
{
    auto *popover = named(new DSPopover, QStringLiteral("paired_differences_popover"));
    auto *layout = new QVBoxLayout(popover);
    layout->addWidget(named(new QCheckBox(QStringLiteral("Show paired differences")),
                            QStringLiteral("show_paired_differences_button")));
    auto *relative = new QHBoxLayout;
    relative->addWidget(named(new QLabel(QStringLiteral("Relative to:")), QStringLiteral("relative_to_label")));
    relative->addWidget(named(new QComboBox, QStringLiteral("relative_to_button")), 1);
    layout->addLayout(relative);
    return {popover};
}

} // namespace

DSPairedDifferencesOptionsViewDelegate::DSPairedDifferencesOptionsViewDelegate() = default;

DSPairedDifferencesOptionsViewDelegate::~DSPairedDifferencesOptionsViewDelegate()
{
    DSStatDocumentPopoverViewDelegate::teardown();
}

void DSPairedDifferencesOptionsViewDelegate::registerNib()
{
    DSNib::registerNib(nibNameForClass(), buildPairedDifferencesPopover);
}

DSPairedDifferencesOptionsViewDelegate::Outlets DSPairedDifferencesOptionsViewDelegate::bind(const QObjectList &objects)
{
    return {
        .popover = ds_bind_outlet<DSPopover>(objects, "paired_differences_popover"),
        .showPairedDifferencesButton = ds_bind_outlet<QCheckBox>(objects, "show_paired_differences_button"),
        .relativeToLabel = ds_bind_outlet<QLabel>(objects, "relative_to_label"),
        .relativeToButton = ds_bind_outlet<QComboBox>(objects, "relative_to_button"),
    };
}

void DSPairedDifferencesOptionsViewDelegate::didLoadNib()
{
    m_ui = bind(top_level_objects());
    setPopover(m_ui.popover);
    QCheckBox *show = m_ui.showPairedDifferencesButton;
    // clicked comes from user action and not from setChecked(), so refreshView() can set the box
    // without writing the setting back.
    m_viewConnections << QObject::connect(show, &QCheckBox::clicked, this,
                                          [this, show] { setShowPairedDifferences(show); });
    QComboBox *button = m_ui.relativeToButton;
    // activated is likewise limited to the user's choice; clearing and refilling the list or
    // calling setCurrentIndex() does not trigger it.
    m_viewConnections << QObject::connect(button, &QComboBox::activated, this, [this, button](int index) {
        setRelativeTo(button->itemData(index).toLongLong());
    });
    DSStatDocumentPopoverViewDelegate::didLoadNib();
}

void DSPairedDifferencesOptionsViewDelegate::popoverWillShow()
{
    refreshView(popover());
}

void DSPairedDifferencesOptionsViewDelegate::rebuildButtonWithColumns(const QList<DSColumn *> &columns)
{
    // The outlets are null until the popover is built.
    if (!popover())
        return;
    QComboBox *button = m_ui.relativeToButton;
    button->clear();
    if (columns.size() < 2)
        return;
    button->addItem(columns.first()->name(), qint64(0));
    button->addItem(columns.last()->name(), qint64(1));
    if (columns.size() > 2) {
        button->insertSeparator(button->count());
        // A separator takes up an index of its own: three columns give positions 0 to 3 with tags
        // 0, 1, -1 and 2. Its explicit -1 keeps it apart from the real choices, as missing data
        // would convert to 0, the first column's tag.
        button->setItemData(button->count() - 1, qint64(-1));
        button->addItem(QStringLiteral("Previous"), qint64(2));
    }
}

void DSPairedDifferencesOptionsViewDelegate::refreshView(QObject *)
{
    DSDocumentContext *window = document();
    DSTable *table = window ? window->active_table() : nullptr;
    if (m_isRefreshing || !table || !popover())
        return;
    // Makes a nested call return at the check above; the flag falls back by itself when the
    // function is left.
    QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    const bool on = table->boolForKey(k_show);
    m_ui.showPairedDifferencesButton->setChecked(on);
    QLabel *label = m_ui.relativeToLabel;
    setTextColour(label, on ? ds_text_colour(label) : QColor(Qt::gray));
    QComboBox *button = m_ui.relativeToButton;
    button->setEnabled(on);
    const QList<DSColumn *> columns = window->selectedColumns();
    rebuildButtonWithColumns(columns);
    qint64 tag = table->integerForKey(k_relative);
    // With two columns the list has no "Previous" entry, and the column before the second is the
    // first, so tag 0 means the same. Only the display changes: the stored 2 stays and shows again
    // once more columns are selected.
    if (tag == 2 && columns.size() == 2)
        tag = 0;
    // findData() gives -1 when no entry has the tag, as with fewer than two columns, and the
    // pop-up then shows no choice.
    button->setCurrentIndex(button->findData(tag));
}

void DSPairedDifferencesOptionsViewDelegate::setRelativeTo(qint64 tag)
{
    DSDocumentContext *window = document();
    if (DSTable *table = window ? window->active_table() : nullptr) {
        table->setPrimitiveValue(qlonglong(tag), k_relative);
        settingDidChange(m_ui.relativeToButton);
    }
}

void DSPairedDifferencesOptionsViewDelegate::setShowPairedDifferences(QObject *sender)
{
    DSDocumentContext *window = document();
    if (DSTable *table = window ? window->active_table() : nullptr) {
        // The new state is read from the check box itself, whatever the sender is; the sender is
        // only passed on to the refresh.
        table->setPrimitiveValue(m_ui.showPairedDifferencesButton->isChecked(), k_show);
        settingDidChange(sender);
    }
}

void DSPairedDifferencesOptionsViewDelegate::settingDidChange(QObject *sender)
{
    refreshView(sender);
    if (DSDocumentContext *window = document())
        window->refreshViewNoTable(sender);
}
