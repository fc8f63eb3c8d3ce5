/*
 * Edits a date composition through two button groups, a check box and one pop-up per possible
 * input. showSheet() loads them from the edited column, or with defaults for a new one;
 * refreshView() enables the controls that the checked choices use, and saveSheet() writes the
 * choices back. The 100-year window is held as its first year alone, from which both year fields
 * are redrawn. A month with a day has no button of its own: it is Month plus the check box,
 * translated on loading and on saving.
 */
#include "ui/sheets/DSComposeDateColumnSheetDelegate.h"

#include "derived/DSTimeCompositionColumn.h"
#include "model/DSNumericColumn.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {

using Composition = DSTimeCompositionColumn;

bool isNumeric(DSColumn *column)
{
    return ds_kind_cast<DSNumericColumn>(column);
}

} // namespace

QButtonGroup *DSComposeDateColumnSheetDelegate::year_matrix() const
{
    return m_ui.yearMatrix;
}

QButtonGroup *DSComposeDateColumnSheetDelegate::subyear_matrix() const
{
    return m_ui.subyearMatrix;
}

QLineEdit *DSComposeDateColumnSheetDelegate::constant_year_field() const
{
    return m_ui.constantYearField;
}

QComboBox *DSComposeDateColumnSheetDelegate::two_digit_year_button() const
{
    return m_ui.twoDigitYearButton;
}

QComboBox *DSComposeDateColumnSheetDelegate::four_digit_year_button() const
{
    return m_ui.fourDigitYearButton;
}

QSpinBox *DSComposeDateColumnSheetDelegate::two_digit_year_start_field() const
{
    return m_ui.twoDigitYearStartField;
}

QLineEdit *DSComposeDateColumnSheetDelegate::two_digit_year_end_field() const
{
    return m_ui.twoDigitYearEndField;
}

QComboBox *DSComposeDateColumnSheetDelegate::quarter_button() const
{
    return m_ui.quarterButton;
}

QComboBox *DSComposeDateColumnSheetDelegate::week_button() const
{
    return m_ui.weekButton;
}

QComboBox *DSComposeDateColumnSheetDelegate::day_of_year_button() const
{
    return m_ui.dayOfYearButton;
}

QComboBox *DSComposeDateColumnSheetDelegate::month_button() const
{
    return m_ui.monthButton;
}

QComboBox *DSComposeDateColumnSheetDelegate::day_of_month_button() const
{
    return m_ui.dayOfMonthButton;
}

QCheckBox *DSComposeDateColumnSheetDelegate::day_of_month_checkbox() const
{
    return m_ui.dayOfMonthCheckbox;
}

void DSComposeDateColumnSheetDelegate::showForColumn(DSDocumentContext *document, DSTimeCompositionColumn *column,
                                                     const QList<DSColumn *> &inputs)
{
    showSheetOf(document, QStringLiteral("compose_date_column_sheet_delegate"), column, inputs);
}

void DSComposeDateColumnSheetDelegate::didLoadNib()
{
    DSTimeCompositionSheetDelegate::didLoadNib();
    m_ui = bind(top_level_objects());
    const auto refresh = [this] { refreshView(nullptr); };
    // idClicked reports the user's clicks and not buttons checked from code, so showSheet() has to
    // call refreshView() itself after setting the groups.
    for (QButtonGroup *group : {m_ui.yearMatrix, m_ui.subyearMatrix})
        QObject::connect(group, &QButtonGroup::idClicked, this, refresh);
    QObject::connect(m_ui.dayOfMonthCheckbox, &QCheckBox::toggled, this, refresh);
    // refreshView() sets this spin box too. Without the m_refreshing test its signal would come
    // back through setTwoDigitYearStart(), and a start clamped to the spin box's range would
    // replace the stored one.
    QObject::connect(m_ui.twoDigitYearStartField, &QSpinBox::valueChanged, this, [this](int year) {
        if (!m_refreshing)
            setTwoDigitYearStart(year);
    });
    QLineEdit *end = m_ui.twoDigitYearEndField;
    // Read when editing ends, not per keystroke, because the redraw rewrites the text. Text that
    // is no whole number changes nothing: the refresh puts the current last year back.
    QObject::connect(end, &QLineEdit::editingFinished, this, [this, end] {
        bool ok = false;
        const qint64 year = end->text().trimmed().toLongLong(&ok);
        if (ok)
            setTwoDigitYearEnd(year);
        else
            refreshView(end);
    });
}

