#include "stats/ds_command_names.h"

#include "stats/ds_command_syntax.h"

#include <QRegularExpression>
#include <QSet>

#include <limits>

namespace {

QString rName(const QString &name)
{
    static const QRegularExpression syntactic(QStringLiteral("^((([A-Za-z]|[.][A-Za-z._])[A-Za-z0-9._]*)|[.])$"));
    static const QStringList reserved = {
        QStringLiteral("if"),       QStringLiteral("else"),         QStringLiteral("repeat"),
        QStringLiteral("while"),    QStringLiteral("function"),     QStringLiteral("for"),
        QStringLiteral("next"),     QStringLiteral("break"),        QStringLiteral("TRUE"),
        QStringLiteral("FALSE"),    QStringLiteral("NULL"),         QStringLiteral("Inf"),
        QStringLiteral("NaN"),      QStringLiteral("NA"),           QStringLiteral("NA_integer_"),
        QStringLiteral("NA_real_"), QStringLiteral("NA_character_"), QStringLiteral("in")};
    if (name.isEmpty() || (syntactic.match(name).hasMatch() && !reserved.contains(name)))
        return name;
    // R reads the escapes of its strings between backticks too: a control
    // character keeps the name on its line.
    QString quoted;
    for (const QChar c : name)
        quoted += c == u'\\' ? QStringLiteral("\\\\")
                  : c == u'`' ? QStringLiteral("\\`")
                  : c.unicode() < 0x20 || c.unicode() == 0x7f ? ds_command_comment_text(QString(c), ds_syntax_r)
                                                              : QString(c);
    return QStringLiteral("`%1`").arg(quoted);
}

// "..." and "..1", "..2" ...: R takes them for a function's arguments,
// between backticks too, so that no expression reaches a column so named.
bool isRDots(const QString &name)
{
    static const QRegularExpression dots(QStringLiteral("^[.][.]([.]|[0-9]+)$"));
    return dots.match(name).hasMatch();
}

// The name a backticked one stands for: each escape rName writes read back.
QString unquotedRName(const QString &quoted)
{
    QString bare;
    for (qsizetype i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] != u'\\' || i + 2 >= quoted.size()) {
            bare += quoted[i];
            continue;
        }
        const QChar escaped = quoted[++i];
        if (escaped == u'x' && i + 3 < quoted.size()) {
            bare += QChar(char16_t(quoted.mid(i + 1, 2).toUShort(nullptr, 16)));
            i += 2;
        } else {
            bare += escaped == u'n'   ? QChar(u'\n')
                    : escaped == u'r' ? QChar(u'\r')
                    : escaped == u't' ? QChar(u'\t')
                                      : escaped;
        }
    }
    return bare;
}

// The name's letters without their accents ("índice" is "indice").
QString withoutAccents(const QString &name)
{
    QString plain;
    for (const QChar c : name.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    return plain.normalized(QString::NormalizationForm_C);
}

// others: the characters the package allows besides ASCII letters, digits
// and "_"; lead: what goes before a name that starts with a digit or with
// one of others.
QString validName(const QString &name, const QString &others, const QString &lead, qsizetype longest,
                  const QStringList &reserved)
{
    if (name.isEmpty())
        return name;
    QString valid;
    for (const QChar c : withoutAccents(name))
        valid += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || others.contains(c) ? c : QChar(u'_');
    if (valid.front().isDigit() || others.contains(valid.front()) || (lead != QLatin1String("_") && valid.front() == u'_'))
        valid.prepend(lead);
    // SPSS ends no name with a period.
    if (valid.endsWith(u'.'))
        valid.back() = u'_';
    valid.truncate(longest);
    if (reserved.contains(valid, Qt::CaseInsensitive))
        valid.append(u'_');
    return valid;
}

} // namespace

