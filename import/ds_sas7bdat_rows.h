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
