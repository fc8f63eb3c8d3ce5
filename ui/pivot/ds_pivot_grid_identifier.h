#pragma once

#include <QString>

#include <cstdint>

// The grid's column identifiers: "pivot%ld" (input slot n), "aggregation%ld"
// (aggregation n) and "aggregation%ld-%ld" (aggregation n, category m). The
// pane writes them; the grid, its header menu and the ranking read them.
struct ds_pivot_grid_identifier_s
{
    enum Kind { none, input, aggregation, category };
    Kind kind = none;
    int64_t n = -1;
    int64_t m = -1;
};

ds_pivot_grid_identifier_s ds_parse_pivot_grid_identifier(const QString &identifier);
QString ds_pivot_input_identifier(int64_t slot);
QString ds_pivot_aggregation_identifier(int64_t aggregation, int64_t category = -1);
