#include "ui/filter/DSTextPartitionViewDelegate.h"

#include "model/DSTextColumn.h"
#include "model/DSTextPartition.h"
#include "model/ds_row_mask.h"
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
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The sample whose leading characters show how many are compared.
const QString k_sample = QStringLiteral("Abcdefgh");

QObjectList buildTextPartitionPopover(QObject *)
{
    auto *popover = named(new DSPopover, QStringLiteral("partition_popover"));
    auto *layout = new QVBoxLayout(popover);
    layout->addWidget(DSPartitionViewDelegate::typeMatrix({{QStringLiteral("Quantiles"), 0},
                                                           {QStringLiteral("Common prefix"), 3},
                                                           {QStringLiteral("Custom"), 2}}));
    layout->addWidget(DSPartitionViewDelegate::quantileOptions());
    auto *slider = named(new QSlider(Qt::Horizontal), QStringLiteral("common_prefix_slider"));
    slider->setRange(1, int(k_sample.size()));
    slider->setPageStep(1);
    auto *sample = named(new QLabel(k_sample), QStringLiteral("common_prefix_label"));
    sample->setTextFormat(Qt::RichText);
    layout->addWidget(group(QStringLiteral("common_prefix_options_view"),
                            {new QLabel(QStringLiteral("Compare:")), slider, sample}));
    layout->addWidget(DSPartitionViewDelegate::customCutoffOptions(QStringLiteral("custom_cutoffs")));
    layout->addWidget(DSPartitionViewDelegate::cutoffsTable(), 1);
    return {popover};
}

// Texts order by their bytes, as the partition sorts them.
bool before(const QString &a, const QString &b)
{
    return a.toUtf8() < b.toUtf8();
}

} // namespace

DSTextPartitionViewDelegate::Outlets DSTextPartitionViewDelegate::bind(const QObjectList &objects)
{
    return {
        .commonPrefixOptionsView = ds_bind_outlet<QWidget>(objects, "common_prefix_options_view"),
        .commonPrefixSlider = ds_bind_outlet<QSlider>(objects, "common_prefix_slider"),
        .commonPrefixLabel = ds_bind_outlet<QLabel>(objects, "common_prefix_label"),
    };
}

void DSTextPartitionViewDelegate::registerNib()
{
    DSNib::registerNib(QStringLiteral("DSStatDocumentTextPartition"), buildTextPartitionPopover);
}

DSTextPartition *DSTextPartitionViewDelegate::txt_partition() const
{
    return dynamic_cast<DSTextPartition *>(partition());
}

DSTextColumn *DSTextPartitionViewDelegate::column() const
{
    DSTextPartition *edited = txt_partition();
    return edited ? edited->textColumn() : nullptr;
}

QSlider *DSTextPartitionViewDelegate::common_prefix_slider() const
{
    return m_ui.commonPrefixSlider;
}

QLabel *DSTextPartitionViewDelegate::common_prefix_label() const
{
    return m_ui.commonPrefixLabel;
}

void DSTextPartitionViewDelegate::didLoadNib()
{
    m_ui = bind(top_level_objects());
    connectSharedControls(QStringLiteral("custom_cutoffs"),
                          {[this](int type) { setPartitionType(type); }, [this](qint64 n) { setQuantileCount(n); },
                           [this] {
                               if (txt_partition() && txt_partition()->partition_type() == 2)
                                   refreshView(cutoffs_table());
                           },
                           [this] { addCutoff(); }, [this] { deleteCutoffs(); }});
    m_connections << QObject::connect(m_ui.commonPrefixSlider, &QSlider::valueChanged, this,
                                      [this](int length) { setCommonPrefixLength(length); });
    DSPartitionViewDelegate::didLoadNib();
}

void DSTextPartitionViewDelegate::teardown()
{
    // The widgets go with the base's teardown.
    m_ui = {};
    DSPartitionViewDelegate::teardown();
}

void DSTextPartitionViewDelegate::popoverWillShow()
{
    custom_cutoffs_text_field()->clear();
    DSPartitionViewDelegate::popoverWillShow();
}

QString DSTextPartitionViewDelegate::firstValue() const
{
    return m_ranges.isEmpty() ? QString() : m_ranges.first().firstValue().toString();
}

QString DSTextPartitionViewDelegate::lastValue() const
{
    return m_ranges.isEmpty() ? QString() : m_ranges.last().lastValue().toString();
}

void DSTextPartitionViewDelegate::reloadCutoffs()
{
    DSTextPartition *edited = txt_partition();
    QList<DSPartitionCutoffsTableDelegate::Row> rows;
    m_ranges.clear();
    if (edited && column()) {
        const QList<qint64> positions = edited->indexCutoffValues(nullptr).value_or(QList<qint64>());
        m_ranges = edited->textRangesForIndexCutoffValues(positions);
        m_counts.assign(size_t(positions.size() + 1), 0);
        const DSRowMaskRef &counted = mask();
        edited->populateCounts(m_counts.data(), positions, ds_mask_data(counted), ds_mask_length(counted), nullptr);
        DSDocumentContext *window = document();
        const DSPlatformNumberFormatter *decimal = window ? window->decimal_formatter() : nullptr;
        const qint64 type = edited->partition_type();
        const QStringList custom = edited->custom_text_cutoffs();
        for (qsizetype r = 0; r <= positions.size(); ++r) {
            DSPartitionCutoffsTableDelegate::Row row;
            if (r < m_ranges.size()) {
                const DSRange &range = m_ranges[r];
                row.lower = range.firstValue().toString();
                row.upper = range.lastValue().toString();
                const double count = double(m_counts[size_t(r)]);
                row.count = decimal ? decimal->stringFromNumber(count) : QString::number(count);
                if (type == 3) {
                    row.blackLength = std::min<qsizetype>(edited->common_prefix_length(), row.lower.size());
                } else if (type == 2) {
                    // Row 0 starts at the first text, no cut-off of the user's.
                    if (r == 0)
                        row.blackLength = 0;
                    else if (r - 1 < custom.size())
                        row.lower = custom[r - 1];
                }
            }
            rows << row;
        }
    }
    cutoffsSource()->setRows(rows, edited && edited->partition_type() == 2);
}

