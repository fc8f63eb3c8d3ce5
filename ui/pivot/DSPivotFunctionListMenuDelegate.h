#pragma once

#include <QComboBox>
#include <QPointer>

#include <functional>

class DSPivotViewDelegate;

// A function pop-up of the pivot pane whose menu is brought up to date
// just before it opens.
class DSPivotFunctionPopUpButton : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void setWillPopUp(std::function<void(QComboBox *)> hook) { m_willPopUp = std::move(hook); }
    void showPopup() override;

private:
    std::function<void(QComboBox *)> m_willPopUp;
};

// The menu of the pivot pane's function pop-ups as it opens: every item
// whose tag the visible function set holds is checked, and the item
// tagged -1 reads "Select Multiple...".
//
// Main thread only. The pane is not owned.
class DSPivotFunctionListMenuDelegate
{
public:
    explicit DSPivotFunctionListMenuDelegate(DSPivotViewDelegate *owner);

    void menuNeedsUpdate(QComboBox *button);

private:
    QPointer<DSPivotViewDelegate> m_owner;
};
