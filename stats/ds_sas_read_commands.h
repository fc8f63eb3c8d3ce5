#pragma once

#include <QString>
#include <QStringList>

class DSCommandSource;

// SAS reads the source into the data set data as the importer read it (a
// package's file under its own names, which the preamble's filter lines
// rename; a delimited file and a sheet under the texts' names): the lines
// of the preamble that read it (DSCommandTable::preamble).
QString ds_sas_read_lines(const DSCommandSource &source, const QString &data);
// The renames, "'name'n=ours", that give the columns of a package's file
// SAS read under its own names the names they take in the texts; none for
// a delimited file or a sheet, whose read lines name them, nor for a name
// SAS cannot write (ds_command_source_name), which the text's first line
// names.
QStringList ds_sas_read_renames(const DSCommandSource &source);
