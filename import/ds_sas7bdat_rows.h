#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The number of rows a SAS data file (.sas7bdat) says it holds, read from
// its row-size subheader in full: 64 bits in a 64-bit file, where ReadStat
// keeps only the low 32 (so a file that claims 2^40 rows would read as
// none). None when the file cannot be read or holds no such subheader on
// its leading pages; ReadStat then judges the file itself.
std::optional<uint64_t> ds_sas7bdat_row_count(const QString &path);

// What is wrong with a SAS data file that the library could not read, in
// words for the user ("it ends inside page 3 of 5: ..."): too short for a
// header, no SAS data file's mark, a header that does not read, fewer bytes
// than the header announces (a page cut short, pages missing), or rows
// compressed by a method the library does not read (RDC, or one unknown).
// Empty when none of these shows, and what the pages hold is for the
// library to say.
QString ds_sas7bdat_fault(const QString &path);
