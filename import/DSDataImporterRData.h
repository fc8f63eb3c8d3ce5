#pragma once

#include "model/DSDataImporter.h"

// Reads R files: workspaces (.RData, .rda), whose data frames, vectors and
// matrices each become a table in the order saved, and single serialised
// objects (.rds), which become one table named after the file, in R's
// binary or ASCII form (lines ending in LF or CR LF), with R's compact
// forms (1:n, as.character(1:n)) written out. Factors become numeric
// columns of their codes labelled with their levels, logicals 0 and 1
// labelled FALSE and TRUE, columns with value labels (haven's labelled
// class, or a plain "labels" attribute) numbers or texts labelled with them
// (their values SPSS declared missing counted missing) and titled by their
// variable label, dates and date-times time columns (a date-time of a
// named zone on its clock, as R prints it), time differences durations,
// bit64's integers numbers (text of their digits where a double cannot
// hold one); texts marked Latin-1 are converted, and texts that are not
// UTF-8 are read as Windows-1252. What identifies the rows becomes the
// first column: row names other than 1..n ("row.names"), a time series'
// times ("time"), a zoo or xts series' index ("Index"). What is no data
// (functions, environments, model fits, lists, arrays) and a data frame's
// columns of no table's kind are left out, each named in the import's
// notes, which also say what was kept in another form. A file packed by
// gzip, bzip2 or xz is inflated in memory as it is parsed, no further than
// the parse needs.
class DSDataImporterRData : public DSDataImporter
{
public:
    explicit DSDataImporterRData(const QList<QUrl> &urls);

    QString className() const override { return QStringLiteral("DSDataImporterRData"); }
    // What the application knows of this importer (model/DSImporterInfo.h).
    static DSImporterInfo info();

    // The tables of every file, in list order. A file that cannot be opened
    // ("Error opening the RData file: %@"), holds fewer than two bytes
    // ("Error reading from the RData file: %@") or cannot be parsed ("Error
    // parsing the RData file: %@", also for a column whose length differs
    // from its table's) fails the whole list, as does one that would need
    // more memory than there is ("There is not enough memory to import
    // “%@”: it needs about N, and M is available.", said before the
    // columns are made) or one that holds no table ("“%@” holds NAME, WHAT,
    // which cannot be imported as a table.", or "“%@” holds no data."); an
    // abort ends it without an error.
    bool parseIntoPool(DSObjectPool &pool, DSError *error) override;

    // The most bytes a file's import may take: its bytes, inflated, the
    // values read from them and the columns made of them. Unless set, what
    // the system has available (ds_available_memory) when the file's
    // import starts.
    void setMemoryBudget(qint64 bytes) { m_memoryBudget = bytes; }

private:
    qint64 m_memoryBudget = -1;
};
