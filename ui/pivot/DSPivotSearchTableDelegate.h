#pragma once

#include "ui/document/DSStatDocumentTableDelegate.h"

#include <memory>

class DSColumn;
class DSMiniChartBuilder;
class DSPivotViewDelegate;

// The pivot pane's column search list: the active table's columns that
// match the pane's search text (the pane's filtered_column_indices), each
// with its name ("column") and its mini chart ("image"); the frequency
// weights column in bold while weights apply, joined columns in italics.
// Charts come from the list's own builder under the document's masks;
// a stale chart shows until the fresh one arrives.
//
// Main thread only.
class DSPivotSearchTableDelegate : public DSStatDocumentTableDelegate
{
public:
    explicit DSPivotSearchTableDelegate(DSPivotViewDelegate *owner);
    ~DSPivotSearchTableDelegate() override;

    DSPivotViewDelegate *pivot_delegate() const;
    DSColumn *columnAtRow(int row) const;
    // Brings the rows to the pane's filtered columns, announcing those that
    // came and went.
    void reload() { reloadObjects(); }
    DSObjectList listedObjects() const override;
    // Redraws the row of the column whose chart is ready, when listed.
    void reloadTableAfterImageUpdate(DSColumn *column);
    DSMiniChartBuilder *charts() const { return m_charts.get(); }

    QString columnIdentifier(int section) const override;
    bool shouldBoldfaceRow(int row, const QString &identifier) const override;
    bool shouldItalicizeRow(int row, const QString &identifier) const override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::unique_ptr<DSMiniChartBuilder> m_charts;
};
