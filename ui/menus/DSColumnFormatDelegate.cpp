/*
 * Runs the format inspector, which shows and edits the formatters, labels and colours of what the
 * front document has selected. A refresh settles on a document, chooses one panel and sums up the
 * selected formatters in the controls. In return, the controls' actions go through edit(), which
 * wraps the change in one undo group and refreshes again. The same lookup functions find the
 * formatters for display and for editing, so both act on one set. The widgets can be reached only
 * between didLoadNib and teardown.
 */
#include "ui/menus/DSColumnFormatDelegate.h"

#include "model/DSColumnSummary.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericColumn.h"
#include "model/DSNumericColumnCategory.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTextColumnCategory.h"
#include "model/DSTextFormatter.h"
#include "pivot/DSAggregation.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSMainWindowTracker.h"
#include "ui/ds_text_colour.h"
#include "ui/menus/DSColumnFormatNib.h"
#include "ui/pivot/DSPivotViewDelegate.h"
#include "ui/windows/DSHuePickerView.h"
#include "ui/windows/DSHueSwatchView.h"
#include "ui/windows/ds_example_number.h"
#include "ui/windows/ds_radio_matrix.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCborValue>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

constexpr int k_durationStyle = DSPlatformNumberFormatter::DurationStyle;
// Day, hour, minute, second and week: what an AND over no formatter keeps.
constexpr qint64 k_allUnits = 16 | 32 | 64 | 128 | 4096;
// Tag 0 is no unit bit: its box switches the fractional digits.
const int k_unitTags[] = {4096, 16, 32, 64, 128, 0};

// Treats a null document and a closed one alike, so callers can pass a remembered pointer without
// testing it first.
bool usable(const DSDocumentContext *document)
{
    return document && !document->is_closed();
}

// The document's pivot pane while it shows, else null: then the inspector
// formats the pane's selected aggregations instead of columns.
DSPivotViewDelegate *shownPivotPane(DSDocumentContext *document)
{
    DSTable *table = usable(document) ? document->active_table() : nullptr;
    if (!table || !table->showTable() || !table->showPivot())
        return nullptr;
    return document->paneOf<DSPivotViewDelegate>();
}

// The column of the outcome the Predict view predicts, or null when the
// view does not show.
DSColumn *predictedColumn(DSTable *table)
{
    if (!table || !table->showModel() || !table->showPredictor())
        return nullptr;
    // Any link from model to column may be missing, and the first null makes the whole result
    // null.
    DSRegressionModel *model = table->active_model();
    auto *prediction = model ? ds_object_cast<DSPrediction>(model->active_prediction()) : nullptr;
    DSOutcomeVariable *outcome = prediction ? prediction->outcome_variable() : nullptr;
    return outcome ? outcome->column() : nullptr;
}

// Drops nulls and repeats, so a formatter reached through several aggregations is edited once and
// counted once.
template <class T>
void appendOnce(QList<T *> &list, T *item)
{
    if (item && !list.contains(item))
        list.append(item);
}

// Sets a control's value without announcing it as the user's.
template <class Control, class Value>
void quietly(Control *control, void (Control::*set)(Value), Value value)
{
    if (!control)
        return;
    // The blocker lasts for this one call. A slider or spin box would otherwise emit valueChanged
    // and turn a refresh into an edit.
    const QSignalBlocker blocker(control);
    (control->*set)(value);
}

void setTextColor(QWidget *widget, bool enabled)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    // Only the palette changes, so a label can look disabled while the widget itself stays
    // enabled.
    palette.setColor(QPalette::WindowText,
                     enabled ? ds_text_colour(widget) : QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    widget->setPalette(palette);
}

void setButton(QAbstractButton *button, bool enabled, bool checked)
{
    if (!button)
        return;
    button->setEnabled(enabled);
    quietly<QAbstractButton, bool>(button, &QAbstractButton::setChecked, checked);
}

void setSlider(QSlider *slider, bool enabled, int value)
{
    if (!slider)
        return;
    slider->setEnabled(enabled);
    // setValue is declared in QAbstractSlider, so the template arguments name that base for the
    // member pointer to match.
    quietly<QAbstractSlider, int>(slider, &QAbstractSlider::setValue, value);
}

// What the number controls show for several formatters.
struct NumberSummary
{
    // The flags start true and are narrowed by AND: one stays true only if each formatter has it.
    bool grouping = true, decimals = true, minimumFlag = true;
    bool currency = true, percent = true, scientific = true, duration = true;
    // The minimum can only fall from 8 and the maximum only rise from 1, so formatters with a
    // maximum of 0 still show 1.
    int minimum = 8, maximum = 1;
    qint64 units = k_allUnits;
    int unitsStyle = 0;