void DSTextPartitionViewDelegate::refreshView(QObject *)
{
    DSTextPartition *edited = txt_partition();
    if (m_isRefreshing || !edited || !cutoffsSource())
        return;
    QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    const qint64 type = edited->partition_type();
    const std::set<int> selected = selectedCutoffRows();
    showTypeAndQuantileCount(type, edited->quantile_count());
    reloadCutoffs();
    const qint64 prefix = edited->common_prefix_length();
    {
        const QSignalBlocker blocker(common_prefix_slider());
        common_prefix_slider()->setValue(int(prefix));
    }
    QTableView *table = cutoffs_table();
    if (type == 2) {
        // Row 0 starts at the first text: no cut-off to delete.
        reselectCutoffRows(selected, 0);
    } else {
        table->clearSelection();
    }
    if (type == 3) {
        const qsizetype black = std::clamp<qint64>(prefix, 0, k_sample.size());
        common_prefix_label()->setText(
            k_sample.left(black).toHtmlEscaped() +
            QStringLiteral("<span style=\"color:%1\">%2</span>")
                .arg(common_prefix_label()->palette().color(QPalette::Disabled, QPalette::WindowText).name(),
                     k_sample.mid(black).toHtmlEscaped()));
    }
    sharedOutlets().quantileOptionsView->setVisible(type == 0);
    m_ui.commonPrefixOptionsView->setVisible(type == 3);
    sharedOutlets().customOptionsView->setVisible(type == 2);
}

void DSTextPartitionViewDelegate::setPartitionType(int type)
{
    DSTextPartition *edited = txt_partition();
    if (!edited)
        return;
    edited->setPartition_type(type);
    if (type == 2 && m_ranges.size() <= 1)
        custom_cutoffs_text_field()->setFocus();
    partitionDidChange(typeGroup());
}

void DSTextPartitionViewDelegate::setQuantileCount(qint64 count)
{
    if (DSTextPartition *edited = txt_partition()) {
        edited->setQuantile_count(count);
        partitionDidChange(quantileCountButton());
    }
}

void DSTextPartitionViewDelegate::setCommonPrefixLength(int length)
{
    if (DSTextPartition *edited = txt_partition()) {
        edited->setCommon_prefix_length(length);
        partitionDidChange(common_prefix_slider());
    }
}

void DSTextPartitionViewDelegate::deleteCutoffs()
{
    DSTextPartition *edited = txt_partition();
    if (!edited)
        return;
    const std::set<int> selected = selectedCutoffRows();
    const QStringList custom = edited->custom_text_cutoffs();
    QStringList kept;
    for (qsizetype i = 0; i < custom.size(); ++i)
        if (!selected.count(int(i + 1)))
            kept << custom[i];
    edited->setCustom_text_cutoffs(kept);
    cutoffs_table()->clearSelection();
    partitionDidChange(custom_cutoffs_delete_button());
}

QString DSTextPartitionViewDelegate::capitalized(const QString &text)
{
    QString made = text.toLower();
    bool wordStart = true;
    for (QChar &c : made) {
        if (wordStart && c.isLetterOrNumber())
            c = c.toUpper();
        wordStart = c.isSpace();
    }
    return made;
}

QString DSTextPartitionViewDelegate::acceptedCutoff(const QString &typed, const QString &first, const QString &last)
{
    if (first.isNull() || last.isNull())
        return typed.isNull() ? QStringLiteral("") : typed;
    if (before(first, typed) && before(typed, last))
        return typed.isNull() ? QStringLiteral("") : typed;
    if (before(first.toLower(), typed) && before(typed, last.toLower()))
        return capitalized(typed);
    return {};
}

void DSTextPartitionViewDelegate::addCutoff()
{
    DSTextPartition *edited = txt_partition();
    QLineEdit *field = custom_cutoffs_text_field();
    if (!edited || !field)
        return;
    const QString accepted =
        acceptedCutoff(field->text(), m_ranges.isEmpty() ? QString() : firstValue(), m_ranges.isEmpty() ? QString() : lastValue());
    if (accepted.isNull()) {
        beep();
        return;
    }
    QStringList cutoffs = edited->custom_text_cutoffs();
    if (!cutoffs.contains(accepted))
        cutoffs << accepted;
    std::sort(cutoffs.begin(), cutoffs.end(), before);
    edited->setCustom_text_cutoffs(cutoffs);
    refreshView(field);
    field->clear();
    field->setFocus();
    if (DSDocumentContext *window = document())
        window->refreshViewNoTable(field);
}
