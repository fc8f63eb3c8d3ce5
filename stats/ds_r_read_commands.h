#pragma once

#include <QString>

class DSCommandSource;

// R reads the source into the data frame df as the importer read it: the
// lines of the preamble that read it (DSCommandTable::preamble).
QString ds_r_read_lines(const DSCommandSource &source);

// Whether R's lines read a delimited file's texts as the window holds them.
// R reads a carriage return in a quoted cell as a line feed: where the
// table's texts hold one, the lines read the file with another control
// character standing in for it, one that no text holds; false where every
// one is held (the text's first line then says so).
bool ds_r_reads_texts_as_held(const DSCommandSource &source);
