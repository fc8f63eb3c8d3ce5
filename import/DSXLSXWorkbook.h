#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

class ZipFile;

// What every sheet of an Excel 2007 workbook shares: its sheets (names and
// the archive entries that hold them), the number formats and cell styles,
// the shared strings and the date system. Read once per file, part by part;
// a part the archive lacks leaves its items empty.
//
// Parts are found as the package's relationships name them: the workbook
// through "_rels/.rels", its sheets, shared strings and styles through the
// workbook's own relationships, wherever the writer put them. Without
// relationships the usual places are taken ("xl/workbook.xml",
// "xl/sharedStrings.xml", ...). Part names are matched without case, and
// elements with any namespace prefix ("x:sheet") read as without one.
class DSXLSXWorkbook
{
public:
    struct Sheet
    {
        QString name;
        QString entry;  // archive entry of the sheet's part
    };

    // The 48 built-in format codes, ids 0 to 47 (the empty code for 0 and 36
    // to 40).
    static const char *builtInFormat(int id);

    // Replaces the escapes "_xHHHH_" of a text (a UTF-16 code unit in hex)
    // by their characters in UTF-8: "_x000D_" is a carriage return, and
    // "_x005F_" an underscore that keeps the text after it as it stands.
    // Two escapes of a surrogate pair make one character; a lone surrogate
    // or a NUL becomes U+FFFD. Any other text is left alone.
    static void decodeEscapes(std::string *text);

    DSXLSXWorkbook();

    // The workbook part and the relationships of the package and of the
    // workbook: the date system and the sheets in workbook order. False
    // when a part is not well-formed.
    bool readWorkbook(ZipFile &zip);
    // The most characters one cell can hold, as Excel counts them (UTF-16
    // code units). A longer text is no spreadsheet's.
    static constexpr size_t k_maxCellCharacters = 32767;
    // Whether the UTF-8 text is longer than a cell holds.
    static bool exceedsCell(const std::string &text);

    // The shared strings, parsed as they inflate. False when they are not
    // well-formed or one is longer than a cell holds (cellTooLong()).
    bool readSharedStrings(ZipFile &zip);
    bool cellTooLong() const { return m_cellTooLong; }
    // The styles: the file's formats and the cell styles. False when they
    // are not well-formed.
    bool readStyles(ZipFile &zip);
    // The sheets to import, each in the part its relationship names. A
    // workbook without relationships falls back to the numbered parts
    // "worksheets/sheet1.xml", ... beside it ("sheet.xml" for the first),
    // matched to the names in order. False when a sheet's part is missing
    // or there are more numbered parts than names.
    bool resolveSheets();

    const QList<Sheet> &sheets() const { return m_sheets; }
    bool date1904() const { return m_date1904; }
    // The format code of a cell style, or null for a style outside the list
    // or whose format is not defined. Owned by the workbook.
    const char *formatOfStyle(qint64 style) const;
    // The shared string at an index, or null outside the list.
    const std::string *sharedString(qint64 index) const;

    // A relationship of a part: its kind, the last step of its type URI
    // ("worksheet", "sharedStrings"), and the part it names, from the
    // package root.
    struct Relationship
    {
        QString type;
        QString target;
    };
    // Relationships by id.
    using Relationships = QHash<QString, Relationship>;

private:
    bool m_cellTooLong = false;
    // The archive's entry of a part: the exact name, else one differing in
    // case (or in "\" for "/"); empty when there is none.
    QString entryOf(const QString &part) const;
    // The relationships of a part ("a/b.xml" has "a/_rels/b.xml.rels"), by
    // id; none when the archive has no such part. False when it is not
    // well-formed.
    bool readRelationships(ZipFile &zip, const QString &part, Relationships *relationships) const;
    // The part of the first relationship of that type, else `fallback`
    // beside the workbook.
    QString partOfType(const QString &type, const QString &fallback) const;

    QSet<QString> m_exactEntries;
    QHash<QString, QString> m_entriesByFoldedName;
    QString m_workbookFolder = QStringLiteral("xl/");
    Relationships m_relationships;
    std::map<int, std::string> m_formats;
    std::vector<int> m_cellStyles;
    std::vector<std::string> m_sharedStrings;
    QStringList m_sheetNames;
    QStringList m_sheetRelationships;
    QList<Sheet> m_sheets;
    bool m_date1904 = false;
};
