/*
 * Collects what the sheets of an xlsx archive share, by running one small expat-driven reader per
 * part and keeping the results in members. readWorkbook() has to come first: it fills the entry
 * lookups, the workbook folder and the relationships through which entryOf() and partOfType() find
 * each later part. After it, readSharedStrings(), readStyles() and resolveSheets() do not depend
 * on one another. A part the archive lacks counts as read with nothing in it, while malformed XML
 * gives false. The lookups by style and by string index return pointers into the members, so those
 * must not change while a caller holds one.
 */
#include "import/DSXLSXWorkbook.h"

#include "import/DSXMLReader.h"
#include "import/ZipFile.h"

#include <QChar>
#include <QUrl>

#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <strings.h>

namespace {

// The position in the table is the format id, so 14 gives "m/d/yy". The gaps at 36 to 40 need
// their empty strings: with fewer initializers the array would end in null pointers, from which
// the constructor cannot build a std::string. "?\?" spells two question marks without starting a
// trigraph.
const std::array<const char *, 48> k_builtInFormats{{
    "",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "\"$\"#,##0_);(\"$\"#,##0)",
    "\"$\"#,##0_);[Red](\"$\"#,##0)",
    "\"$\"#,##0.00_);(\"$\"#,##0.00)",
    "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)",
    "0%",
    "0.00%",
    "0.00E+00",
    "# ?/?",
    "# ?\?/??",
    "m/d/yy",
    "d-ddd-yy",
    "d-mmm",
    "mmm-yy",
    "h:mm AM/PM",
    "h:mm:ss AM/PM",
    "h:mm",
    "h:mm:ss",
    "m/d/yy h:mm",
    "_(#,##0_);(#,##0)",
    "_(#,##0_);[Red](#,##0)",
    "_(#,##0.00_);(#,##0.00)",
    "_(#,##0.00_);[Red](#,##0.00)",
    "_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)",
    "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)",
    "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"?\?_);_(@_)",
    "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?\?_);_(@_)",
    "mm:ss",
    "[h]:mm:ss",
    "mm:ss.0",
    "##0.0E+0",
    "@",
    "",
    "",
    "",
    "",
    "",
    "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)",
    "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)",
    "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"?\?_);_(@_)",
    "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)",
    "mm:ss",
    "[h]:mm:ss",
    "mm:ss.0",
}};

// The date system and the sheets' names and relationship ids.
class WorkbookReader : public DSXMLReader
{
public:
    WorkbookReader() : DSXMLReader(Names::Local) {}

    bool date1904 = false;
    // Parallel lists: the same index in both is the same sheet, and resolveSheets() relies on
    // their equal length.
    QStringList names, relationships;

protected:
    // Only the workbook's own properties, a child of its root, set the date
    // system: Excel 2010 and later repeat "workbookPr" in the extension
    // list after them (x14:, x15:) without the flag, which would clear it.
    void startElement(const char *name, const char **attributes) override
    {
        // Counted before the test, so the root is at depth 1 and its children at 2; a "workbookPr"
        // nested inside an extension list lies deeper and is passed over.
        ++m_depth;
        if (m_depth == 2 && is(name, "workbookPr")) {
            const char *value = attribute(attributes, "date1904");
            date1904 = value && (strcasecmp(value, "true") == 0 || std::string(value) == "1");
        } else if (is(name, "sheet")) {
            // A sheet without a name adds to neither list, which keeps them in step.
            if (const char *sheetName = attribute(attributes, "name")) {
                names.append(QString::fromUtf8(sheetName));
                // Only an id behind a prefix, such as "r:id", is a relationship id; a missing one
                // is stored as an empty string to hold the sheet's place.
                const char *id = prefixedAttribute(attributes, "id");
                relationships.append(id ? QString::fromUtf8(id) : QString());
            }
        }
    }
    void endElement(const char *) override { --m_depth; }

private:
    int m_depth = 0;
};

