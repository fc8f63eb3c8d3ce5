#pragma once

#include <Qt>

// The item-data role under which the panes' models answer a cell's value
// as "text/csv" carries it (ds_number_value_text, ds_time_value_text in
// model/util/ds_cell_text.h): numbers at full precision with "." decimals,
// times in ISO 8601, texts as they are; an empty string where the cell has
// no value. A model that does not answer it is copied as it is shown.
constexpr int ds_value_role = Qt::UserRole + 0x4C;
