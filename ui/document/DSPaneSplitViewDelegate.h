#pragma once

#include "ui/document/DSSplitViewDelegate.h"

#include <QWidget>

class DSStatDocumentViewDelegate;

// The rules of a pane's split views (summary, model, pivot): the tables of
// the pane, and the flag of its collapsible side, subview 1, which follows
// a drag of that side shut or open while the pane's active table meets the
// flag's condition. After a change the pane refreshes, the split view the
// sender.
//
// Main thread only. The pane is not owned.
class DSPaneSplitViewDelegate : public DSSplitViewDelegate
{
    Q_OBJECT

public:
    // How the flag of the collapsible side is found, tested and kept.
    struct Flag
    {
        // The side, of its class or a subclass.
        bool (*isSide)(const QWidget *subview);
        // Whether the table is one whose flag follows the side.
        bool (*acts)(const DSTable &table);
        bool (*get)(const DSTable &table);
        void (*set)(DSTable &table, bool open);
    };

    DSPaneSplitViewDelegate(const Rules &rules, const Flag &flag, QObject *parent = nullptr);

    DSStatDocumentViewDelegate *pane() const;
    void setPane(DSStatDocumentViewDelegate *pane);

protected:
    // The pane's document, or null.
    DSDocumentContext *paneDocument() const;
    int flaggedSubview() const override { return 1; }
    bool isFlaggedSide(const QWidget *subview) const override { return m_flag.isSide(subview); }
    DSTable *flaggedTable() const override;
    bool flag(const DSTable &table) const override { return m_flag.get(table); }
    void setFlag(DSTable &table, bool open) override { m_flag.set(table, open); }
    void flagDidChange(DSSplitter *splitter) override;

private:
    Flag m_flag;
    QPointer<DSStatDocumentViewDelegate> m_pane;
};

// A Flag's isSide: whether the subview is a Side or of a subclass.
template <class Side>
bool ds_is_pane_side(const QWidget *subview)
{
    return dynamic_cast<const Side *>(subview);
}