// The part a relationship's target names: a URI relative to the folder of
// the part that holds the relationship, or from the package root when it
// starts with "/"; escapes decoded, "." and ".." steps taken.
QString partOfTarget(const QString &folder, const QByteArray &target)
{
    // Decoded before the split, so an escaped slash or dot acts as a path step like a written one.
    const QString path = QUrl::fromPercentEncoding(target);
    QStringList steps;
    // From the folder "xl/", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and
    // "../a.xml" gives "a.xml". The empty step before a leading "/" is dropped, so results never
    // start with a slash.
    for (const QString &step : (path.startsWith('/') ? path : folder + path).split('/')) {
        if (step == QLatin1String("..")) {
            if (!steps.isEmpty())  // the root's parent is the root
                steps.removeLast();
        } else if (!step.isEmpty() && step != QLatin1String("."))
            steps.append(step);
    }
    return steps.join('/');
}

// The UTF-16 code unit of an escape "_xHHHH_" at `at` of the text; false
// when none stands there.
bool escapedUnit(const std::string &text, size_t at, char16_t *unit)
{
    // The whole escape is seven characters, the closing underscore at offset 6; the length test
    // comes first so that this offset can be read.
    if (at + 7 > text.size() || text.compare(at, 2, "_x") != 0 || text[at + 6] != '_')
        return false;
    unsigned value = 0;
    const char *digits = text.data() + at + 2;
    // from_chars stops at the first character that is no hex digit, so only an end after all four
    // digits counts: "_x00G0_" stops after two and is no escape. Four digits reach at most FFFF,
    // which fits a char16_t.
    const auto [end, error] = std::from_chars(digits, digits + 4, value, 16);
    if (error != std::errc() || end != digits + 4)
        return false;
    *unit = char16_t(value);
    return true;
}

// A part name as it is compared when its own spelling is not in the
// archive: lower case, a backslash between folders read as "/".
QString foldedName(const QString &name)
{
    QString folded = name.toLower();
    folded.replace('\\', '/');
    return folded;
}

// Relationship id -> its type and target part, internal targets only.
class RelationshipsReader : public DSXMLReader
{
public:
    explicit RelationshipsReader(const QString &folder) : DSXMLReader(Names::Local), m_folder(folder) {}

    DSXLSXWorkbook::Relationships targets;

protected:
    void startElement(const char *name, const char **attributes) override
    {
        if (!is(name, "Relationship"))
            return;
        const char *id = attribute(attributes, "Id");
        const char *target = attribute(attributes, "Target");
        const char *mode = attribute(attributes, "TargetMode");
        // An external target is an address outside the package, not a part. Without a TargetMode
        // the target is taken as internal.
        if (!id || !target || (mode && is(mode, "External")))
            return;
        const char *type = attribute(attributes, "Type");
        // A type URI ending in "/relationships/worksheet" becomes "worksheet", so only its last
        // step matters when types are compared.
        const QString kind = type ? QString::fromUtf8(type).section('/', -1) : QString();
        targets.insert(QString::fromUtf8(id), {kind, partOfTarget(m_folder, target)});
    }

private:
    QString m_folder;
};

// Each "si" item's text: the "t" texts of its runs joined, phonetic runs
// ("rPh") left out.
class SharedStringsReader : public DSXMLReader
{
public:
    SharedStringsReader() : DSXMLReader(Names::Local) {}

