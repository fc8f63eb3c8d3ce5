#pragma once

#include <QString>

class DSCommandSource;

// SPSS reads the source into its active data set as the importer read it,
// the columns under the names they take there: the lines of the preamble
// that read it (DSCommandTable::preamble).
QString ds_spss_read_lines(const DSCommandSource &source);
