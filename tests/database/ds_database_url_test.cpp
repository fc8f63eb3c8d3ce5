// The connection URLs of the database import sheet: escaping, the recent
// connections' list and their menu titles.
#include "database/ds_database_url.h"

#include <gtest/gtest.h>

TEST(DatabaseURL, EscapesWhatURLsExclude)
{
    struct Case
    {
        const char *user, *password, *host;
        int port;
        const char *expected;
    };
    const Case cases[] = {
        {"ann", "pw", "db.example.com", 5432, "pgsql://ann:pw@db.example.com:5432/"},
        {"ann lee", "50%off", "h", 3306, "pgsql://ann%20lee:50%25off@h:3306/"},
        {"u", "a:b@c", "h", 1, "pgsql://u:a:b@c@h:1/"},
        {"u", "\"#<>{}|\\^[]`", "h", 1, "pgsql://u:%22%23%3C%3E%7B%7D%7C%5C%5E%5B%5D%60@h:1/"},
        {"u", ";/?&=+$,-_.!~*'()", "h", 1, "pgsql://u:;/?&=+$,-_.!~*'()@h:1/"},
        {"j\u00f6rg", "\t", "h", 1, "pgsql://j%C3%B6rg:%09@h:1/"},
        {"", "", "localhost", 5432, "pgsql://:@localhost:5432/"},
        // What would end a user name or a host early is escaped there too;
        // an IPv6 address goes in brackets.
        {"ann@corp", "", "h", 5432, "pgsql://ann%40corp:@h:5432/"},
        {"a:b/c?d", "", "h", 5432, "pgsql://a%3Ab%2Fc%3Fd:@h:5432/"},
        {"u", "", "::1", 5432, "pgsql://u:@[::1]:5432/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ds_database_url_string(QStringLiteral("pgsql"), QString::fromUtf8(c.user),
                                         QString::fromUtf8(c.password), QString::fromUtf8(c.host), c.port),
                  QString::fromUtf8(c.expected))
            << c.expected;
}

// A recent connection's string reads back as the user name, host and port
// it was made of, whatever they hold; entries stored before user names
// were escaped read as they always did.
TEST(DatabaseURL, RecentEntriesReadBackTheirServer)
{
    const struct
    {
        const char *user, *host;
    } cases[] = {{"ann", "db.example.com"}, {"ann@corp", "h"}, {"x:y", "h"}, {"a b%c", "h"},
                 {"j\u00f6rg", "10.0.0.1"}, {"u", "::1"}, {"", "localhost"}};
    for (const auto &c : cases) {
        const QString entry = ds_database_url_string(QStringLiteral("mysql"), QString::fromUtf8(c.user), QString(),
                                                     QString::fromUtf8(c.host), 3307);
        const QUrl url(entry);
        ASSERT_TRUE(url.isValid()) << entry.toStdString();
        EXPECT_EQ(url.userName(), QString::fromUtf8(c.user)) << entry.toStdString();
        EXPECT_EQ(url.host(), QString::fromUtf8(c.host)) << entry.toStdString();
        EXPECT_EQ(url.port(), 3307) << entry.toStdString();
        EXPECT_EQ(url.password(), QString()) << entry.toStdString();
    }
    const QUrl old(QStringLiteral("pgsql://ann%20lee:@db.example.com:5432/"));
    EXPECT_EQ(old.userName(), QStringLiteral("ann lee"));
    EXPECT_EQ(ds_friendly_name_for_database_url(QUrl(QStringLiteral("pgsql://ann%40corp:@h:5432/"))),
              QStringLiteral("ann@corp@h (PostgreSQL)"));
}

TEST(DatabaseURL, RecentConnectionsKeepElevenNewestFirst)
{
    QStringList stored;
    for (int i = 0; i < 11; ++i)
        stored.append(QStringLiteral("mysql://u%1:@h:3306/").arg(i));
    // A new entry pushes the eleventh out; the list stays at 11.
    const QStringList added = ds_recent_database_urls_adding(stored, QStringLiteral("pgsql://new:@h:5432/"));
    ASSERT_EQ(added.size(), 11);
    EXPECT_EQ(added.front(), QStringLiteral("pgsql://new:@h:5432/"));
    EXPECT_EQ(added.back(), stored[9]);
    // The third moves to the head; nothing is lost or doubled.
    const QStringList reused = ds_recent_database_urls_adding(stored.mid(0, 5), stored[2]);
    EXPECT_EQ(reused, (QStringList{stored[2], stored[0], stored[1], stored[3], stored[4]}));
    EXPECT_EQ(ds_recent_database_urls_adding({}, stored[0]), QStringList{stored[0]});
}

TEST(DatabaseURL, MenuTitleNamesUserHostNonStandardPortAndProtocol)
{
    struct Case
    {
        const char *url, *title;
    };
    const Case cases[] = {
        {"mysql://u:@h:3307/", "u@h:3307 (MySQL)"},
        {"mysql://u:@h:3306/", "u@h (MySQL)"},
        {"pgsql://u:@h:5432/", "u@h (PostgreSQL)"},
        {"pgsql://u:@h:3306/", "u@h:3306 (PostgreSQL)"},
        {"pgsql://:@db.example.com:5432/", "db.example.com (PostgreSQL)"},
        {"pgsql://ann%20lee:@h:5432/", "ann lee@h (PostgreSQL)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ds_friendly_name_for_database_url(QUrl(QString::fromUtf8(c.url))), QString::fromUtf8(c.title))
            << c.url;
}
