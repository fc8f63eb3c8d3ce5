#pragma once

#include "ui/sheets/DSTimeCompositionSheetDelegate.h"

#include <QObjectList>

class QCheckBox;
class QLineEdit;
class QSpinBox;

// The compose-date sheet ("ComposeDateColumnSheet"): a year (a constant, a
// four-digit year column, or a two-digit year column placed in a 100-year
// window) and a sub-year part (none, quarter, month with an optional day of
// month, ISO week, or a day count from January 1), each from a numeric
// column of the active table. Saving makes or redefines a date composition.
// The window's first year is 1930 unless the edited column has its own.
//
// Main thread only.
class DSComposeDateColumnSheetDelegate : public DSTimeCompositionSheetDelegate
{
public:
    // The sheet's own widgets; all null before its file is built. bind()
    // finds them among the objects the file built (a widget missing is
    // fatal) beside the builder, in ds_register_time_column_sheets.cpp.
    struct Outlets
    {
        QButtonGroup *yearMatrix;
        QButtonGroup *subyearMatrix;
        QLineEdit *constantYearField;
        QComboBox *twoDigitYearButton;
        QComboBox *fourDigitYearButton;
        QSpinBox *twoDigitYearStartField;
        QLineEdit *twoDigitYearEndField;
        QComboBox *quarterButton;
        QComboBox *weekButton;
        QComboBox *dayOfYearButton;
        QComboBox *monthButton;
        QComboBox *dayOfMonthButton;
        QCheckBox *dayOfMonthCheckbox;
    };
    static Outlets bind(const QObjectList &topLevelObjects);
    const Outlets &outlets() const { return m_ui; }

    static constexpr qint64 k_defaultTwoDigitYearStart = 1930;

    // Opens the document's sheet on the column (null: a new one) with the
    // offered columns; a beep while another sheet is up.
    static void showForColumn(DSDocumentContext *document, DSTimeCompositionColumn *column,
                              const QList<DSColumn *> &inputs);

    QButtonGroup *year_matrix() const;
    QButtonGroup *subyear_matrix() const;
    QLineEdit *constant_year_field() const;
    QComboBox *two_digit_year_button() const;
    QComboBox *four_digit_year_button() const;
    QSpinBox *two_digit_year_start_field() const;
    QLineEdit *two_digit_year_end_field() const;
    QComboBox *quarter_button() const;
    QComboBox *week_button() const;
    QComboBox *day_of_year_button() const;
    QComboBox *month_button() const;
    QComboBox *day_of_month_button() const;
    QCheckBox *day_of_month_checkbox() const;
    qint64 two_digit_year_start() const { return m_twoDigitYearStart; }

    void showSheet(QWidget *window) override;
    void saveSheet(QObject *sender) override;
    // Enables the controls of the chosen kinds and shows the window.
    void refreshView(QObject *sender);
    // The window starts at (or, from the end field, ends at) the year.
    void setTwoDigitYearStart(qint64 year);
    void setTwoDigitYearEnd(qint64 year);

protected:
    void didLoadNib() override;

private:
    Outlets m_ui{};
    qint64 m_twoDigitYearStart = k_defaultTwoDigitYearStart;
    bool m_refreshing = false;
};
