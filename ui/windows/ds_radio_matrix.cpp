/*
 * Builds a widget of radio buttons whose tags double as the ids of one button group, and later
 * finds the group again from the widget alone. The group is a direct child of the matrix, so the
 * lookup, selection and click functions keep no record of their own. For a null widget, or one
 * without such a group, they give a null cell, a tag of -1 or no action.
 */
#include "ui/windows/ds_radio_matrix.h"

#include "ui/ds_nib_views.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QButtonGroup *groupOf(const QWidget *matrix)
{
    return matrix ? matrix->findChild<QButtonGroup *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

QWidget *ds_radio_matrix(const QString &name, std::initializer_list<std::pair<const char *, int>> cells,
                         bool vertical)
{
    auto *matrix = named(new QWidget, name);
    QBoxLayout *layout = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(matrix))
                                  : static_cast<QBoxLayout *>(new QHBoxLayout(matrix));
    layout->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(matrix);
    for (const auto &[title, tag] : cells) {
        auto *cell = new QRadioButton(QString::fromUtf8(title));
        cell->setProperty("tag", tag);
        group->addButton(cell, tag);
        layout->addWidget(cell);
    }
    // The stretch after the last cell takes up the spare width, which would otherwise be shared
    // out between the cells of the row.
    if (!vertical)
        layout->addStretch(1);
    return matrix;
}

QAbstractButton *ds_matrix_cell(const QWidget *matrix, int tag)
{
    QButtonGroup *group = groupOf(matrix);
    return group ? group->button(tag) : nullptr;
}

int ds_matrix_selected_tag(const QWidget *matrix)
{
    QButtonGroup *group = groupOf(matrix);
    return group ? group->checkedId() : -1;
}

void ds_matrix_select_tag(QWidget *matrix, int tag)
{
    QButtonGroup *group = groupOf(matrix);
    if (!group)
        return;
    const QSignalBlocker blocker(group);
    if (QAbstractButton *cell = group->button(tag)) {
        const QSignalBlocker cellBlocker(cell);
        cell->setChecked(true);
        return;
    }
    // An exclusive group keeps one cell checked: lift that for a moment.
    group->setExclusive(false);
    // With cells tagged 1 and 2 and a requested tag of 5, both end unchecked and
    // ds_matrix_selected_tag then returns -1.
    for (QAbstractButton *cell : group->buttons()) {
        const QSignalBlocker cellBlocker(cell);
        cell->setChecked(false);
    }
    group->setExclusive(true);
}

void ds_matrix_on_choice(QWidget *matrix, QObject *context, std::function<void(int)> chosen)
{
    // idClicked follows clicks and not setChecked, so ds_matrix_select_tag does not reach chosen;
    // a click on the cell already checked does.
    if (QButtonGroup *group = groupOf(matrix))
        QObject::connect(group, &QButtonGroup::idClicked, context, std::move(chosen));
}