    int style() const
    {
        // A formatter has one style, so at most one flag survives a non-empty list. A mix of
        // currency and percent leaves none and gives 1, the same as plain decimals.
        return currency ? 2 : percent ? 3 : scientific ? 4 : duration ? k_durationStyle : 1;
    }
};

NumberSummary summarise(const QList<DSNumberFormatter *> &formatters)
{
    NumberSummary s;
    for (const DSNumberFormatter *f : formatters) {
        s.grouping = s.grouping && f->show_grouping_separator();
        s.decimals = s.decimals && f->show_fractional_digits();
        s.minimumFlag = s.minimumFlag && f->apply_minimum_fractional_digits();
        s.currency = s.currency && f->number_style() == 2;
        s.percent = s.percent && f->number_style() == 3;
        s.scientific = s.scientific && f->number_style() == 4;
        s.duration = s.duration && f->number_style() == k_durationStyle;
        // Digit counts above 8 are read as 8. Formatters with minimums 2 and 4 and maximums 3 and
        // 12 give a minimum of 2 and a maximum of 8.
        s.minimum = std::min(s.minimum, std::min(f->minimum_fractional_digits(), 8));
        s.maximum = std::max(s.maximum, std::min(f->maximum_fractional_digits(), 8));
        // Only units allowed by each formatter remain: 16|32 together with 32|64 leaves 32.
        s.units &= qint64(f->duration_allowed_units());
        // Nothing is merged here; where the styles differ, the last formatter's is shown.
        s.unitsStyle = f->duration_units_style();
    }
    return s;
}

} // namespace

DSColumnFormatDelegate::DSColumnFormatDelegate()
{
    DSColumnFormatNib::registerNib();
}

DSColumnFormatDelegate::~DSColumnFormatDelegate() = default;

QWidget *DSColumnFormatDelegate::window() const
{
    return m_ui.window;
}

// The front document wins. The remembered one serves only while there is none in front, and no
// longer once it is closed.
DSDocumentContext *DSColumnFormatDelegate::document() const
{
    if (DSDocumentContext *front = mainDocument())
        return front;
    return usable(m_document) ? m_document.get() : nullptr;
}

void DSColumnFormatDelegate::didLoadNib()
{
    m_ui = DSColumnFormatNib::bind(top_level_objects());
    // Lets the inspector appear without becoming the active window.
    m_ui.window->setAttribute(Qt::WA_ShowWithoutActivating);
    connectControls();
    // Another document window in front: the inspector follows it.
    m_mainWindow = std::make_unique<DSMainWindowTracker>([this](DSDocumentContext *front) {
        // A null front also differs from a remembered document. The refresh then falls back to the
        // remembered one through document().
        if (front != m_document)
            refreshViewForDocument(front);
    });
    DSNibController::didLoadNib();
}

void DSColumnFormatDelegate::teardown()
{
    // The old widgets must not be reached once they are gone.
    m_ui = {};
    DSNibController::teardown();
}

void DSColumnFormatDelegate::unregisterObservers()
{
    // Without the tracker mainDocument() gives null, and document() relies on m_document alone.
    m_mainWindow.reset();
}

DSDocumentContext *DSColumnFormatDelegate::mainDocument() const
{
    return m_mainWindow ? m_mainWindow->mainDocument() : nullptr;
}