    // Set by the caller before the parse and not owned; finished items are appended to it
    // directly.
    std::vector<std::string> *strings = nullptr;
    bool tooLong = false;

protected:
    void startElement(const char *name, const char **) override
    {
        if (is(name, "si")) {
            m_text.clear();
            m_inItem = true;
        } else if (m_inItem && is(name, "rPh")) {
            // Phonetic runs hold "t" elements of their own, which would otherwise be joined to the
            // item's text.
            m_inPhonetic = true;
        } else if (m_inItem && !m_inPhonetic && is(name, "t")) {
            m_inText = true;
        }
    }
    void endElement(const char *name) override
    {
        if (is(name, "t")) {
            m_inText = false;
        } else if (is(name, "rPh")) {
            m_inPhonetic = false;
        } else if (is(name, "si") && m_inItem) {
            // Decoded only once the item is complete, because expat may deliver one text in
            // several calls and cut an escape in two.
            DSXLSXWorkbook::decodeEscapes(&m_text);
            // An empty item is stored as well: cells refer to strings by position, so a skipped
            // one would shift all those after it.
            strings->push_back(m_text);
            m_inItem = false;
        }
    }
    void characters(const char *text, int length) override
    {
        if (!m_inText)
            return;
        m_text.append(text, size_t(length));
        // Checked as the text grows, so an oversized item ends the parse before it is gathered
        // whole. tooLong then tells this failure from malformed XML.
        if (DSXLSXWorkbook::exceedsCell(m_text)) {
            tooLong = true;
            stop();
        }
    }

private:
    std::string m_text;
    bool m_inItem = false, m_inText = false, m_inPhonetic = false;
};

// The file's own number formats and the cell styles' format ids.
class StylesReader : public DSXMLReader
{
public:
    StylesReader() : DSXMLReader(Names::Local) {}

    std::map<int, std::string> *formats = nullptr;
    std::vector<int> *cellStyles = nullptr;

protected:
    void startElement(const char *name, const char **attributes) override
    {
        if (is(name, "numFmts")) {
            m_inFormats = true;
        } else if (is(name, "cellXfs")) {
            // "xf" elements also occur in "cellStyleXfs"; counting those would shift the indices
            // by which cells name their styles.
            m_inCellStyles = true;
        } else if (m_inFormats && is(name, "numFmt")) {
            // The last match is taken here. expat refuses exact duplicates, so several matches can
            // differ only in case.
            const char *code = attribute(attributes, "formatCode", true);
            const char *id = attribute(attributes, "numFmtId", true);
            if (code && id)
                (*formats)[std::atoi(id)] = code;
        } else if (m_inCellStyles && is(name, "xf")) {
            const char *id = attribute(attributes, "numFmtId");
            // An "xf" without a format id still takes its place in the list, with format 0.
            cellStyles->push_back(id ? std::atoi(id) : 0);
        }
    }
    void endElement(const char *name) override
    {
        if (is(name, "numFmts"))
            m_inFormats = false;
        else if (is(name, "cellXfs"))
            m_inCellStyles = false;
    }

private:
    bool m_inFormats = false, m_inCellStyles = false;
};

} // namespace

const char *DSXLSXWorkbook::builtInFormat(int id)
{
    return id >= 0 && id < int(k_builtInFormats.size()) ? k_builtInFormats[size_t(id)] : nullptr;
}

DSXLSXWorkbook::DSXLSXWorkbook()
{
    // Starting from the built-in codes lets formatOfStyle() search a single map, and a format the
    // file defines under the same id replaces the built-in one.
    for (size_t id = 0; id < k_builtInFormats.size(); ++id)
        m_formats[int(id)] = k_builtInFormats[id];
}

void DSXLSXWorkbook::decodeEscapes(std::string *text)
{
    if (text->find("_x") == std::string::npos)
        return;
    std::string out;
    out.reserve(text->size());
    // The index moves by one plain character or by a whole escape, and output is not scanned
    // again: "_x005F_x000D_" yields "_" and then the plain text "x000D_".
    for (size_t i = 0; i < text->size();) {
        char16_t unit = 0;
        if (!escapedUnit(*text, i, &unit)) {
            out.push_back((*text)[i++]);
            continue;
        }
        i += 7;
        char32_t character = unit;
        char16_t low = 0;
        // "_xD83D__xDE00_" becomes the single character U+1F600. When the second escape is no low
        // surrogate the index stays before it, and it is decoded by itself in the next round.
        if (QChar::isHighSurrogate(unit) && escapedUnit(*text, i, &low) && QChar::isLowSurrogate(low)) {
            character = QChar::surrogateToUcs4(unit, low);
            i += 7;
        } else if (QChar::isSurrogate(unit) || unit == 0) {
            character = QChar::ReplacementCharacter;
        }
        out += QString::fromUcs4(&character, 1).toStdString();
    }
    *text = std::move(out);
}

