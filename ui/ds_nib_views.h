#pragma once

#include <QComboBox>
#include <QHBoxLayout>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <utility>

// Small builders the interface files share.

// The object with its outlet name set.
template <class T>
T *named(T *object, const QString &name)
{
    object->setObjectName(name);
    return object;
}

// A view holding the controls in one row, so that they show and hide as
// one; with stretch, free space gathers after them.
inline QWidget *group(const QString &name, std::initializer_list<QWidget *> controls, bool stretch = false)
{
    auto *view = named(new QWidget, name);
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *control : controls)
        layout->addWidget(control);
    if (stretch)
        layout->addStretch(1);
    return view;
}

// A pop-up button of titled items, each carrying its tag as item data.
inline QComboBox *popUpButton(const QString &name, std::initializer_list<std::pair<const char *, int>> items)
{
    auto *button = named(new QComboBox, name);
    for (const auto &[title, tag] : items)
        button->addItem(QString::fromUtf8(title), tag);
    return button;
}

// Selects the pop-up's first item with the tag; none leaves it as it is.
inline void selectItemWithTag(QComboBox *popUp, qint64 tag)
{
    if (const int i = popUp->findData(QVariant::fromValue(int(tag))); i >= 0)
        popUp->setCurrentIndex(i);
}