void DSComposeDateColumnSheetDelegate::showSheet(QWidget *window)
{
    DSDocumentContext *document = this->document();
    // A sheet that is already up is not reloaded, which would discard the choices made in it.
    if (document && !document->attached_sheet() && !isShown()) {
        Composition *column = time_composition_column();
        const auto part = [column](Composition::Slot slot) { return column ? column->partAt(slot) : nullptr; };
        fillPopup(two_digit_year_button(), isNumeric, part(Composition::TwoDigitYearSlot));
        fillPopup(four_digit_year_button(), isNumeric, part(Composition::FourDigitYearSlot));
        fillPopup(quarter_button(), isNumeric, part(Composition::QuarterSlot));
        fillPopup(week_button(), isNumeric, part(Composition::WeekSlot));
        fillPopup(month_button(), isNumeric, part(Composition::MonthSlot));
        fillPopup(day_of_month_button(), isNumeric, part(Composition::DayOfMonthSlot));
        fillPopup(day_of_year_button(), isNumeric, part(Composition::DayOfYearSlot));
        const qint64 subyear = column ? column->subyear_input_type() : qint64(Composition::NoSubyear);
        // A new column starts with a constant year and no sub-year part. MonthAndDay checks the
        // Month button here and ticks the box below; Month alone leaves the box clear.
        checkId(year_matrix(), column ? int(column->year_input_type()) : int(Composition::ConstantYear));
        checkId(subyear_matrix(), subyear == Composition::MonthAndDay ? int(Composition::Month) : int(subyear));
        if (QCheckBox *box = day_of_month_checkbox())
            box->setChecked(subyear == Composition::MonthAndDay);
        if (QLineEdit *field = constant_year_field()) {
            // A null variant means no year and shows an empty field, which keeps it apart from a
            // stored 0.
            const QVariant year = column ? column->constant_year() : QVariant();
            field->setText(year.isNull() ? QString() : QString::number(year.toLongLong()));
        }
        // The stored value is tested for null first, so an edited column without a start of its
        // own opens on the default window, 1930 to 2029.
        const bool hasStart =
            column && !column->primitiveValueForKey(QStringLiteral("two_digit_year_start")).isNull();
        m_twoDigitYearStart = hasStart ? column->two_digit_year_start() : k_defaultTwoDigitYearStart;
        refreshView(nullptr);
    }
    DSTimeCompositionSheetDelegate::showSheet(window);
}

void DSComposeDateColumnSheetDelegate::refreshView(QObject *)
{
    const int year = checkedId(year_matrix());
    const int subyear = checkedId(subyear_matrix());
    const bool withDay = day_of_month_checkbox() && day_of_month_checkbox()->isChecked();
    const auto enable = [](QWidget *control, bool on) {
        if (control)
            control->setEnabled(on);
    };
    enable(constant_year_field(), year == Composition::ConstantYear);
    enable(two_digit_year_button(), year == Composition::TwoDigitYear);
    enable(two_digit_year_start_field(), year == Composition::TwoDigitYear);
    enable(two_digit_year_end_field(), year == Composition::TwoDigitYear);
    enable(four_digit_year_button(), year == Composition::FourDigitYear);
    enable(quarter_button(), subyear == Composition::Quarter);
    enable(week_button(), subyear == Composition::Week);
    enable(day_of_year_button(), subyear == Composition::DayCount);
    enable(month_button(), subyear == Composition::Month);
    enable(day_of_month_checkbox(), subyear == Composition::Month);
    // Needs both the Month button and the tick. The tick survives a change to Quarter or Week, so
    // going back to Month enables the day again.
    enable(day_of_month_button(), subyear == Composition::Month && withDay);
    m_refreshing = true;
    if (QSpinBox *start = two_digit_year_start_field())
        start->setValue(int(m_twoDigitYearStart));
    // The window counts both its ends, hence 99 and not 100: a start of 1950 shows 2049.
    if (QLineEdit *end = two_digit_year_end_field())
        end->setText(QString::number(m_twoDigitYearStart + 99));
    m_refreshing = false;
}

void DSComposeDateColumnSheetDelegate::setTwoDigitYearStart(qint64 year)
{
    m_twoDigitYearStart = year;
    refreshView(nullptr);
}

void DSComposeDateColumnSheetDelegate::setTwoDigitYearEnd(qint64 year)
{
    // Inverse of the sum shown in the end field: typing 2049 moves the start to 1950.
    setTwoDigitYearStart(year - 99);
}

void DSComposeDateColumnSheetDelegate::saveSheet(QObject *sender)
{
    if (!canSave())
        return;
    // Without a column nothing is written and finishSave() is not reached.
    Composition *column = columnToSave();
    if (!column)
        return;
    const int year = checkedId(year_matrix());
    int subyear = checkedId(subyear_matrix());
    // The tick counts only under Month, since it may be left over from an earlier choice.
    if (subyear == Composition::Month && day_of_month_checkbox() && day_of_month_checkbox()->isChecked())
        subyear = Composition::MonthAndDay;
    column->setYear_input_type(year);
    column->setSubyear_input_type(subyear);
    // Written only for a two-digit year. Otherwise the default would be stored as the column's own
    // start, and showSheet() could no longer tell that none was set.
    if (year == Composition::TwoDigitYear)
        column->setTwo_digit_year_start(m_twoDigitYearStart);
    // The inputs of the kinds not chosen are stored as well, so a later edit that switches the
    // kind can find them still selected.
    column->setTwo_digit_year_input(columnOfPopup(two_digit_year_button()));
    column->setFour_digit_year_input(columnOfPopup(four_digit_year_button()));
    column->setQuarter_input(columnOfPopup(quarter_button()));
    column->setWeek_input(columnOfPopup(week_button()));
    column->setMonth_input(columnOfPopup(month_button()));
    column->setDay_of_month_input(columnOfPopup(day_of_month_button()));
    column->setDay_of_year_input(columnOfPopup(day_of_year_button()));
    bool ok = false;
    // ok stays false for a missing field and turns false for empty or non-numeric text, so these
    // clear the constant instead of storing 0.
    const qint64 constant = constant_year_field() ? constant_year_field()->text().trimmed().toLongLong(&ok) : 0;
    column->setConstant_year(ok ? QVariant(qlonglong(constant)) : QVariant());
    finishSave(column, sender);
}
