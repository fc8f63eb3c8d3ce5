// Column names as the texts of other packages write them: valid in the
// package, distinct, within its longest name, and never another column's
// own name, so that a text may rename the columns one after another.
#include "stats/ds_command_names.h"
#include "stats/ds_command_syntax.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

struct NamesCase {
    const char *what;
    qint64 syntax;
    QStringList names, expected;
};

const QString k34 = QStringLiteral("concentracion_de_magnesio_en_mg__1"), k34b = QStringLiteral("concentracion_de_magnesio_en_mg__2");

TEST(ds_command_names, KeepValidNamesAndGiveTheOthersFreshOnes)
{
    const NamesCase cases[] = {
        // "âge" would take "age", which a column has: renamed one after the
        // other, "rename âge age" would meet it.
        {"accent then plain", ds_syntax_stata, {QStringLiteral("âge"), QStringLiteral("age")},
         {QStringLiteral("age_2"), QStringLiteral("age")}},
        {"plain then accent", ds_syntax_stata, {QStringLiteral("age"), QStringLiteral("âge")},
         {QStringLiteral("age"), QStringLiteral("age_2")}},
        // 34 characters: cut to 32, the second's suffix within them too.
        {"long names", ds_syntax_stata, {k34, k34b},
         {QStringLiteral("concentracion_de_magnesio_en_mg_"), QStringLiteral("concentracion_de_magnesio_en_m_2")}},
        {"long names in SAS", ds_syntax_sas, {k34, k34b},
         {QStringLiteral("concentracion_de_magnesio_en_mg_"), QStringLiteral("concentracion_de_magnesio_en_m_2")}},
        {"long names in SPSS", ds_syntax_spss, {k34, k34b}, {k34, k34b}},
        // SPSS and SAS names are one whatever their case.
        {"case", ds_syntax_spss, {QStringLiteral("Age"), QStringLiteral("age")},
         {QStringLiteral("Age"), QStringLiteral("age_2")}},
        {"case in Stata", ds_syntax_stata, {QStringLiteral("Age"), QStringLiteral("age")},
         {QStringLiteral("Age"), QStringLiteral("age")}},
        // A reserved word takes "_", which a column has already.
        {"reserved", ds_syntax_stata, {QStringLiteral("if"), QStringLiteral("if_")},
         {QStringLiteral("if__2"), QStringLiteral("if_")}},
        {"no name", ds_syntax_spss, {QString(), QStringLiteral("v")}, {QStringLiteral("v_2"), QStringLiteral("v")}},
        // A blank header cell (pandas' index column) names a column "".
        {"a blank name", ds_syntax_spss, {QStringLiteral(""), QStringLiteral("x")}, {QStringLiteral("v"), QStringLiteral("x")}},
        {"a blank name in Stata", ds_syntax_stata, {QStringLiteral(""), QStringLiteral("")},
         {QStringLiteral("v"), QStringLiteral("v_2")}},
        {"space and digit", ds_syntax_sas, {QStringLiteral("sex g"), QStringLiteral("1st tax")},
         {QStringLiteral("sex_g"), QStringLiteral("_1st_tax")}},
    };
    for (const NamesCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList names = ds_command_names(c.names, c.syntax);
        EXPECT_EQ(names, c.expected);
        const bool anyCase = c.syntax != ds_syntax_stata;
        QSet<QString> seen, originals;
        for (const QString &name : c.names)
            originals.insert(anyCase ? name.toLower() : name);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString key = anyCase ? names[i].toLower() : names[i];
            EXPECT_EQ(ds_command_name(names[i], c.syntax), names[i]) << "valid: " << names[i].toStdString();
            EXPECT_LE(names[i].size(), c.syntax == ds_syntax_spss ? 64 : 32);
            EXPECT_FALSE(seen.contains(key)) << "distinct: " << names[i].toStdString();
            EXPECT_TRUE(names[i] == c.names[i] || !originals.contains(key))
                << names[i].toStdString() << " is another column's name";
            seen.insert(key);
        }
    }
}

// R takes any name, but a text reaches a column by its name: a repeated
// or blank one takes a name of its own, as in the other packages.
TEST(ds_command_names, RNamesAreDistinctToo)
{
    EXPECT_EQ(ds_command_names({QStringLiteral("Comments"), QStringLiteral("Comments"), QStringLiteral(""),
                                QStringLiteral("a b"), QStringLiteral("a b"), QStringLiteral("Comments_2")},
                               ds_syntax_r),
              (QStringList{QStringLiteral("Comments"), QStringLiteral("Comments_3"), QStringLiteral("v"),
                           QStringLiteral("`a b`"), QStringLiteral("`a b_2`"), QStringLiteral("Comments_2")}));
    EXPECT_EQ(ds_command_r_name_text(QStringLiteral("`a b_2`")), u"a b_2");
    EXPECT_EQ(ds_command_r_name_text(QStringLiteral("Comments")), u"Comments");
    // A header of "..." or "..2" names no variable R reaches, between
    // backticks or not; "...x" and "..2a" do.
    EXPECT_EQ(ds_command_names({QStringLiteral("..."), QStringLiteral("..2"), QStringLiteral("...x"),
                                QStringLiteral("..2a"), QStringLiteral("x...3")},
                               ds_syntax_r),
              (QStringList{QStringLiteral("..._2"), QStringLiteral("..2_2"), QStringLiteral("...x"),
                           QStringLiteral("..2a"), QStringLiteral("x...3")}));
}