void DSColumnFormatDelegate::connectControls()
{
    const auto check = [this](QAbstractButton *box, void (DSColumnFormatDelegate::*action)(bool)) {
        // clicked is not emitted by setChecked, so a refresh that sets the box causes no edit.
        connect(box, &QAbstractButton::clicked, this, [this, action](bool on) { (this->*action)(on); });
    };
    const auto slide = [this](QSlider *slider, void (DSColumnFormatDelegate::*action)(int)) {
        // A drag is one change, made when the slider is let go.
        connect(slider, &QSlider::valueChanged, this, [this, slider, action](int v) {
            // Keys and the wheel change the value while the handle is not held, so they take
            // effect at once.
            if (!slider->isSliderDown())
                (this->*action)(v);
        });
        // Dragging from 2 through 3 to 5 is held back above and ends in one edit with 5.
        connect(slider, &QSlider::sliderReleased, this, [this, slider, action] { (this->*action)(slider->value()); });
    };
    const auto limit = [this](QSpinBox *field, void (DSColumnFormatDelegate::*action)(int)) {
        // valueChanged also fires for setValue in code, which is why the refresh sets these fields
        // through quietly().
        connect(field, &QSpinBox::valueChanged, this, [this, action](int v) { (this->*action)(v); });
    };
    QComboBox *popUp = m_ui.numberTypeButton;
    // activated reports the user's choice and not setCurrentIndex. The style comes from the item's
    // data, so the order of the items is free.
    connect(popUp, &QComboBox::activated, this,
            [this, popUp](int index) { setNumberStyle(popUp->itemData(index).toInt()); });
    check(m_ui.showThousandsSeparatorCheckbox, &DSColumnFormatDelegate::toggleShowThousandsSeparator);
    check(m_ui.showDecimalDigitsCheckbox, &DSColumnFormatDelegate::toggleShowDecimalValues);
    check(m_ui.applyMinimumDecimalsCheckbox, &DSColumnFormatDelegate::toggleApplyMinimumDecimalValues);
    slide(m_ui.minimumDecimalsSlider, &DSColumnFormatDelegate::setMinimumDecimalValues);
    slide(m_ui.maximumDecimalsSlider, &DSColumnFormatDelegate::setMaximumDecimalValues);
    ds_matrix_on_choice(m_ui.durationUnitsStyleMatrix, this, [this](int tag) { setDurationUnitsStyle(tag); });
    // A tag without a box is passed over here, as the lookup then gives null.
    for (int tag : k_unitTags)
        if (QAbstractButton *box = duration_allow_checkbox(tag))
            connect(box, &QAbstractButton::clicked, this, [this, tag](bool on) { setDurationAllowedUnits(tag, on); });
    check(m_ui.applyCaseTransformationCheckbox, &DSColumnFormatDelegate::toggleApplyCaseTransformation);
    ds_matrix_on_choice(m_ui.caseTransformationRadioMatrix, this, [this](int tag) { setCaseTransformation(tag); });
    check(m_ui.applyWordLimitCheckbox, &DSColumnFormatDelegate::toggleApplyWordLimit);
    limit(m_ui.wordLimitTextField, &DSColumnFormatDelegate::setWordLimit);
    check(m_ui.applyCharacterLimitCheckbox, &DSColumnFormatDelegate::toggleApplyCharacterLimit);
    limit(m_ui.characterLimitTextField, &DSColumnFormatDelegate::setCharacterLimit);
    check(m_ui.addEllipsesCheckbox, &DSColumnFormatDelegate::toggleAddEllipses);
    connect(m_ui.addLabelButton, &QPushButton::clicked, this, [this] { addLabel(); });
    connect(m_ui.addLabelTextField, &QLineEdit::returnPressed, this, [this] { addLabel(); });
    connect(m_ui.addAllLabelsButton, &QPushButton::clicked, this, [this] { addAllLabels(); });
    m_ui.huePickerView->setHuePicked([this](double hue) { pickHue(hue); });
    // The swatch gets a function instead of a category, so a refresh need only ask it to repaint.
    m_ui.hueSwatchView->setCategorySource([this] { return selectedCategory(); });
}

// Tries three sources in order and stops at the first that gives something: the selected columns,
// the active column while the summary shows, and the outcome column of the Predict view.
QList<DSColumn *> DSColumnFormatDelegate::selectedColumnsForDocument(DSDocumentContext *document)
{
    if (!usable(document))
        return {};
    QList<DSColumn *> columns = document->selectedColumns();
    DSTable *table = document->active_table();
    if (columns.isEmpty() && table && table->showTable() && table->showSummary())
        if (DSColumn *active = table->active_column())
            columns.append(active);
    if (columns.isEmpty())
        if (DSColumn *predicted = predictedColumn(table))
            columns.append(predicted);
    return columns;
}

QList<DSAggregation *> DSColumnFormatDelegate::selectedAggregationsForDocument(DSDocumentContext *document)
{
    const DSPivotViewDelegate *pivot = shownPivotPane(document);
    return pivot ? pivot->active_aggregations() : QList<DSAggregation *>();
}

QList<DSNumberFormatter *> DSColumnFormatDelegate::selectedNumberFormattersForDocument(DSDocumentContext *document)
{
    QList<DSNumberFormatter *> formatters;
    // While the pivot pane shows, the columns are out of play even if no aggregation is selected:
    // the list is then empty, and edits change nothing.
    if (shownPivotPane(document)) {
        for (DSAggregation *aggregation : selectedAggregationsForDocument(document))
            if (aggregation->hasNumberFormatter())
                appendOnce(formatters, aggregation->numberFormatter());
        return formatters;
    }
    for (DSColumn *column : selectedColumnsForDocument(document))
        if (auto *numeric = ds_kind_cast<DSNumericColumn>(column))
            if (DSNumberFormatter *formatter = numeric->number_formatter())
                formatters.append(formatter);
    return formatters;
}

