#pragma once

#include "ui/filter/DSPartitionViewDelegate.h"
#include "model/util/ds_stats.h"

#include <QList>

#include <limits>
#include <vector>

class DSNumericColumn;
class DSNumericPartition;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The popover of a numeric column's partition: quantile groups, intervals
// of a fixed width (a slider of widths) or the user's cut-offs, and the
// table of the resulting intervals, highest first, with their records under
// the popover's mask. A typed cut-off must lie strictly between the
// column's minimum and maximum (else a beep); after two additions the text
// field suggests the next step of the run.
//
// Main thread only; one per document window.
class DSNumericPartitionViewDelegate : public DSPartitionViewDelegate
{
public:
    QString nibName() const override { return QStringLiteral("DSStatDocumentNumericPartition"); }
    static void registerNib();

    // The file's own widgets; the shared ones are the base's. All null
    // before the file is built and after teardown.
    struct Outlets
    {
        QWidget *fixedWidthOptionsView;
        QSlider *fixedWidthSlider;
        QLabel *fixedWidthLabel;
    };
    // The file's own widgets among the objects it built; a widget missing
    // is fatal.
    static Outlets bind(const QObjectList &topLevelObjects);
    const Outlets &outlets() const { return m_ui; }

    DSNumericPartition *num_partition() const;

    // Reads the partition back into the controls and recounts the table.
    void refreshView(QObject *sender) override;

    // The user's actions; each refreshes the popover and the document.
    void setSliceType(int type);
    void setQuantileCount(qint64 count);
    void setFixedIntervalWidth(int sliderValue);
    // Removes the cut-off at the lower end of each selected row.
    void deleteCutoffs();
    // Adds the typed cut-off (Return in the field, or the add button).
    void addCutoff();

    // The cut-offs of the last count, ascending, and the ends shown.
    const QList<double> &cutoff_values() const { return m_cutoffValues; }
    const ds_stats_s &temp_stats() const { return m_stats; }
    double last_cutoff() const { return m_lastCutoff; }

    QSlider *fixed_width_slider() const;
    QLabel *fixed_width_label() const;
    QLineEdit *custom_intervals_text_field() const { return customTextField(); }
    QPushButton *custom_intervals_add_button() const { return customAddButton(); }
    QPushButton *custom_intervals_delete_button() const { return customDeleteButton(); }

    void teardown() override;

protected:
    void didLoadNib() override;
    void popoverWillShow() override;

private:
    DSNumericColumn *column() const;
    // Counts the intervals under the mask and fills the table.
    void reloadCutoffs();

    Outlets m_ui{};
    QList<double> m_cutoffValues;
    ds_stats_s m_stats{};
    std::vector<qint64> m_counts;
    double m_lastCutoff = std::numeric_limits<double>::quiet_NaN();
};
