/*
 * Carries what the derived-column sheets share: wiring the two buttons, moving a number between
 * the text field and the user's locale, and ending the sheet with the affected columns selected.
 * showSheetWithNumber() fills the field before the window opens and saveNumberIntoColumns() reads
 * it back. Both take their column-specific work as callbacks, so one flow serves different kinds
 * of column.
 */
#include "ui/sheets/DSColumnDefinitionSheetDelegate.h"

#include "derived/ds_insert_constant_column.h"
#include "model/DSNumericColumn.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/ds_nib_outlets.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>

#include <cmath>

double DSColumnDefinitionSheetDelegate::textFieldNumber() const
{
    const QLineEdit *field = text_field();
    return field ? ds_locale_number(field->text()) : NAN;
}

void DSColumnDefinitionSheetDelegate::setTextFieldNumber(double value)
{
    // Without group separators, which the field's reading refuses.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The shortest form writes the fewest digits that read back as the same double, so 0.1 shows
    // as 0.1 and not with a tail of rounding digits.
    if (QLineEdit *field = text_field())
        field->setText(locale.toString(value, 'g', QLocale::FloatingPointShortest));
}

void DSColumnDefinitionSheetDelegate::didLoadNib()
{
    DSStatDocumentSheetDelegate::didLoadNib();
    m_saveAndCancel = ds_bind_save_and_cancel(top_level_objects());
    m_textField = ds_find_outlet<QLineEdit>(top_level_objects(), QStringLiteral("text_field"));
    QPushButton *save = m_saveAndCancel.saveButton;
    QPushButton *cancel = m_saveAndCancel.cancelButton;
    QObject::connect(save, &QAbstractButton::clicked, this, [this, save] { saveSheet(save); });
    QObject::connect(cancel, &QAbstractButton::clicked, this, [this, cancel] { closeSheet(cancel); });
}

void DSColumnDefinitionSheetDelegate::saveSheetSelecting(DSColumn *column, bool isNew, QObject *sender)
{
    DSDocumentContext *document = this->document();
    DSStatDocumentSheetDelegate::saveSheet(sender);
    if (!document)
        return;
    if (isNew) {
        document->selectNewColumns({column});
    } else {
        document->selectExistingColumns({column});
        document->refreshView(sender);
    }
}

void DSColumnDefinitionSheetDelegate::showSheetWithNumber(
    QWidget *window, const std::function<std::optional<double>(DSColumn *)> &numberOf, double fallback)
{
    DSDocumentContext *document = this->document();
    if (document && !document->attached_sheet() && !isShown()) {
        const QList<DSColumn *> columns = ds_acted_on_columns(document);
        // Several columns may hold different numbers, so only a single one is asked: one answering
        // 2.5 shows 2.5, while two columns, or one without an answer, show the fallback.
        const std::optional<double> shown = columns.size() == 1 ? numberOf(columns.first()) : std::nullopt;
        setTextFieldNumber(shown.value_or(fallback));
    }
    DSStatDocumentSheetDelegate::showSheet(window);
}

void DSColumnDefinitionSheetDelegate::saveNumberIntoColumns(
    QObject *sender, const std::function<bool(DSColumn *, double)> &edit,
    const std::function<DSColumn *(DSColumn *, double)> &make)
{
    DSDocumentContext *document = this->document();
    if (!isShown() || !document)
        return;
    const double number = textFieldNumber();
    if (std::isnan(number)) {
        document->beep();
        return;
    }
    QList<DSColumn *> touched;
    for (DSColumn *column : ds_acted_on_columns(document)) {
        // edit() both tests and applies: true means the column took the number, so its computed
        // values are purged. A refusal leads to a new column for a numeric one and to nothing for
        // others.
        if (edit(column, number)) {
            column->recursivePurge();
            touched << column;
        } else if (ds_kind_cast<DSNumericColumn>(column)) {
            if (DSColumn *made = make(column, number)) {
                ds_insert_after(made, column);
                touched << made;
            }
        }
    }
    DSStatDocumentSheetDelegate::saveSheet(sender);
    // With nothing touched the sheet still ends, but the selection is left alone.
    if (!touched.isEmpty())
        document->selectNewColumns(touched);
}
