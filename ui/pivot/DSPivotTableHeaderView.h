#pragma once

#include <QHeaderView>

#include <functional>

class QMenu;

// The pivot grid's header: its context menu is the one the menu source
// fills for the clicked section (the header menu delegate's), and it shows
// no tool tips.
class DSPivotTableHeaderView : public QHeaderView
{
public:
    // Fills the menu for the section (-1: none); null leaves it empty.
    using MenuSource = std::function<void(QMenu *menu, int section)>;

    explicit DSPivotTableHeaderView(QWidget *parent = nullptr);

    void setMenuSource(MenuSource source) { m_source = std::move(source); }
    // The header's menu, filled for the section; owned by the header.
    QMenu *menuForSection(int section);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    MenuSource m_source;
    QMenu *m_menu;
};