QList<DSTextFormatter *> DSColumnFormatDelegate::selectedTextFormattersForDocument(DSDocumentContext *document)
{
    QList<DSTextFormatter *> formatters;
    if (shownPivotPane(document)) {
        for (DSAggregation *aggregation : selectedAggregationsForDocument(document))
            if (aggregation->hasStringValue())
                appendOnce(formatters, aggregation->textFormatter());
        return formatters;
    }
    // A numeric column counts here only while treated as categories. Such a column can therefore
    // enable the number and the text controls together.
    for (DSColumn *column : selectedColumnsForDocument(document))
        if (!ds_kind_cast<DSNumericColumn>(column) || column->treat_as_categories())
            if (auto *formatter = ds_object_cast<DSTextFormatter>(column->text_formatter()))
                formatters.append(formatter);
    return formatters;
}

// Gives null unless the table's summary shows, so a category left active in another view neither
// changes the panel nor receives labels or hues.
std::shared_ptr<DSColumnCategory> DSColumnFormatDelegate::selectedCategory() const
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    if (!table || !table->showTable() || !table->showSummary())
        return nullptr;
    return table->active_column_category();
}

QString DSColumnFormatDelegate::spelledOut(double value)
{
    return DSPlatformNumberFormatter(DSPlatformNumberFormatter::SpellOutStyle).stringFromNumber(value);
}

void DSColumnFormatDelegate::refreshViewForDocument(DSDocumentContext *refreshed)
{
    QWidget *window = this->window();
    // There is nothing to fill before the widgets are bound, and a refresh set off by this one
    // must not start over.
    if (!window || m_refreshing)
        return;
    const QScopedValueRollback<bool> guard(m_refreshing, true);
    // A background document asking for a refresh does not take over the inspector: it is
    // remembered only if it is in front or no usable document is held.
    if (usable(refreshed) && (!usable(m_document) || mainDocument() == refreshed))
        m_document = refreshed;
    // From here on the document shown counts, which may be another than the one passed in.
    DSDocumentContext *document = this->document();
    if (document)
        m_document = document;
    DSTable *table = document ? document->active_table() : nullptr;

    QString title = QStringLiteral("Column Format");
    // None stays in force without a table, or in a view with nothing to format. All panels are
    // then hidden under the default title.
    Panel panel = Panel::None;
    bool disableAll = false;
    QString message;
    if (table && (table->showTable() || (table->showModel() && table->showPredictor()))) {
        const std::shared_ptr<DSColumnCategory> category = selectedCategory();
        DSColumn *active = table->active_column();
        // A chosen category takes precedence over pivot and columns. A labelled one, or one of a
        // text column, gets the colour panel. An unlabelled number gets the label panel first,
        // with its value spelled out as a proposal.
        if (category) {
            if (!category->label().isEmpty()) {
                title = QStringLiteral("%1 Color").arg(category->label());
                panel = Panel::Color;
            } else if (ds_kind_cast<DSTextColumn>(active)) {
                title = QStringLiteral("%1 Color").arg(category->longValue());
                panel = Panel::Color;
            } else if (auto *number = ds_kind_cast<DSNumericColumnCategory>(category.get());
                       number && ds_kind_cast<DSNumericColumn>(active)) {
                title = QStringLiteral("%1 Color").arg(category->longValue());
                panel = Panel::AddLabel;
                if (QLineEdit *field = m_ui.addLabelTextField)
                    field->setText(spelledOut(number->value()));
            }
        } else if (table->showTable() && table->showPivot()) {
            // The title names an aggregation only if exactly one is selected; with several it
            // stays general.
            const QList<DSAggregation *> aggregations = selectedAggregationsForDocument(document);
            if (aggregations.size() == 1)
                title = QStringLiteral("%1 Format").arg(aggregations.first()->name());
            if (!aggregations.isEmpty()) {
                panel = Panel::Format;
            } else {
                panel = Panel::Message;
                message = QStringLiteral("Select a function to format its values.");
            }
        } else {
            const QList<DSColumn *> columns = selectedColumnsForDocument(document);
            if (columns.size() == 1)
                title = QStringLiteral("%1 Format").arg(columns.first()->name());
            if (!columns.isEmpty()) {
                panel = Panel::Format;
            } else if (table->showTable() && table->showRecords()) {
                panel = Panel::Message;
                message = QStringLiteral("Command-click the header of a column to format it.");
            } else {
                panel = Panel::Format;
                // Reached without any column outside the records view, for instance in the Predict
                // view before an outcome is set. The controls stay visible but disabled.
                disableAll = true;
            }
        }
    }
    window->setWindowTitle(title);
    showPanel(panel);
    if (QLabel *field = m_ui.selectColumnMessageField; field && panel == Panel::Message)
        field->setText(message);
    if (panel == Panel::Color) {
        if (QWidget *picker = m_ui.huePickerView)
            picker->update();
        if (QWidget *swatch = m_ui.hueSwatchView)
            swatch->update();
    }
    if (panel != Panel::Format)
        return;
    // The number options are the starting state; refreshNumberControls swaps in the duration
    // options if each formatter is a duration.
    if (QWidget *numbers = m_ui.numberOptionsView)
        numbers->show();
    if (QWidget *durations = m_ui.durationOptionsView)
        durations->hide();
    const QList<DSNumberFormatter *> numbers = selectedNumberFormattersForDocument(document);
    if (disableAll || numbers.isEmpty())
        disableNumberControls();
    else
        refreshNumberControls(numbers);
    // Numbers and texts are judged separately, so a text column alone disables the number controls
    // and leaves the text ones working.
    const QList<DSTextFormatter *> texts = selectedTextFormattersForDocument(document);
    if (disableAll || texts.isEmpty())
        disableTextControls();
    else
        refreshTextControls(texts);
}

