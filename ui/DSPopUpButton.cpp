#include "ui/DSPopUpButton.h"

#include "ui/DSApplication.h"

#include <QKeyEvent>
#include <QWheelEvent>

DSPopUpButton::DSPopUpButton(QWidget *parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // It paints the titles its owner set, never a column's values.
    DSApplication::markPaintsFromCaches(this);
}

void DSPopUpButton::menuNeedsUpdate()
{
    m_listStale = false;
    if (m_menuNeedsUpdate)
        m_menuNeedsUpdate();
}

void DSPopUpButton::removeAllItems()
{
    const QSignalBlocker quiet(this);
    clear();
}

void DSPopUpButton::addItemWithTag(const QString &title, qint64 tag)
{
    const QSignalBlocker quiet(this);
    addItem(title, QVariant::fromValue(tag));
}

void DSPopUpButton::addSeparatorWithTag(qint64 tag)
{
    const QSignalBlocker quiet(this);
    insertSeparator(count());
    setItemData(count() - 1, QVariant::fromValue(tag));
}

qint64 DSPopUpButton::tagOfItem(int i) const
{
    const QVariant tag = i >= 0 && i < count() ? itemData(i) : QVariant();
    return tag.isValid() ? tag.toLongLong() : -1;
}

qint64 DSPopUpButton::selectedTag() const
{
    return tagOfItem(currentIndex());
}

bool DSPopUpButton::selectItemWithTag(qint64 tag)
{
    const QSignalBlocker quiet(this);
    const int i = findData(QVariant::fromValue(tag));
    setCurrentIndex(i);
    return i >= 0;
}

void DSPopUpButton::setItemOn(int i, bool on)
{
    setItemData(i, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

bool DSPopUpButton::isItemOn(int i) const
{
    return itemData(i, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void DSPopUpButton::showPopup()
{
    menuNeedsUpdate();
    QComboBox::showPopup();
}

void DSPopUpButton::fillStaleList()
{
    if (m_listStale)
        menuNeedsUpdate();
}

void DSPopUpButton::keyPressEvent(QKeyEvent *event)
{
    fillStaleList();
    QComboBox::keyPressEvent(event);
}

void DSPopUpButton::wheelEvent(QWheelEvent *event)
{
    fillStaleList();
    QComboBox::wheelEvent(event);
}
