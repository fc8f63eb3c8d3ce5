/*
 * Runs the popover in which a user groups a numeric column by quantiles, fixed widths or typed
 * cut-offs. A control's action writes the setting into the partition and then refreshes, so the
 * controls and the table are read back from the partition rather than from the widgets. A refresh
 * recounts the intervals under the mask and leaves the ascending cut-offs and the shown ends in
 * m_cutoffValues and m_stats. Adding and deleting cut-offs work from those two, so they depend on
 * the last count matching the rows on screen. m_lastCutoff carries a run of typed additions from
 * one to the next.
 */
#include "ui/filter/DSNumericPartitionViewDelegate.h"

#include "model/DSDurationFormatter.h"
#include "model/DSNumericColumn.h"
#include "model/DSNumericPartition.h"
#include "model/ds_row_mask.h"
#include "model/util/ds_decimal.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "ui/DSNib.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSPopover.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/filter/DSPartitionCutoffsTableDelegate.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Stands for "no number". NaN compares false with everything, itself included, so it is tested
// with std::isnan and fails any range check by itself.
constexpr double k_none = std::numeric_limits<double>::quiet_NaN();

// The object names set here are the keys by which bind() and bindShared() find the widgets again,
// so a rename has to be made on both sides. The numbers 0, 1 and 2 are the partition_type() values
// tested in refreshView().
QObjectList buildNumericPartitionPopover(QObject *)
{
    auto *popover = named(new DSPopover, QStringLiteral("partition_popover"));
    auto *layout = new QVBoxLayout(popover);
    layout->addWidget(DSPartitionViewDelegate::typeMatrix(
        {{QStringLiteral("Quantiles"), 0}, {QStringLiteral("Fixed width"), 1}, {QStringLiteral("Custom"), 2}}));
    layout->addWidget(DSPartitionViewDelegate::quantileOptions());
    auto *slider = named(new QSlider(Qt::Horizontal), QStringLiteral("fixed_width_slider"));
    // The slider holds the negated resolution level: position 2 is level -2, so its seven
    // positions cover levels 0 down to -6.
    slider->setRange(0, 6);
    slider->setPageStep(1);
    auto *width = named(new QLabel, QStringLiteral("fixed_width_label"));
    width->setMinimumWidth(80);
    layout->addWidget(group(QStringLiteral("fixed_width_options_view"), {new QLabel(QStringLiteral("Width:")), slider, width}));
    layout->addWidget(DSPartitionViewDelegate::customCutoffOptions(QStringLiteral("custom_intervals")));
    layout->addWidget(DSPartitionViewDelegate::cutoffsTable(), 1);
    return {popover};
}

// A number read from the start of the text as the user's locale writes it
// (then as C writes it); NaN when none starts it.
double scanNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Tries the longest prefix first and shortens it by one character at a time: "12kg" fails,
    // "12k" fails, "12" gives 12. Empty text skips the loop and gives NaN.
    for (qsizetype n = trimmed.size(); n > 0; --n) {
        bool ok = false;
        double value = QLocale().toDouble(trimmed.left(n), &ok);
        // The C reading is tried at the same length before the text is shortened. Where the locale
        // refuses "2.5", this gives 2.5 instead of falling back to the 2 in front of the point.
        if (!ok)
            value = QLocale::c().toDouble(trimmed.left(n), &ok);
        if (ok)
            return value;
    }
    return k_none;
}

} // namespace

DSNumericPartitionViewDelegate::Outlets DSNumericPartitionViewDelegate::bind(const QObjectList &objects)
{
    return {
        .fixedWidthOptionsView = ds_bind_outlet<QWidget>(objects, "fixed_width_options_view"),
        .fixedWidthSlider = ds_bind_outlet<QSlider>(objects, "fixed_width_slider"),
        .fixedWidthLabel = ds_bind_outlet<QLabel>(objects, "fixed_width_label"),
    };
}

void DSNumericPartitionViewDelegate::registerNib()
{
    DSNib::registerNib(QStringLiteral("DSStatDocumentNumericPartition"), buildNumericPartitionPopover);
}

DSNumericPartition *DSNumericPartitionViewDelegate::num_partition() const
{
    // Null both when nothing is being edited and when the partition is of another kind, which is
    // why the actions test the result first.
    return dynamic_cast<DSNumericPartition *>(partition());
}

DSNumericColumn *DSNumericPartitionViewDelegate::column() const
{
    DSNumericPartition *edited = num_partition();
    return edited ? edited->numericColumn() : nullptr;
}

QSlider *DSNumericPartitionViewDelegate::fixed_width_slider() const
{
    return m_ui.fixedWidthSlider;
}

QLabel *DSNumericPartitionViewDelegate::fixed_width_label() const
{
    return m_ui.fixedWidthLabel;
}

