#pragma once

#include "model/DSDataImporter.h"

// Reads R files: workspaces (.RData, .rda), whose data frames, vectors and
// matrices each become a table in the order saved, and single serialised
// objects (.rds), which become one table named after the file, in R's
// binary or ASCII form, with R's compact forms (1:n, as.character(1:n))
// written out. Factors become numeric columns of their codes labelled with
// their levels, logicals 0 and 1 labelled FALSE and TRUE, dates and
// date-times time columns; texts marked Latin-1 are converted. What is no
// data (functions, environments, model fits, lists) and a data frame's
// columns of no table's kind are left out, each named in the import's
// notes. A file packed by gzip, bzip2 or xz is inflated in memory as it is
// parsed, no further than the parse needs.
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
    // from its table's) fails the whole list; an abort ends it without an
    // error.
    bool parseIntoPool(DSObjectPool &pool, DSError *error) override;

    // The most bytes a file's parse may keep (inflated, for a packed
    // file): beyond it the file fails as one that cannot be parsed. Half
    // the machine's memory unless set.
    void setMaxInflatedBytes(qint64 bytes) { m_maxInflatedBytes = bytes; }

private:
    qint64 m_maxInflatedBytes;
};
