#pragma once

#include <QComboBox>

#include <functional>

// A pop-up button whose item list is rebuilt every time it is about to
// open: the owner of the list (a menu delegate) sets menuNeedsUpdate, which
// the button calls before it shows its list. Each item carries a tag (its
// data); an item is "on" when its check state is set. Choosing an item emits
// QComboBox::activated as usual.
//
// Main thread only.
class DSPopUpButton : public QComboBox
{
    Q_OBJECT

public:
    explicit DSPopUpButton(QWidget *parent = nullptr);

    // Called before the list opens; none by default.
    void setMenuNeedsUpdate(std::function<void()> update) { m_menuNeedsUpdate = std::move(update); }
    void menuNeedsUpdate();

    // Removes every item.
    void removeAllItems();
    // Appends an item with that title and tag.
    void addItemWithTag(const QString &title, qint64 tag);
    // Appends a separator carrying that tag.
    void addSeparatorWithTag(qint64 tag);
    // The tag of item i; -1 outside the list.
    qint64 tagOfItem(int i) const;
    // The tag of the selected item; -1 with none selected.
    qint64 selectedTag() const;
    // Selects the first item of that tag (none selected when no item has
    // it); answers whether one did.
    bool selectItemWithTag(qint64 tag);
    // Gives item i the on state (a check mark) or the off state.
    void setItemOn(int i, bool on);
    bool isItemOn(int i) const;

    void showPopup() override;

private:
    std::function<void()> m_menuNeedsUpdate;
};
