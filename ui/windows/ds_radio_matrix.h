#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>

class QAbstractButton;

// A radio matrix of the interface files: a view of radio buttons, one per
// cell, each carrying its cell's tag in the property "tag"; stacked, or in
// one row. Its buttons are exclusive through one QButtonGroup (ids = tags).
QWidget *ds_radio_matrix(const QString &name, std::initializer_list<std::pair<const char *, int>> cells,
                         bool vertical = true);

// The matrix's cell of that tag, or null.
QAbstractButton *ds_matrix_cell(const QWidget *matrix, int tag);
// The tag of the checked cell, or -1.
int ds_matrix_selected_tag(const QWidget *matrix);
// Checks the cell of that tag without announcing it; with no cell of that
// tag none stays checked.
void ds_matrix_select_tag(QWidget *matrix, int tag);
// Calls chosen(tag) whenever a cell is clicked, while context lives.
void ds_matrix_on_choice(QWidget *matrix, QObject *context, std::function<void(int)> chosen);
