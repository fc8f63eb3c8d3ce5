#pragma once

#include <QPointer>
#include <QTreeView>

class DSModelOutlineHost;
#include <QMenu>

// The common part of the model pane's two outlines: the pane controller
// outlet, the Delete key sending the Delete command, and the right click
// opening the outline's menu (the model variable menu the pane installs)
// on the selection the press left.
//
// Main thread only. The pane controller and the menu are not owned.
class DSModelOutlineView : public QTreeView
{
    Q_OBJECT

public:
    explicit DSModelOutlineView(QWidget *parent = nullptr);

    DSModelOutlineHost *model_delegate() const { return m_modelDelegate; }
    void setModel_delegate(DSModelOutlineHost *delegate) { m_modelDelegate = delegate; }
    QMenu *outline_menu() const { return m_menu; }
    void setOutline_menu(QMenu *menu) { m_menu = menu; }

    // The Delete command.
    virtual void delete_() = 0;
    // Whether the Delete command applies now.
    virtual bool respondsToDelete() const { return true; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    DSModelOutlineHost *m_modelDelegate = nullptr;
    QPointer<QMenu> m_menu;
};
