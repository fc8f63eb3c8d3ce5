#pragma once
// Column names as the command texts of other packages write them. Syntax
// codes are those of the estimation-command window: 1 R, 2 SAS, 3 SPSS,
// 4 Stata.

#include <QString>
#include <QStringList>

// A name as the syntax reads it. R takes any name between backticks, and
// a name it reads bare as it is. Stata, SPSS and SAS names hold letters,
// digits and underscores only (SPSS also ".", "@", "#" and "$"): an
// accented letter loses its accent, any other character becomes "_"; a
// name may not start with a digit (Stata and SAS then take a "_" before
// it; SPSS, whose names start with a letter, a "v"), nor be a reserved
// word of the package (which takes a "_" after it); 32 characters at most
// (64 in SPSS).
QString ds_command_name(const QString &name, qint64 syntax);

// The names of a table's columns as the syntax reads them, each distinct
// from the others (in SPSS and SAS whatever the case). A name the syntax
// takes as it is keeps it (the first of those that differ only in case;
// in R any name but "..." and "..1", "..2" ..., which R reads as a
// function's arguments, the first of those repeated, quoted where R reads
// it so); every other takes its valid form, or, where that is some
// column's name already or taken, its valid form cut to leave room for
// "_2", "_3", ... within the syntax's longest name; a blank name takes "v"
// so. No name taken is then the name of another column, so a text may
// rename the columns one after another.
QStringList ds_command_names(const QStringList &names, qint64 syntax);

// The name of a variable a text makes from a column: the column's name as
// the syntax reads it (name, as ds_command_names gives it) with suffix
// after it ("_r", "_event" ...), cut to the syntax's longest name so that
// the suffix stays and the column's own name is never taken. R's name
// quoted where R reads it so.
QString ds_command_derived_name(const QString &name, const QString &suffix, qint64 syntax);

// The name an R name as written stands for: a quoted one's text between
// its backticks, its escapes read back; any other as it is.
QString ds_command_r_name_text(const QString &name);

// The name a package's file (.sav, .por, .dta, .sas7bdat) or a sheet's
// header gives a variable, as the syntax's commands write it to reach that
// variable by the name the package reads it under: SAS's name literal
// ('x'n) of a name of 32 bytes at most that holds no control character;
// SPSS's and Stata's name as it stands where it is a name of theirs (SPSS:
// a letter or "@", then letters, digits and ".", "_", "$", "#" or "@", 64
// bytes at most, not ending in "." nor a reserved word; Stata: a letter or
// "_", then letters, digits and "_", 32 characters at most, not a reserved
// word); R's string literal. A null text where the syntax has no way to
// write it: such a name, as a received document's record may hold it (a
// line break and a command after it), is never written.
QString ds_command_source_name(const QString &name, qint64 syntax);