void DSColumnFormatDelegate::showPanel(Panel chosen)
{
    m_panel = chosen;
    // None is not in this list, so choosing it matches nothing and hides each of the panels.
    for (Panel each : {Panel::Format, Panel::Color, Panel::Message, Panel::AddLabel})
        if (QWidget *view = panel(each))
            view->setVisible(each == chosen);
}

void DSColumnFormatDelegate::refreshNumberControls(const QList<DSNumberFormatter *> &formatters)
{
    const NumberSummary s = summarise(formatters);
    // Only a selection made up entirely of durations gets the duration controls; one other style
    // among them brings back the number controls.
    if (s.duration) {
        m_ui.numberOptionsView->hide();
        m_ui.durationOptionsView->show();
        ds_matrix_select_tag(m_ui.durationUnitsStyleMatrix, s.unitsStyle);
        for (int tag : k_unitTags)
            if (tag != 0)
                setButton(duration_allow_checkbox(tag), true, (s.units & tag) != 0);
        // Fractional digits belong to the seconds, so this box is enabled only while the bit 128
        // is left in the common units.
        setButton(duration_allow_checkbox(0), (s.units & 128) != 0, s.decimals);
    } else {
        setButton(m_ui.showThousandsSeparatorCheckbox, true, s.grouping);
        setButton(m_ui.showDecimalDigitsCheckbox, true, s.decimals);
        setButton(m_ui.applyMinimumDecimalsCheckbox, s.decimals, s.minimumFlag);
        // When the minimum is in force, its value is shown as it is. Otherwise a minimum above the
        // maximum shows as 1: a stored 4 with a maximum of 2 gives 1, while 2 with 4 gives 2.
        const int shownMinimum = s.decimals && s.minimumFlag ? s.minimum : s.maximum < s.minimum ? 1 : s.minimum;
        setSlider(m_ui.minimumDecimalsSlider, s.decimals, shownMinimum);
        // The fallback of 3 appears only with decimals off and a maximum below the minimum, for
        // instance 2 against 4.
        setSlider(m_ui.maximumDecimalsSlider, s.decimals, s.decimals || s.maximum >= s.minimum ? s.maximum : 3);
        setTextColor(m_ui.maximumDecimalsLabel, s.decimals);
        ds_show_example_number(m_ui.exampleNumberLabel, s.maximum, s.decimals);
    }
    setTextColor(m_ui.numberStyleLabel, true);
    if (QComboBox *popUp = m_ui.numberTypeButton) {
        popUp->setEnabled(true);
        // If no item carries the style, findData gives -1 and the box shows no choice.
        quietly<QComboBox, int>(popUp, &QComboBox::setCurrentIndex, popUp->findData(s.style()));
    }
    // The style's example: decimal in the mixed case, no style for durations.
    const int style = s.duration ? int(DSPlatformNumberFormatter::NoStyle) : s.style();
    DSPlatformNumberFormatter example(style);
    // With decimals off both limits are 0, so 1.23 reads as 1 in the decimal style. With an
    // applied minimum of 3 and a maximum of 4 it gets a third decimal, 1.230.
    example.setMaximumFractionDigits(s.decimals ? s.maximum : 0);
    example.setMinimumFractionDigits(s.decimals && s.minimumFlag ? s.minimum : 0);
    if (QLabel *field = m_ui.numberTypeExampleField) {
        field->setText(example.stringFromNumber(1.23));
        setTextColor(field, true);
    }
    // The sample for the separator keeps the decimal style whatever the selection's style is, so
    // it shows the grouping and nothing else.
    DSPlatformNumberFormatter thousands(DSPlatformNumberFormatter::DecimalStyle);
    thousands.setUsesGroupingSeparator(s.grouping);
    if (QLabel *field = m_ui.thousandsSeparatorExampleField) {
        field->setText(thousands.stringFromNumber(1000));
        setTextColor(field, true);
    }
}

