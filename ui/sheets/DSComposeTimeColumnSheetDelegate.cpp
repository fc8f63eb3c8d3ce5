/*
 * Edits a time composition: one button group chooses the clock, another whether the time falls on
 * a date column, and pop-ups supply the inputs. showSheet() fills each pop-up through
 * canAddColumn() and restores the choices, refreshView() enables the pop-ups in use, and
 * saveSheet() writes everything back before finishSave() ends the work. A disabled pop-up keeps
 * its selection, which is saved too.
 */
#include "ui/sheets/DSComposeTimeColumnSheetDelegate.h"

#include "derived/DSTimeCompositionColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"

#include <QButtonGroup>
#include <QComboBox>

namespace {

using Composition = DSTimeCompositionColumn;

} // namespace

QButtonGroup *DSComposeTimeColumnSheetDelegate::hour_matrix() const
{
    return m_ui.hourMatrix;
}

QButtonGroup *DSComposeTimeColumnSheetDelegate::date_matrix() const
{
    return m_ui.dateMatrix;
}

QComboBox *DSComposeTimeColumnSheetDelegate::hour12_button() const
{
    return m_ui.hour12Button;
}

QComboBox *DSComposeTimeColumnSheetDelegate::am_pm_button() const
{
    return m_ui.amPmButton;
}

QComboBox *DSComposeTimeColumnSheetDelegate::hour24_button() const
{
    return m_ui.hour24Button;
}

QComboBox *DSComposeTimeColumnSheetDelegate::minute_button() const
{
    return m_ui.minuteButton;
}

QComboBox *DSComposeTimeColumnSheetDelegate::date_button() const
{
    return m_ui.dateButton;
}

void DSComposeTimeColumnSheetDelegate::showForColumn(DSDocumentContext *document, DSTimeCompositionColumn *column,
                                                     const QList<DSColumn *> &inputs)
{
    showSheetOf(document, QStringLiteral("compose_time_column_sheet_delegate"), column, inputs);
}

void DSComposeTimeColumnSheetDelegate::didLoadNib()
{
    DSTimeCompositionSheetDelegate::didLoadNib();
    m_ui = bind(top_level_objects());
    for (QButtonGroup *group : {m_ui.hourMatrix, m_ui.dateMatrix})
        QObject::connect(group, &QButtonGroup::idClicked, this, [this] { refreshView(nullptr); });
}

bool DSComposeTimeColumnSheetDelegate::canAddColumn(DSColumn *column, const QComboBox *popup) const
{
    // The null test has to come first: before the interface is built the accessors return null, so
    // a null pop-up would compare equal to hour12_button().
    if (!popup || !column)
        return false;
    if (popup == hour12_button() || popup == hour24_button() || popup == minute_button())
        return ds_kind_cast<DSNumericColumn>(column);
    if (popup == date_button())
        return ds_kind_cast<DSTimeColumn>(column);
    // A column that is not text, say one of codes 0 and 1, qualifies once it is treated as
    // categories and has labels, which can then carry the AM/PM wording.
    if (popup == am_pm_button())
        return ds_kind_cast<DSTextColumn>(column) ||
               (column->treat_as_categories() && !column->category_labels().isEmpty());
    return false;
}

void DSComposeTimeColumnSheetDelegate::populateColumnsForButton(QComboBox *popup, DSColumn *selected)
{
    // The filter captures the pop-up because the answer depends on it: the same column may pass
    // for one and fail for another.
    fillPopup(popup, [this, popup](DSColumn *column) { return canAddColumn(column, popup); }, selected);
}

void DSComposeTimeColumnSheetDelegate::showSheet(QWidget *window)
{
    DSDocumentContext *document = this->document();
    if (document && !document->attached_sheet() && !isShown()) {
        Composition *column = time_composition_column();
        const auto part = [column](Composition::Slot slot) { return column ? column->partAt(slot) : nullptr; };
        populateColumnsForButton(hour12_button(), part(Composition::Hour12Slot));
        populateColumnsForButton(hour24_button(), part(Composition::Hour24Slot));
        populateColumnsForButton(am_pm_button(), part(Composition::AmPmSlot));
        populateColumnsForButton(minute_button(), part(Composition::MinuteSlot));
        populateColumnsForButton(date_button(), part(Composition::DateSlot));
        checkId(hour_matrix(), column ? int(column->hour_input_type()) : int(Composition::Hour24));
        // The date group uses id 1 for a date column and 0 for none. It is read back as greater
        // than 0, so a negative id also means no date.
        checkId(date_matrix(), column && column->has_date_input() ? 1 : 0);
        refreshView(nullptr);
    }
    DSTimeCompositionSheetDelegate::showSheet(window);
}

void DSComposeTimeColumnSheetDelegate::refreshView(QObject *)
{
    const int hour = checkedId(hour_matrix());
    const bool onDate = checkedId(date_matrix()) > 0;
    const auto enable = [](QWidget *control, bool on) {
        if (control)
            control->setEnabled(on);
    };
    enable(hour12_button(), hour == Composition::Hour12);
    enable(am_pm_button(), hour == Composition::Hour12);
    enable(hour24_button(), hour == Composition::Hour24);
    enable(date_button(), onDate);
    // No button governs the minute; it is optional through its selection, so the pop-up stays
    // enabled under either clock.
    enable(minute_button(), true);
}

void DSComposeTimeColumnSheetDelegate::saveSheet(QObject *sender)
{
    if (!canSave())
        return;
    Composition *column = columnToSave();
    if (!column)
        return;
    const int hour = checkedId(hour_matrix());
    const bool onDate = checkedId(date_matrix()) > 0;
    // Only the two clock ids are stored as they are. Any other id, such as that of a group with
    // nothing checked, becomes NoHour.
    column->setHour_input_type(hour == Composition::Hour12 || hour == Composition::Hour24 ? hour : Composition::NoHour);
    column->setHas_date_input(onDate);
    column->setHour12_input(columnOfPopup(hour12_button()));
    column->setHour24_input(columnOfPopup(hour24_button()));
    column->setAm_pm_input(columnOfPopup(am_pm_button()));
    column->setMinute_input(columnOfPopup(minute_button()));
    column->setDate_input(columnOfPopup(date_button()));
    // Taken from the input stored above, so it must follow setMinute_input(); the flag then agrees
    // with the column.
    column->setHas_minute_input(column->minute_input() != nullptr);
    // Takes both for a 0: the date choice without a picked column gets 1, and so does a column
    // left selected in the disabled date pop-up.
    column->setRelative_time_unit(onDate && column->date_input() ? 0 : 1);
    finishSave(column, sender);
}
