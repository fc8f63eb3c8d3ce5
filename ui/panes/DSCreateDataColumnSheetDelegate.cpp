/*
 * Turns the choices made in a sheet into a new stored column. The tag of the kind pop-up decides
 * both which option group shows and which entity is created, so the tags must match the Kind
 * values. Saving inserts the object into the document's store, sets its format, rows and name,
 * adds it to the table and calls the base's save. Only after that is the records pane rebuilt, so
 * that the new column has a grid cell to edit.
 */
#include "ui/panes/DSCreateDataColumnSheetDelegate.h"

#include "model/DSNumberFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "model/DSTimeDataColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/DSRecordsTableDelegate.h"
#include "ui/panes/DSRecordsViewDelegate.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The number style of a duration.
constexpr int durationStyle = 500;

// Kinds that share an entity are told apart later, by what saveSheet sets on the object. A tag of
// -1, nothing chosen, falls to the text column.
QString entityForKind(int kind)
{
    switch (kind) {
    case DSCreateDataColumnSheetDelegate::Number:
    case DSCreateDataColumnSheetDelegate::Duration:
        return QStringLiteral("DSNumericDataColumn");
    case DSCreateDataColumnSheetDelegate::DateAndTime:
    case DSCreateDataColumnSheetDelegate::TimeOfDay:
        return QStringLiteral("DSTimeDataColumn");
    default:
        return QStringLiteral("DSTextDataColumn");
    }
}

} // namespace

void DSCreateDataColumnSheetDelegate::didLoadNib()
{
    m_ui = DSRecordsNib::bindCreateColumnSheet(top_level_objects());
    DSStatDocumentSheetDelegate::didLoadNib();
    QObject::connect(m_ui.typeButton, &QComboBox::currentIndexChanged, this, [this] { refreshView(); });
    QPushButton *save = m_ui.saveButton;
    QObject::connect(save, &QAbstractButton::clicked, this, [this, save] { saveSheet(save); });
    QPushButton *cancel = m_ui.cancelButton;
    QObject::connect(cancel, &QAbstractButton::clicked, this, [this, cancel] { closeSheet(cancel); });
}

void DSCreateDataColumnSheetDelegate::teardown()
{
    // The old widgets must not be reached once they are gone.
    m_ui = {};
    DSStatDocumentSheetDelegate::teardown();
}

int DSCreateDataColumnSheetDelegate::selectedTag(const QComboBox *popUp)
{
    // An empty selection has index -1 and a null pop-up counts the same; -1 matches no Kind, so
    // refreshView then hides both option groups.
    return popUp && popUp->currentIndex() >= 0 ? popUp->currentData().toInt() : -1;
}

void DSCreateDataColumnSheetDelegate::refreshView()
{
    if (!m_ui.typeButton)
        return;
    const int kind = selectedTag(m_ui.typeButton);
    m_ui.numericOptions->setVisible(kind == Number);
    m_ui.durationOptions->setVisible(kind == Duration);
}

void DSCreateDataColumnSheetDelegate::showSheet(QWidget *window)
{
    if (QLineEdit *name = m_ui.nameField)
        name->clear();
    refreshView();
    DSStatDocumentSheetDelegate::showSheet(window);
}

void DSCreateDataColumnSheetDelegate::saveSheet(QObject *sender)
{
    DSTable *table = document() ? document()->active_table() : nullptr;
    // With the sheet not shown, or no active table, the base handles the call alone and nothing is
    // inserted.
    if (!isShown() || !table)
        return DSStatDocumentSheetDelegate::saveSheet(sender);
    const int kind = selectedTag(m_ui.typeButton);
    QLineEdit *name = m_ui.nameField;
    auto *column = static_cast<DSColumn *>(document()->managedObjectContext()->insertNewObject(entityForKind(kind)));
    // The class of the object made decides the branch; a text column matches neither cast and gets
    // no format.
    if (auto *numbers = ds_object_cast<DSNumericDataColumn>(column)) {
        numbers->makeDependencies();
        if (DSNumberFormatter *format = numbers->number_formatter()) {
            if (kind == Duration) {
                format->setNumber_style(durationStyle);
                format->setDuration_units_style(selectedTag(m_ui.durationStyleButton));
            } else {
                format->setNumber_style(selectedTag(m_ui.numericFormatButton));
            }
        }
    } else if (auto *times = ds_object_cast<DSTimeDataColumn>(column); times && kind == TimeOfDay) {
        times->setRelative_time_unit(1);
    }
    // Gives the column as many rows as the table has records before it joins the table: 12
    // records, 12 rows.
    column->addRows(table->num_records());
    column->setName(name ? name->text() : QString());
    // The column count as position puts the new column after the last one.
    table->insertNewColumns({column}, table->columns().size());
    DSStatDocumentSheetDelegate::saveSheet(sender);

    table->column_filter_records = QString();
    if (!m_pane)
        return;
    m_pane->rebuildRecordsTable();
    m_pane->refreshView(nullptr);
    // Nothing to type into in a table without records.
    const int gridColumn = m_pane->records_table_delegate()->gridColumnOfColumn(column);
    // Grid column 0 is passed over along with negative results.
    if (table->num_records() > 0 && gridColumn > 0)
        m_pane->records_table()->editCellWhenActive(0, gridColumn);
}