void DSColumnFormatDelegate::refreshTextControls(const QList<DSTextFormatter *> &formatters)
{
    // As with the numbers, a flag holds only if each formatter agrees. The limits instead show the
    // largest value, so 5 and 12 words show 12.
    bool applyCase = true, words = true, characters = true, ellipses = true;
    bool allCapitalize = true, allLower = true, allUpper = true;
    int wordLimit = 0, characterLimit = 0;
    for (const DSTextFormatter *f : formatters) {
        applyCase = applyCase && f->apply_case_transformation();
        allCapitalize = allCapitalize && f->case_transformation() == 0;
        allLower = allLower && f->case_transformation() == -1;
        allUpper = allUpper && f->case_transformation() == 1;
        words = words && f->apply_word_limit();
        characters = characters && f->apply_character_limit();
        ellipses = ellipses && f->add_ellipses();
        wordLimit = std::max(wordLimit, f->word_limit());
        characterLimit = std::max(characterLimit, f->character_limit());
    }
    setButton(m_ui.applyCaseTransformationCheckbox, true, applyCase);
    if (QWidget *matrix = m_ui.caseTransformationRadioMatrix) {
        matrix->setEnabled(applyCase);
        // Tag 0 stands both for capitalising and for a mixed selection: one lower-case and one
        // upper-case formatter clear all three flags and end at 0.
        ds_matrix_select_tag(matrix, allCapitalize ? 0 : allLower ? -1 : allUpper ? 1 : 0);
    }
    setButton(m_ui.applyWordLimitCheckbox, true, words);
    if (QSpinBox *field = m_ui.wordLimitTextField) {
        field->setEnabled(words);
        quietly<QSpinBox, int>(field, &QSpinBox::setValue, wordLimit);
    }
    setButton(m_ui.applyCharacterLimitCheckbox, true, characters);
    if (QSpinBox *field = m_ui.characterLimitTextField) {
        field->setEnabled(characters);
        quietly<QSpinBox, int>(field, &QSpinBox::setValue, characterLimit);
    }
    // An ellipsis marks text that was cut, so the box needs a word or character limit applied by
    // all the formatters.
    setButton(m_ui.addEllipsesCheckbox, words || characters, ellipses);
}

void DSColumnFormatDelegate::disableNumberControls()
{
    setButton(m_ui.showThousandsSeparatorCheckbox, false, false);
    setButton(m_ui.showDecimalDigitsCheckbox, false, false);
    setButton(m_ui.applyMinimumDecimalsCheckbox, false, false);
    if (QComboBox *popUp = m_ui.numberTypeButton) {
        popUp->setEnabled(false);
        // Falls back to the item of style 1, the one a mixed selection shows too.
        quietly<QComboBox, int>(popUp, &QComboBox::setCurrentIndex, popUp->findData(1));
    }
    // The sliders keep their last position; only their enabling changes.
    if (QSlider *slider = m_ui.minimumDecimalsSlider)
        slider->setEnabled(false);
    if (QSlider *slider = m_ui.maximumDecimalsSlider)
        slider->setEnabled(false);
    ds_show_example_number(m_ui.exampleNumberLabel, 0, false);
    for (QLabel *label : {m_ui.maximumDecimalsLabel, m_ui.numberStyleLabel, m_ui.numberTypeExampleField,
                          m_ui.thousandsSeparatorExampleField})
        setTextColor(label, false);
}

void DSColumnFormatDelegate::disableTextControls()
{
    setButton(m_ui.applyCaseTransformationCheckbox, false, false);
    if (QWidget *matrix = m_ui.caseTransformationRadioMatrix) {
        matrix->setEnabled(false);
        ds_matrix_select_tag(matrix, 0);
    }
    setButton(m_ui.applyWordLimitCheckbox, false, false);
    // The limit keeps its last number while disabled, unlike the boxes, which are also unchecked.
    if (QSpinBox *field = m_ui.wordLimitTextField)
        field->setEnabled(false);
    setButton(m_ui.applyCharacterLimitCheckbox, false, false);
    if (QSpinBox *field = m_ui.characterLimitTextField)
        field->setEnabled(false);
    setButton(m_ui.addEllipsesCheckbox, false, false);
}