TEST(ds_command_names, DerivedNamesKeepTheirSuffixWithinTheLongestName)
{
    const QString long32 = QString(32, u'x');
    EXPECT_EQ(ds_command_derived_name(long32, QStringLiteral("_r"), ds_syntax_stata), QString(30, u'x') + u"_r");
    EXPECT_EQ(ds_command_derived_name(long32, QStringLiteral("_event"), ds_syntax_sas), QString(26, u'x') + u"_event");
    EXPECT_EQ(ds_command_derived_name(QStringLiteral("age"), QStringLiteral("_r"), ds_syntax_spss), u"age_r");
    EXPECT_EQ(ds_command_derived_name(QStringLiteral("age"), QStringLiteral("_r"), ds_syntax_r), u"age_r");
    EXPECT_EQ(ds_command_derived_name(QStringLiteral("`sex g`"), QStringLiteral("_r"), ds_syntax_r), u"`sex g_r`");
    EXPECT_EQ(ds_command_derived_name(QStringLiteral("`a\\`b`"), QStringLiteral("_n"), ds_syntax_r), u"`a\\`b_n`");
    // A control character stays escaped, its name's own backslash too.
    const QString broken = QStringLiteral("a\nb\\c\x01");
    const QString written = ds_command_names({broken}, ds_syntax_r).first();
    EXPECT_EQ(written, u"`a\\nb\\\\c\\x01`");
    EXPECT_EQ(ds_command_derived_name(written, QStringLiteral("_r"), ds_syntax_r), u"`a\\nb\\\\c\\x01_r`");
}

// A name a package's file gives a variable, as a text writes it to reach
// that variable: as it stands where the package takes it, a name literal
// in SAS, R's string; none where the package cannot write it, as a
// received document's record may name a variable (a command after a line
// break, a shell escape).
TEST(ds_command_names, FileNamesAreWrittenAsTheyStandOrNotAtAll)
{
    const QString spssCommand = QStringLiteral("id\n.\nHOST COMMAND=['touch x'].");
    const QString stataShell = QStringLiteral("id\n!touch x");
    const struct
    {
        QString name;
        const char *spss, *stata, *sas; // null: cannot be written
    } cases[] = {
        {QStringLiteral("age"), "age", "age", "'age'n"},
        {QStringLiteral("índice"), "índice", "índice", "'índice'n"},
        {QStringLiteral("Sepal.Length"), "Sepal.Length", nullptr, "'Sepal.Length'n"},
        {QStringLiteral("@id$2"), "@id$2", nullptr, "'@id$2'n"},
        {QStringLiteral("_n2"), nullptr, "_n2", "'_n2'n"},
        {QStringLiteral("sex g"), nullptr, nullptr, "'sex g'n"},
        {QStringLiteral("it's &x %y"), nullptr, nullptr, "'it''s &x %y'n"},
        {QStringLiteral("ends."), nullptr, nullptr, "'ends.'n"},
        {QStringLiteral("2nd"), nullptr, nullptr, "'2nd'n"},
        {QStringLiteral("with"), nullptr, nullptr, "'with'n"},
        {QStringLiteral("_cons"), nullptr, nullptr, "'_cons'n"},
        {QString(33, u'a'), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", nullptr, nullptr},
        {QString(65, u'a'), nullptr, nullptr, nullptr},
        {QStringLiteral("a") + QString(32, QChar(0x00e9)), nullptr, nullptr, nullptr},
        {spssCommand, nullptr, nullptr, nullptr},
        {stataShell, nullptr, nullptr, nullptr},
        {QStringLiteral("tab\there"), nullptr, nullptr, nullptr},
        {QString(), nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto expected = [](const char *name) { return name ? QString::fromUtf8(name) : QString(); };
        EXPECT_EQ(ds_command_source_name(c.name, ds_syntax_spss), expected(c.spss));
        EXPECT_EQ(ds_command_source_name(c.name, ds_syntax_stata), expected(c.stata));
        EXPECT_EQ(ds_command_source_name(c.name, ds_syntax_sas), expected(c.sas));
        EXPECT_EQ(ds_command_source_name(c.name, ds_syntax_r), ds_command_string_literal(c.name, ds_syntax_r));
        for (const qint64 syntax : {ds_syntax_spss, ds_syntax_stata, ds_syntax_sas})
            EXPECT_FALSE(ds_command_source_name(c.name, syntax).contains(u'\n'));
    }
}

} // namespace
