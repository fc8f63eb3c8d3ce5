#pragma once

#include <QString>

class DSCommandSource;

// Stata reads the source into memory as the importer read it, the columns
// under the names they take there: the lines of the preamble that read it
// (DSCommandTable::preamble).
QString ds_stata_read_lines(const DSCommandSource &source);