// The single path for changes made in the inspector. The grouping lets one undo take back the
// change to all selected formatters. The document is refreshed before the inspector, and both
// refreshes come after the group is closed.
void DSColumnFormatDelegate::edit(const std::function<void(DSDocumentContext *)> &change)
{
    DSDocumentContext *document = this->document();
    if (!document)
        return;
    // A context may have no undo manager; the change is then made without a group.
    DSUndoManager *undo = document->managedObjectContext()->undoManager();
    if (undo)
        undo->beginUndoGrouping();
    change(document);
    if (undo)
        undo->endUndoGrouping();
    document->refreshView(nullptr);
    refreshViewForDocument(document);
}

void DSColumnFormatDelegate::editNumbers(const std::function<void(DSNumberFormatter *)> &change)
{
    edit([&change](DSDocumentContext *document) {
        // The formatters are looked up anew at each edit, not kept from the last refresh, so the
        // change reaches what is selected now.
        for (DSNumberFormatter *formatter : selectedNumberFormattersForDocument(document))
            change(formatter);
    });
}

void DSColumnFormatDelegate::editTexts(const std::function<void(DSTextFormatter *)> &change)
{
    edit([&change](DSDocumentContext *document) {
        for (DSTextFormatter *formatter : selectedTextFormattersForDocument(document))
            change(formatter);
    });
}

void DSColumnFormatDelegate::setNumberStyle(int style)
{
    editNumbers([style](DSNumberFormatter *f) { f->setNumber_style(style); });
}

void DSColumnFormatDelegate::toggleShowThousandsSeparator(bool on)
{
    editNumbers([on](DSNumberFormatter *f) { f->setShow_grouping_separator(on); });
}

void DSColumnFormatDelegate::toggleShowDecimalValues(bool on)
{
    editNumbers([on](DSNumberFormatter *f) { f->setShow_fractional_digits(on); });
}

void DSColumnFormatDelegate::toggleApplyMinimumDecimalValues(bool on)
{
    editNumbers([on](DSNumberFormatter *f) { f->setApply_minimum_fractional_digits(on); });
}

void DSColumnFormatDelegate::setMinimumDecimalValues(int v)
{
    // Raises the maximum where needed, so that the minimum never exceeds it: with 2 and 3 stored,
    // choosing 5 stores 5 and 5. Moving the slider also switches the minimum on.
    editNumbers([v](DSNumberFormatter *f) {
        f->setMinimum_fractional_digits(v);
        if (f->maximum_fractional_digits() < v)
            f->setMaximum_fractional_digits(v);
        f->setApply_minimum_fractional_digits(true);
    });
}

void DSColumnFormatDelegate::setMaximumDecimalValues(int v)
{
    // The mirror case lowers the minimum: with 4 and 6 stored, choosing 2 stores 2 and 2. Whether
    // the minimum applies is left alone.
    editNumbers([v](DSNumberFormatter *f) {
        f->setMaximum_fractional_digits(v);
        if (f->minimum_fractional_digits() > v)
            f->setMinimum_fractional_digits(v);
    });
}

void DSColumnFormatDelegate::setDurationUnitsStyle(int style)
{
    editNumbers([style](DSNumberFormatter *f) { f->setDuration_units_style(style); });
}

void DSColumnFormatDelegate::setDurationAllowedUnits(int tag, bool on)
{
    editNumbers([tag, on](DSNumberFormatter *f) {
        // Tag 0 would change no bits below, so it is handled apart as the switch for fractional
        // digits.
        if (tag == 0) {
            f->setShow_fractional_digits(on);
            return;
        }
        const uint64_t units = f->duration_allowed_units();
        // Only the one bit changes, and each formatter keeps its other units: 16|32 with 64
        // switched on becomes 112, and switched off again 48.
        f->setDuration_allowed_units(on ? units | uint64_t(tag) : units & ~uint64_t(tag));
    });
}

void DSColumnFormatDelegate::toggleApplyCaseTransformation(bool on)
{
    editTexts([on](DSTextFormatter *f) { f->setApply_case_transformation(on); });
}

void DSColumnFormatDelegate::setCaseTransformation(int transformation)
{
    editTexts([transformation](DSTextFormatter *f) { f->setCase_transformation(transformation); });
}