QString DSXLSXWorkbook::entryOf(const QString &part) const
{
    // The exact name wins, since an archive can hold two names that differ only in case.
    if (m_exactEntries.contains(part))
        return part;
    return m_entriesByFoldedName.value(foldedName(part));
}

bool DSXLSXWorkbook::readRelationships(ZipFile &zip, const QString &part, Relationships *relationships) const
{
    // The index just past the last slash, or 0 without one. An empty part thus gives
    // "_rels/.rels", the relationships of the package itself.
    const qsizetype slash = part.lastIndexOf('/') + 1;
    const QString entry =
        entryOf(part.left(slash) + QStringLiteral("_rels/") + part.mid(slash) + QStringLiteral(".rels"));
    // A missing or empty part leaves the caller's relationships as they were and is no failure.
    if (entry.isEmpty())
        return true;
    const std::optional<QByteArray> xml = zip.readEntry(entry);
    if (!xml || xml->isEmpty())
        return true;
    RelationshipsReader reader(part.left(slash));
    if (!reader.parse(*xml))
        return false;
    *relationships = std::move(reader.targets);
    return true;
}

QString DSXLSXWorkbook::partOfType(const QString &type, const QString &fallback) const
{
    // A relationship of the type decides even when its target is not in the archive; the fallback
    // serves only when no relationship has that type.
    for (const Relationship &relationship : m_relationships)
        if (relationship.type.compare(type, Qt::CaseInsensitive) == 0)
            return relationship.target;
    return m_workbookFolder + fallback;
}

bool DSXLSXWorkbook::readWorkbook(ZipFile &zip)
{
    // Writers differ in the case of part names, and a few write backslashes
    // between folders; a part is looked up by its folded name when its own
    // is absent.
    for (const FileInZipInfo &info : zip.listFileInZipInfos()) {
        m_exactEntries.insert(info.name);
        m_entriesByFoldedName.insert(foldedName(info.name), info.name);
    }
    // The package's relationships only point the way: when they do not
    // parse, the workbook is looked for where it usually is.
    Relationships package;
    readRelationships(zip, QString(), &package);
    // Kept unless a relationship names a workbook part that the archive really has.
    QString workbook = QStringLiteral("xl/workbook.xml");
    for (const Relationship &relationship : package)
        if (relationship.type.compare(QLatin1String("officeDocument"), Qt::CaseInsensitive) == 0 &&
            !entryOf(relationship.target).isEmpty())
            workbook = relationship.target;
    // Keeps the trailing slash, so part names can be appended directly; a workbook at the package
    // root gives an empty folder.
    m_workbookFolder = workbook.left(workbook.lastIndexOf('/') + 1);
    if (!readRelationships(zip, workbook, &m_relationships))
        return false;
    const QString entry = entryOf(workbook);
    const std::optional<QByteArray> xml = entry.isEmpty() ? std::nullopt : zip.readEntry(entry);
    if (!xml || xml->isEmpty())
        return true;
    WorkbookReader reader;
    if (!reader.parse(*xml))
        return false;
    // Copied only after the whole part has parsed, so malformed XML leaves these members
    // unchanged.
    m_date1904 = reader.date1904;
    m_sheetNames = reader.names;
    m_sheetRelationships = reader.relationships;
    return true;
}