void DSNumericPartitionViewDelegate::didLoadNib()
{
    m_ui = bind(top_level_objects());
    connectSharedControls(QStringLiteral("custom_intervals"),
                          {[this](int type) { setSliceType(type); }, [this](qint64 n) { setQuantileCount(n); },
                           [this] {
                               // A selection matters only for custom cut-offs, where the refresh
                               // decides whether the delete button is enabled.
                               if (num_partition() && num_partition()->partition_type() == 2)
                                   refreshView(cutoffs_table());
                           },
                           [this] { addCutoff(); }, [this] { deleteCutoffs(); }});
    // Kept in the shared list so that the base's teardown disconnects it before the slider is
    // deleted.
    m_connections << QObject::connect(m_ui.fixedWidthSlider, &QSlider::valueChanged, this,
                                      [this](int value) { setFixedIntervalWidth(value); });
    DSPartitionViewDelegate::didLoadNib();
}

void DSNumericPartitionViewDelegate::teardown()
{
    // The widgets go with the base's teardown.
    m_ui = {};
    DSPartitionViewDelegate::teardown();
}

void DSNumericPartitionViewDelegate::popoverWillShow()
{
    // A run of additions does not carry over from an earlier showing of the popover.
    m_lastCutoff = k_none;
    DSPartitionViewDelegate::popoverWillShow();
}

// Turns n cut-offs into n + 1 intervals, counts them and hands the formatted rows to the table.
// Without a partition or column it still passes an empty list, which clears old rows.
void DSNumericPartitionViewDelegate::reloadCutoffs()
{
    DSNumericPartition *edited = num_partition();
    DSNumericColumn *numeric = column();
    QList<DSPartitionCutoffsTableDelegate::Row> rows;
    m_cutoffValues.clear();
    if (edited && numeric) {
        const DSRowMaskRef &counted = mask();
        // These ends close the outermost rows, and addCutoff() later accepts values between them.
        m_stats = numeric->calculateStatsWithMask(ds_mask_data(counted), ds_mask_length(counted), 1);
        double resolution = k_none;
        // When the partition yields no cut-offs the list is empty, and a single row from minimum
        // to maximum remains.
        m_cutoffValues = edited->cutoffValuesFromValue(m_stats.min, m_stats.max, &resolution).value_or(QList<double>());
        // Fixed widths: the outer intervals are whole steps too, an end
        // that stands for 0 reading 0.
        if (edited->partition_type() == 1 && !m_cutoffValues.isEmpty()) {
            // With cut-offs 10 and 20 at a resolution of 10, the shown ends become 0 and 30
            // whatever the column's real extremes are.
            m_stats.min = ds_grid_value(m_cutoffValues.first() - resolution, resolution);
            m_stats.max = ds_grid_value(m_cutoffValues.last() + resolution, resolution);
        }
        const qsizetype n = m_cutoffValues.size();
        m_counts.assign(size_t(n + 1), 0);
        edited->populateCounts(m_counts.data(), m_cutoffValues, ds_mask_data(counted), ds_mask_length(counted), nullptr,
                               nullptr);
        const std::unique_ptr<DSDurationFormatter> formatter = numeric->NSNumberFormatter();
        const auto format = [&](double value) {
            return formatter ? formatter->stringFromNumber(value) : QString::number(value);
        };
        DSDocumentContext *window = document();
        const DSPlatformNumberFormatter *decimal = window ? window->decimal_formatter() : nullptr;
        const bool custom = edited->partition_type() == 2;
        // Rows run from high to low while cut-offs and counts ascend, hence the reversed indexes.
        // For cut-offs 10 and 20, row 0 is 20 to maximum with m_counts[2], row 1 is 10 to 20 with
        // m_counts[1], and row 2 is minimum to 10 with m_counts[0].
        for (qsizetype r = 0; r <= n; ++r) {
            DSPartitionCutoffsTableDelegate::Row row;
            row.lower = format(r == n ? m_stats.min : m_cutoffValues[n - r - 1]);
            row.upper = format(r == 0 ? m_stats.max : m_cutoffValues[n - r]);
            const double count = double(m_counts[size_t(n - r)]);
            row.count = decimal ? decimal->stringFromNumber(count) : QString::number(count);
            // The minimum is no cut-off of the user's.
            row.blackLength = custom && r == n ? 0 : -1;
            rows << row;
        }
    }
    cutoffsSource()->setRows(rows, edited && edited->partition_type() == 2);
}