void DSColumnFormatDelegate::toggleApplyWordLimit(bool on)
{
    editTexts([on](DSTextFormatter *f) { f->setApply_word_limit(on); });
}

// Stores the number only. Whether it applies stays with the checkbox, unlike the minimum decimals,
// whose slider switches them on.
void DSColumnFormatDelegate::setWordLimit(int limit)
{
    editTexts([limit](DSTextFormatter *f) { f->setWord_limit(limit); });
}

void DSColumnFormatDelegate::toggleApplyCharacterLimit(bool on)
{
    editTexts([on](DSTextFormatter *f) { f->setApply_character_limit(on); });
}

void DSColumnFormatDelegate::setCharacterLimit(int limit)
{
    editTexts([limit](DSTextFormatter *f) { f->setCharacter_limit(limit); });
}

void DSColumnFormatDelegate::toggleAddEllipses(bool on)
{
    editTexts([on](DSTextFormatter *f) { f->setAdd_ellipses(on); });
}

// Writes the label twice: into the column, keyed by the category's value, and onto the category
// object itself, so that code holding the object sees it at once. A category of neither kind, or
// without a column, is left unchanged. Callers run it inside edit() for the undo group and the
// refresh.
void DSColumnFormatDelegate::labelCategory(DSColumnCategory *category, const QString &label)
{
    DSColumn *column = category->column();
    if (!column)
        return;
    if (auto *number = ds_kind_cast<DSNumericColumnCategory>(category))
        column->setCategoryLabel(label, QCborValue(number->value()));
    else if (auto *text = ds_kind_cast<DSTextColumnCategory>(category))
        column->setCategoryLabel(label, QCborValue(text->value()));
    else
        return;
    category->setLabel(label);
}

void DSColumnFormatDelegate::addLabel()
{
    // The shared pointer keeps the category alive until the edit is done, even if the table lets
    // go of it meanwhile.
    const std::shared_ptr<DSColumnCategory> category = selectedCategory();
    QLineEdit *field = m_ui.addLabelTextField;
    // An empty field is ignored, so this action cannot remove a label.
    if (!category || !field || field->text().isEmpty())
        return;
    const QString label = field->text();
    edit([&](DSDocumentContext *) { labelCategory(category.get(), label); });
}

void DSColumnFormatDelegate::addAllLabels()
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    DSColumn *column = table ? table->active_column() : nullptr;
    // Without a summary there are no categories to go through, and no undo group is opened.
    const std::shared_ptr<DSColumnSummary> summary = column ? column->temp_summary() : nullptr;
    if (!summary)
        return;
    edit([&](DSDocumentContext *) {
        for (const auto &category : summary->categories()) {
            auto *number = ds_kind_cast<DSNumericColumnCategory>(category.get());
            // Existing labels are kept, so running this again fills only the gaps. A NaN has no
            // number to spell out.
            if (number && category->label().isEmpty() && !std::isnan(number->value()))
                labelCategory(category.get(), spelledOut(number->value()));
        }
    });
}

void DSColumnFormatDelegate::pickHue(double hue)
{
    const std::shared_ptr<DSColumnCategory> category = selectedCategory();
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    if (!category || !table)
        return;
    // The hue is stored in the table under the category's long value, not under its label.
    const QString key = category->longValue();
    edit([&](DSDocumentContext *target) {
        table->replaceHueForLabel(key, hue);
        // Follows the new hue, so that images drawn again after the purge pick it up.
        target->purgeImagesForColumsDisplayingLabel(key);
    });
}

// Gives null for None; showPanel tests for that before touching the view.
QWidget *DSColumnFormatDelegate::panel(Panel which) const
{
    switch (which) {
    case Panel::Format:
        return m_ui.formatView;
    case Panel::Color:
        return m_ui.colorPickerView;
    case Panel::Message:
        return m_ui.selectColumnMessageView;
    case Panel::AddLabel:
        return m_ui.addLabelView;
    case Panel::None:
        break;
    }
    return nullptr;
}














// Finds the box by its tag property and name prefix, and gives null before the widgets are bound
// or if none matches.
QAbstractButton *DSColumnFormatDelegate::duration_allow_checkbox(int tag) const
{
    QWidget *view = m_ui.durationOptionsView;
    if (!view)
        return nullptr;
    for (QAbstractButton *box : view->findChildren<QAbstractButton *>())
        if (box->property("tag").isValid() && box->property("tag").toInt() == tag &&
            box->objectName().startsWith(QLatin1String("duration_allow_")))
            return box;
    return nullptr;
}










