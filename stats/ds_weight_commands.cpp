#include "stats/ds_weight_commands.h"

#include "stats/ds_censoring_commands.h"

namespace {

constexpr qint64 syntaxR = 1, syntaxSAS = 2, syntaxSPSS = 3, syntaxStata = 4;

} // namespace

QString ds_r_text(const QString &table, const QString &body, const DSCommandWeights &weights)
{
    if (body.isNull())
        return QString();
    // read.csv keeps names R cannot read bare only when told; the texts
    // name such columns between backticks.
    const QString file = ds_command_string_literal((table.isEmpty() ? QStringLiteral("table") : table)
                                                       + QStringLiteral(".csv"),
                                                   syntaxR);
    QString text = QStringLiteral("# df: the table, as read by df <- read.csv(%1, check.names = FALSE)\n").arg(file);
    QString data = QStringLiteral("df");
    if (!weights.name.isEmpty()) {
        const QString w = QStringLiteral("df$%1").arg(weights.name);
        const QString counts =
            weights.notWhole ? QStringLiteral("ifelse(is.finite(%1) & %1 >= 0 & %1 == floor(%1), %1, 0)").arg(w) : w;
        if (weights.notWhole)
            text += QStringLiteral("# each row counts %1 times, 0 times where %1 is not a whole number of 0 or more\n")
                        .arg(weights.name);
        data = QStringLiteral("df[rep(seq_len(nrow(df)), %1), ]").arg(counts);
    }
    if (!body.contains(u'\n'))
        return text + QStringLiteral("with(%1, %2)").arg(data, body);
    return text + QStringLiteral("with(%1, {\n%2\n})").arg(data, body);
}

QString ds_counted_weights_name(const DSCommandWeights &weights, qint64 syntax)
{
    if (weights.name.isEmpty() || !weights.notWhole || syntax == syntaxR)
        return weights.name;
    return QStringLiteral("%1_count").arg(weights.name);
}

QString ds_counted_weights_lines(const DSCommandWeights &weights, qint64 syntax, const QString &table)
{
    if (weights.name.isEmpty() || !weights.notWhole)
        return QString();
    const QString w = weights.name, count = ds_counted_weights_name(weights, syntax);
    switch (syntax) {
    case syntaxSPSS:
        // A missing weight leaves the condition missing, and the count 0.
        return QStringLiteral("compute %1 = 0.\nif (%2 >= 0 and %2 = trunc(%2)) %1 = %2.\n").arg(count, w);
    case syntaxStata:
        return QStringLiteral("generate long %1 = cond(%2 >= 0 & %2 < . & %2 == floor(%2), %2, 0)\n").arg(count, w);
    case syntaxSAS:
        // A missing weight is below 0 in SAS.
        return QStringLiteral("data %1;\nset %1;\n%2 = 0;\nif %3 >= 0 and %3 = int(%3) then %2 = %3;\nrun;\n\n")
            .arg(table, count, w);
    default:
        return QString();
    }
}
