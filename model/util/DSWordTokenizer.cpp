/*
 * Finds word ends with an ICU iterator that is made on first use and then kept, and cuts texts at
 * them.
 */
#include "model/util/DSWordTokenizer.h"

#include "platform/format/ds_icu.h"

#include <unicode/brkiter.h>

DSWordTokenizer::DSWordTokenizer(const QLocale &locale) : m_locale(locale) {}

DSWordTokenizer::~DSWordTokenizer() = default;

qsizetype DSWordTokenizer::endOfWord(const QString &text, int n)
{
    // A failed creation is remembered, so it is not tried again for every text.
    if (!m_iterator && !m_failed) {
        UErrorCode status = U_ZERO_ERROR;
        m_iterator.reset(icu::BreakIterator::createWordInstance(ds_icu_locale(m_locale), status));
        m_failed = U_FAILURE(status);
        if (m_failed)
            m_iterator.reset();
    }
    if (!m_iterator || n < 1)
        return -1;
    // Kept in a variable because the iterator reads this string during the loop.
    const icu::UnicodeString source = ds_unicode(text);
    m_iterator->setText(source);
    int words = 0;
    for (int32_t end = m_iterator->next(); end != icu::BreakIterator::DONE; end = m_iterator->next()) {
        // Boundaries after spaces and punctuation have a lower status and are not counted: in
        // "Hello, world" the second word ends at 12.
        if (m_iterator->getRuleStatus() >= UBRK_WORD_NONE_LIMIT && ++words == n)
            return end;
    }
    return -1;
}

int ds_truncate_words(QString &text, int n, DSWordTokenizer &tokenizer)
{
    const qsizetype end = tokenizer.endOfWord(text, n);
    if (end < 0 || end >= text.size())
        return 0;
    text.truncate(end);
    return 1;
}

QString ds_ellipsis()
{
    return QStringLiteral("\u2026 ");
}
