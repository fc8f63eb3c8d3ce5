#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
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
// one; with stretch, free space gathers after them. A title that ends in a
// colon names the control after it for a screen reader: a label's as its
// buddy, a check box's ("Weight by:") as the control's accessible name.
inline QWidget *group(const QString &name, std::initializer_list<QWidget *> controls, bool stretch = false)
{
    auto *view = named(new QWidget, name);
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *previous = nullptr;
    for (QWidget *control : controls) {
        layout->addWidget(control);
        auto *label = qobject_cast<QLabel *>(previous);
        auto *box = qobject_cast<QAbstractButton *>(previous);
        const QString title = label ? label->text() : box ? box->text() : QString();
        if (title.endsWith(QLatin1Char(':')) && !qobject_cast<QLabel *>(control) && control->accessibleName().isEmpty()) {
            if (label)
                label->setBuddy(control);
            else
                control->setAccessibleName(title.chopped(1).remove(QLatin1Char('&')));
        }
        previous = control;
    }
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