void DSNumericPartitionViewDelegate::refreshView(QObject *)
{
    DSNumericPartition *edited = num_partition();
    // Filling the table changes its selection, which would lead back here; the flag stops that
    // both here and in the selection handler of connectSharedControls().
    if (m_isRefreshing || !edited || !cutoffsSource())
        return;
    QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    const qint64 type = edited->partition_type();
    // Must be read before reloadCutoffs(), because setRows() clears the selection.
    const std::set<int> selected = selectedCutoffRows();
    showTypeAndQuantileCount(type, edited->quantile_count());
    reloadCutoffs();
    {
        // Without the blocker, setValue() would call setFixedIntervalWidth() and write to the
        // partition during a mere read. A level outside the slider's range would then be
        // overwritten by the clamped position.
        const QSignalBlocker blocker(fixed_width_slider());
        fixed_width_slider()->setValue(int(-edited->fixed_width_resolution_level()));
    }
    QTableView *table = cutoffs_table();
    if (type == 2) {
        // The last row starts at the minimum and has no cut-off to delete, so it is passed as the
        // locked row.
        reselectCutoffRows(selected, cutoffsSource()->rowCount() - 1);
    } else {
        if (type == 1) {
            const std::unique_ptr<DSDurationFormatter> formatter = column() ? column()->NSNumberFormatter() : nullptr;
            const double width = edited->fixedWidthResolution();
            fixed_width_label()->setText(formatter ? formatter->stringFromNumber(width) : QString::number(width));
        }
        table->clearSelection();
    }
    sharedOutlets().quantileOptionsView->setVisible(type == 0);
    m_ui.fixedWidthOptionsView->setVisible(type == 1);
    sharedOutlets().customOptionsView->setVisible(type == 2);
}

void DSNumericPartitionViewDelegate::setSliceType(int type)
{
    DSNumericPartition *edited = num_partition();
    if (!edited)
        return;
    edited->setPartition_type(type);
    // Focus moves to the field when the custom list is still empty; with existing cut-offs it
    // stays where it was.
    if (type == 2 && edited->custom_interval_cutoffs().isEmpty())
        custom_intervals_text_field()->setFocus();
    m_lastCutoff = k_none;
    partitionDidChange(typeGroup());
}

void DSNumericPartitionViewDelegate::setQuantileCount(qint64 count)
{
    if (DSNumericPartition *edited = num_partition()) {
        edited->setQuantile_count(count);
        partitionDidChange(quantileCountButton());
    }
}

void DSNumericPartitionViewDelegate::setFixedIntervalWidth(int sliderValue)
{
    if (DSNumericPartition *edited = num_partition()) {
        edited->setFixed_width_resolution_level(-sliderValue);
        partitionDidChange(fixed_width_slider());
    }
}

// Rebuilds the list from the cut-offs whose rows are not selected. With three cut-offs, row 0
// removes index 2, the highest; row 3 is the minimum's row and matches no index, so selecting it
// removes nothing.
void DSNumericPartitionViewDelegate::deleteCutoffs()
{
    DSNumericPartition *edited = num_partition();
    if (!edited)
        return;
    const std::set<int> selected = selectedCutoffRows();
    const qsizetype n = m_cutoffValues.size();
    QList<double> kept;
    // Cut-off i is the lower end of row n - 1 - i.
    for (qsizetype i = 0; i < n; ++i)
        if (!selected.count(int(n - 1 - i)))
            kept << m_cutoffValues[i];
    edited->setCustom_interval_cutoffs(kept);
    m_lastCutoff = k_none;
    cutoffs_table()->clearSelection();
    partitionDidChange(custom_intervals_delete_button());
}

void DSNumericPartitionViewDelegate::addCutoff()
{
    DSNumericPartition *edited = num_partition();
    QLineEdit *field = custom_intervals_text_field();
    if (!edited || !field)
        return;
    const double v = scanNumber(field->text());
    // Both ends are excluded. A refused entry stays in the field for correction, and neither the
    // partition nor the run of additions changes.
    if (std::isnan(v) || !(v > m_stats.min && v < m_stats.max)) {
        beep();
        return;
    }
    QList<double> cutoffs;
    bool placed = false;
    // Inserts v in front of the first larger cut-off, which keeps the list ascending, and drops an
    // equal one so that v appears once: adding 20 to 10, 20, 30 gives the same three values.
    for (double c : m_cutoffValues) {
        if (!placed && c > v) {
            cutoffs << v;
            placed = true;
        }
        if (c != v)
            cutoffs << c;
    }
    if (!placed)
        cutoffs << v;
    edited->setCustom_interval_cutoffs(cutoffs);
    // Refreshes the popover by itself first, so that the suggestion below is checked against the
    // new ends; the document follows once the field is settled.
    refreshView(field);
    // A run of additions continues by its last step.
    const double suggestion = std::isnan(m_lastCutoff) || m_lastCutoff == v ? k_none : v + (v - m_lastCutoff);
    if (suggestion > m_stats.min && suggestion < m_stats.max)
        field->setText(QString::number(std::llround(suggestion)));
    else
        field->clear();
    field->setFocus();
    if (DSDocumentContext *window = document())
        window->refreshViewNoTable(field);
    // Stored last, because the suggestion above needs the value before this one.
    m_lastCutoff = v;
}
