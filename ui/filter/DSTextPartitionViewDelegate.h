#pragma once

#include "ui/filter/DSPartitionViewDelegate.h"
#include "model/DSRange.h"

#include <QList>
#include <QStringList>

#include <vector>

class DSTextColumn;
class DSTextPartition;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The popover of a text column's partition: quantile groups, groups of a
// common prefix (a slider of lengths, 1 to 8, with a sample that greys the
// characters not compared) or the user's cut-off texts, and the table of
// the groups in ascending order with their first and last texts and their
// records under the popover's mask. A typed cut-off must sort between the
// column's first and last text, as typed or, failing that, capitalised
// against the lower-cased ends (else a beep).
//
// Main thread only; one per document window.
class DSTextPartitionViewDelegate : public DSPartitionViewDelegate
{
public:
    QString nibName() const override { return QStringLiteral("DSStatDocumentTextPartition"); }
    static void registerNib();

    // The file's own widgets; the shared ones are the base's. All null
    // before the file is built and after teardown.
    struct Outlets
    {
        QWidget *commonPrefixOptionsView;
        QSlider *commonPrefixSlider;
        QLabel *commonPrefixLabel;
    };
    // The file's own widgets among the objects it built; a widget missing
    // is fatal.
    static Outlets bind(const QObjectList &topLevelObjects);
    const Outlets &outlets() const { return m_ui; }

    DSTextPartition *txt_partition() const;
    // The first text of the first group and the last of the last group of
    // the last count; empty without groups.
    QString firstValue() const;
    QString lastValue() const;

    void refreshView(QObject *sender) override;

    // The user's actions; each refreshes the popover and the document.
    void setPartitionType(int type);
    void setQuantileCount(qint64 count);
    void setCommonPrefixLength(int length);
    // Removes the cut-off text that starts each selected row (row 0 starts
    // at the first text and has none).
    void deleteCutoffs();
    void addCutoff();

    // The text accepted as a cut-off between first and last, or a null
    // string when it is refused: as typed when it sorts between them, else
    // capitalised when it sorts between their lower-cased forms. Without
    // ends any text is accepted.
    static QString acceptedCutoff(const QString &typed, const QString &first, const QString &last);
    // Each word with an upper-case first letter and the rest lower case.
    static QString capitalized(const QString &text);

    QSlider *common_prefix_slider() const;
    QLabel *common_prefix_label() const;
    QLineEdit *custom_cutoffs_text_field() const { return customTextField(); }
    QPushButton *custom_cutoffs_add_button() const { return customAddButton(); }
    QPushButton *custom_cutoffs_delete_button() const { return customDeleteButton(); }
    const QList<DSRange> &text_ranges() const { return m_ranges; }

    void teardown() override;

protected:
    void didLoadNib() override;
    void popoverWillShow() override;

private:
    DSTextColumn *column() const;
    void reloadCutoffs();

    Outlets m_ui{};
    QList<DSRange> m_ranges;
    std::vector<qint64> m_counts;
};