bool DSXLSXWorkbook::exceedsCell(const std::string &text)
{
    // A text of no more bytes than that holds no more code units.
    if (text.size() <= k_maxCellCharacters)
        return false;
    size_t units = 0;
    for (const char c : text) {
        // char may be signed, and the comparison with 0xF0 needs the byte's value from 0 to 255.
        // The two bytes C3 A9 count 1 + 0, one unit; a four-byte character counts 2 + 0 + 0 + 0,
        // the surrogate pair it takes in UTF-16.
        const auto byte = static_cast<unsigned char>(c);
        // Every sequence's first byte counts one unit, a 4-byte one two.
        units += (byte & 0xC0) != 0x80 ? (byte >= 0xF0 ? 2 : 1) : 0;
    }
    return units > k_maxCellCharacters;
}

bool DSXLSXWorkbook::readSharedStrings(ZipFile &zip)
{
    const QString entry = entryOf(partOfType(QStringLiteral("sharedStrings"), QStringLiteral("sharedStrings.xml")));
    if (entry.isEmpty())
        return true;
    // As it inflates: a large table is never held twice, as its XML and as
    // its strings.
    SharedStringsReader reader;
    // Strings go straight into the member, which is not cleared first: a second call would append,
    // and a failed parse leaves those read so far.
    reader.strings = &m_sharedStrings;
    bool present = false;
    const bool ok = reader.parseEntry(zip, entry, &present);
    // Set before the answer is returned, so that after a false one cellTooLong() tells the reason.
    m_cellTooLong = reader.tooLong;
    return ok;
}

bool DSXLSXWorkbook::readStyles(ZipFile &zip)
{
    const QString entry = entryOf(partOfType(QStringLiteral("styles"), QStringLiteral("styles.xml")));
    const std::optional<QByteArray> xml = entry.isEmpty() ? std::nullopt : zip.readEntry(entry);
    if (!xml || xml->isEmpty())
        return true;
    StylesReader reader;
    // The map already holds the built-in codes, and the file's own are written over or beside
    // them.
    reader.formats = &m_formats;
    reader.cellStyles = &m_cellStyles;
    return reader.parse(*xml);
}

bool DSXLSXWorkbook::resolveSheets()
{
    m_sheets.clear();
    // The relationships are used only when there is at least one sheet and every id is known; a
    // single unknown id sends all the sheets to the numbered parts.
    bool related = !m_sheetNames.isEmpty();
    for (const QString &id : m_sheetRelationships)
        related = related && m_relationships.contains(id);
    if (related) {
        for (qsizetype i = 0; i < m_sheetNames.size(); ++i) {
            const QString entry = entryOf(m_relationships.value(m_sheetRelationships[i]).target);
            if (entry.isEmpty())
                return false;
            m_sheets.append(Sheet{m_sheetNames[i], entry});
        }
        return true;
    }
    // Counts up until the first number without a part. Two names with three parts fail at the
    // third, while two names with one part give one sheet and true.
    for (qsizetype i = 1;; ++i) {
        QString entry = entryOf(m_workbookFolder + QStringLiteral("worksheets/sheet%1.xml").arg(i));
        if (i == 1 && entry.isEmpty())
            entry = entryOf(m_workbookFolder + QStringLiteral("worksheets/sheet.xml"));
        if (entry.isEmpty())
            return true;
        // Must stand before the name is read, as it also keeps i - 1 inside the list.
        if (i > m_sheetNames.size())
            return false;
        m_sheets.append(Sheet{m_sheetNames[i - 1], entry});
    }
}

const char *DSXLSXWorkbook::formatOfStyle(qint64 style) const
{
    // The style is a position among the "cellXfs" entries, which holds the format id to look up,
    // not the format id itself.
    if (style < 0 || style >= qint64(m_cellStyles.size()))
        return nullptr;
    const auto found = m_formats.find(m_cellStyles[size_t(style)]);
    return found == m_formats.end() ? nullptr : found->second.c_str();
}

const std::string *DSXLSXWorkbook::sharedString(qint64 index) const
{
    return index >= 0 && index < qint64(m_sharedStrings.size()) ? &m_sharedStrings[size_t(index)] : nullptr;
}
