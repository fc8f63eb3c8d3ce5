#pragma once

#include <QString>

class DSCommandSource;

// R reads the source into the data frame df as the importer read it: the
// lines of the preamble that read it (DSCommandTable::preamble).
QString ds_r_read_lines(const DSCommandSource &source);
