#include "import/DSColumnCensus.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// In index order; NA and NaN first (DSColumnCensus::k_na, k_nan). The NaN
// entry is the spelling the notes would show; any NaN strtod reads is it.
constexpr std::array<std::string_view, DSColumnCensus::k_words> k_spellings{{
    "NA", "NaN", "N/A", "n/a", "#N/A", "#N/A N/A", "#NA", "<NA>", "NULL", "null", "None", "-1.#IND", "-1.#QNAN",
    "1.#IND", "1.#QNAN", "-", "--", ".", "?", "#VALUE!", "#REF!", "#NAME?", "#DIV/0!", "#NULL!", "#NUM!",
}};

// The longest spelling but a NaN's: longer cells are no word.
constexpr size_t k_longestSpelling = 8;

// A NaN as strtod spells it: a sign, then "nan" in any case, alone or with
// a payload in parentheses.
bool isNaNSpelling(const char *s, size_t n)
{
    if (n > 0 && (*s == '+' || *s == '-'))
        ++s, --n;
    return n >= 3 && (s[0] | 0x20) == 'n' && (s[1] | 0x20) == 'a' && (s[2] | 0x20) == 'n' &&
           (n == 3 || (s[3] == '(' && s[n - 1] == ')'));
}

} // namespace

int ds_missing_word(const char *s, size_t n)
{
    if (n == 0)
        return -1;
    if (isNaNSpelling(s, n))
        return DSColumnCensus::k_nan;
    // Every cell of a text column comes here: most are told apart by their
    // length and first byte.
    if (n > k_longestSpelling)
        return -1;
    for (size_t w = 0; w < k_spellings.size(); ++w)
        if (k_spellings[w].size() == n && k_spellings[w][0] == s[0] && w != size_t(DSColumnCensus::k_nan) &&
            std::memcmp(k_spellings[w].data(), s, n) == 0)
            return int(w);
    return -1;
}

QString DSColumnCensus::spelling(int word)
{
    const std::string_view s = k_spellings[size_t(word)];
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QStringList DSColumnCensus::spellings() const
{
    QStringList all;
    for (int w = 0; w < k_words; ++w)
        if (words[size_t(w)] > 0)
            all << spelling(w);
    return all;
}

bool DSColumnCensus::anyWord() const
{
    return std::any_of(words.begin(), words.end(), [](qint64 n) { return n > 0; });
}

QString DSColumnCensus::wordsNote(const QString &where) const
{
    std::vector<int> said;
    for (int w = 0; w < k_words; ++w)
        if (w != k_na && w != k_nan && words[size_t(w)] > 0)
            said.push_back(w);
    if (said.empty())
        return {};
    std::stable_sort(said.begin(), said.end(), [&](int a, int b) { return words[size_t(a)] > words[size_t(b)]; });
    QStringList parts;
    qint64 total = 0;
    for (size_t k = 0; k < said.size(); ++k) {
        const qint64 count = words[size_t(said[k])];
        const std::string_view spelling = k_spellings[size_t(said[k])];
        total += count;
        const QString cells = k > 0 ? QString() : count == 1 ? QStringLiteral(" cell") : QStringLiteral(" cells");
        parts << QStringLiteral("%1%2 written “%3”")
                     .arg(QString::number(count), cells,
                          QString::fromLatin1(spelling.data(), qsizetype(spelling.size())));
    }
    const QString last = parts.takeLast();
    const QString listed = parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return QStringLiteral("%1: %2 %3 missing.").arg(where, listed, total == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}