namespace {

// The longest name the syntax takes.
qsizetype longestName(qint64 syntax)
{
    return syntax == ds_syntax_spss ? 64 : 32;
}

// The words the syntax reads as its own where a name stands.
const QStringList &reservedWords(qint64 syntax)
{
    static const QStringList spss = {
        QStringLiteral("all"), QStringLiteral("and"), QStringLiteral("by"), QStringLiteral("eq"),
        QStringLiteral("ge"),  QStringLiteral("gt"),  QStringLiteral("le"), QStringLiteral("lt"),
        QStringLiteral("ne"),  QStringLiteral("not"), QStringLiteral("or"), QStringLiteral("to"),
        QStringLiteral("with")};
    static const QStringList stata = {
        QStringLiteral("_all"),  QStringLiteral("_b"),     QStringLiteral("byte"),  QStringLiteral("_coef"),
        QStringLiteral("_cons"), QStringLiteral("double"), QStringLiteral("float"), QStringLiteral("if"),
        QStringLiteral("in"),    QStringLiteral("int"),    QStringLiteral("long"),  QStringLiteral("_n"),
        QStringLiteral("_pi"),   QStringLiteral("_pred"),  QStringLiteral("_rc"),   QStringLiteral("_skip"),
        QStringLiteral("strL"),  QStringLiteral("using"),  QStringLiteral("with")};
    static const QStringList none;
    return syntax == ds_syntax_spss ? spss : syntax == ds_syntax_stata ? stata : none;
}

// Whether the name is one of the syntax's as it stands: a first character
// of first, then characters of rest (each a letter of any script, an ASCII
// digit or one of the marks listed), within the syntax's length (SPSS
// counts UTF-8 bytes), not ending in a period (which ends an SPSS command)
// nor a reserved word.
bool isNameAsItStands(const QString &name, qint64 syntax, const QString &first, const QString &rest)
{
    const auto allowed = [](QChar c, const QString &marks) {
        return c.isLetter() || marks.contains(c);
    };
    const qsizetype length = syntax == ds_syntax_spss ? name.toUtf8().size() : name.size();
    if (name.isEmpty() || length > longestName(syntax) || !allowed(name.front(), first) || name.endsWith(u'.'))
        return false;
    for (const QChar c : name)
        if (!allowed(c, rest) && !(c >= u'0' && c <= u'9'))
            return false;
    return !reservedWords(syntax).contains(name, Qt::CaseInsensitive);
}

} // namespace

QString ds_command_name(const QString &name, qint64 syntax)
{
    switch (syntax) {
    case ds_syntax_r:
        return rName(name);
    case ds_syntax_spss:
        return validName(name, QStringLiteral(".@#$"), QStringLiteral("v"), longestName(syntax), reservedWords(syntax));
    case ds_syntax_stata:
        return validName(name, QString(), QStringLiteral("_"), longestName(syntax), reservedWords(syntax));
    case ds_syntax_sas:
        return validName(name, QString(), QStringLiteral("_"), longestName(syntax), {});
    default:
        return name;
    }
}

QStringList ds_command_names(const QStringList &names, qint64 syntax)
{
    // R's names are its columns' own, quoted where R reads them so; SPSS's
    // and SAS's are one whatever their case.
    const bool r = syntax == ds_syntax_r;
    const bool anyCase = syntax == ds_syntax_spss || syntax == ds_syntax_sas;
    auto key = [anyCase](const QString &name) { return anyCase ? name.toLower() : name; };
    QStringList out(names.size());
    QSet<QString> taken, original;
    for (const QString &name : names)
        original.insert(key(name));
    // A name the package takes as it is stays, whatever comes before it:
    // first come, first kept. A blank one is no name.
    for (qsizetype i = 0; i < names.size(); ++i)
        if (!names[i].isEmpty() && (r ? !isRDots(names[i]) : ds_command_name(names[i], syntax) == names[i]) &&
            !taken.contains(key(names[i]))) {
            out[i] = names[i];
            taken.insert(key(names[i]));
        }
    // The others take a name no column has, so that renaming one column
    // after another never meets a name in use, nor leaves one behind that
    // a later rename wants.
    const qsizetype longest = r ? std::numeric_limits<qsizetype>::max() : longestName(syntax);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!out[i].isNull())
            continue;
        // A column without a name takes one.
        const QString valid = names[i].isEmpty() ? QStringLiteral("v") : r ? names[i] : ds_command_name(names[i], syntax);
        QString unique = valid;
        for (int k = 2; taken.contains(key(unique)) || original.contains(key(unique)); ++k) {
            const QString suffix = QStringLiteral("_%1").arg(k);
            unique = valid.left(longest - suffix.size()) + suffix;
        }
        taken.insert(key(unique));
        out[i] = unique;
    }
    if (r)
        for (QString &name : out)
            name = rName(name);
    return out;
}

QString ds_command_derived_name(const QString &name, const QString &suffix, qint64 syntax)
{
    if (syntax != ds_syntax_r)
        return name.left(longestName(syntax) - suffix.size()) + suffix;
    return rName(ds_command_r_name_text(name) + suffix);
}

QString ds_command_r_name_text(const QString &name)
{
    return name.startsWith(u'`') ? unquotedRName(name) : name;
}

QString ds_command_source_name(const QString &name, qint64 syntax)
{
    switch (syntax) {
    case ds_syntax_spss:
        return isNameAsItStands(name, syntax, QStringLiteral("@"), QStringLiteral("._$#@")) ? name : QString();
    case ds_syntax_stata:
        return isNameAsItStands(name, syntax, QStringLiteral("_"), QStringLiteral("_")) ? name : QString();
    case ds_syntax_sas:
        if (name.isEmpty() || name.toUtf8().size() > longestName(syntax)
            || !ds_command_literal_is_one_string(name, ds_syntax_sas))
            return QString();
        // Single quotes take "&" and "%" as they are.
        return QStringLiteral("'%1'n").arg(QString(name).replace(u'\'', QStringLiteral("''")));
    default:
        return ds_command_string_literal(name, ds_syntax_r);
    }
}
