/*
 * Builds the rich text of an about box and shows it without blocking the caller. text() gathers
 * library versions and joins them with the plain text of noticesText(), escaping both before they
 * enter the HTML; show() hands the result to a message box that frees itself. The version list and
 * the notice list are separate, so a library added to one does not appear in the other.
 */
#include "ui/windows/DSAboutPanel.h"

#include "ui/ds_application_icon.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

#include <boost/version.hpp>
#include <libpq-fe.h>
#include <libsecret/secret.h>
#include <mysql.h>
#include <oneapi/tbb/version.h>
#include <sqlite3.h>
#include <unicode/uversion.h>
#include <zlib.h>

#include "ds_version.h"

QString DSAboutPanel::text()
{
    UVersionInfo icu;
    u_getVersion(icu);
    char icuText[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(icu, icuText);
    const int pq = PQlibVersion();
    // Qt, SQLite, ICU, zlib, libpq and the MariaDB connector are asked at run time, so they report
    // the library actually loaded; oneTBB, Boost and libsecret come from header macros and report
    // what was compiled against. Packed numbers are split by division: a BOOST_VERSION of 108300
    // gives 1, 83 and 0, and a libpq value of 160004 gives 16.4.
    const QStringList libraries{
        QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())),
        QStringLiteral("SQLite %1").arg(QString::fromLatin1(sqlite3_libversion())),
        QStringLiteral("ICU %1").arg(QString::fromLatin1(icuText)),
        QStringLiteral("zlib %1").arg(QString::fromLatin1(zlibVersion())),
        QStringLiteral("oneTBB %1").arg(QString::fromLatin1(TBB_VERSION_STRING)),
        QStringLiteral("Boost %1.%2.%3").arg(BOOST_VERSION / 100000).arg(BOOST_VERSION / 100 % 1000).arg(BOOST_VERSION % 100),
        QStringLiteral("libpq %1.%2").arg(pq / 10000).arg(pq % 10000),
        QStringLiteral("MariaDB Connector/C %1").arg(QString::fromLatin1(mysql_get_client_info())),
        QStringLiteral("libsecret %1.%2.%3").arg(SECRET_MAJOR_VERSION).arg(SECRET_MINOR_VERSION).arg(SECRET_MICRO_VERSION),
    };
    // One arg() call fills all three places in a single pass, so a percent sign inside an inserted
    // text is not taken for another place marker.
    return QStringLiteral("<h3>Ostrel %1</h3>"
                          "<p>Explore tabular data, test it and fit regression models.</p>"
                          "<p>Built on %2.</p>"
                          "<p>%3</p>")
        .arg(QStringLiteral(OSTREL_VERSION), libraries.join(QStringLiteral(", ")).toHtmlEscaped(),
             noticesText().toHtmlEscaped());
}

QString DSAboutPanel::noticesText()
{
    // Every library linked into the application or loaded by it whose
    // licence asks that its notice go with the program; Debian's package of
    // each holds the notice in full.
    struct Notice
    {
        const char *library, *licence;
    };
    static const Notice notices[] = {
        {"Qt", "LGPL-3"},
        {"ICU", "Unicode-3.0"},
        {"OpenBLAS", "BSD-3-Clause"},
        {"LAPACK", "BSD-3-Clause"},
        {"PoCL", "MIT"},
        {"OpenCL ICD Loader", "BSD-2-Clause"},
        {"oneTBB", "Apache-2.0"},
        {"ReadStat", "MIT"},
        {"libgsf", "LGPL-2.1"},
        {"minizip", "Zlib"},
        {"zlib", "Zlib"},
        {"libdeflate", "MIT"},
        {"expat", "MIT"},
        {"mdbtools", "LGPL-2"},
        {"shapelib", "MIT or LGPL-2"},
        {"libcsv", "LGPL-2.1"},
        {"protobuf", "BSD-3-Clause"},
        {"snappy", "BSD-3-Clause"},
        {"SQLite", "public domain"},
        {"libpq", "PostgreSQL"},
        {"MariaDB Connector/C", "LGPL-2.1"},
        {"libsecret", "LGPL-2.1"},
        {"Boost", "BSL-1.0"},
        {"bzip2", "bzip2-1.0.6"},
        {"xz", "public domain"},
        {"DejaVu fonts", "Bitstream Vera"},
        {"Liberation fonts", "OFL-1.1"},
        {"Comic Neue", "OFL-1.1"},
    };
    QStringList named;
    for (const Notice &notice : notices)
        named << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(notice.library), QString::fromUtf8(notice.licence));
    // PACKAGE stays in the shown sentence as a word for the reader to replace with a package name.
    return QStringLiteral("With %1. Each one's licence and copyright notice is in "
                          "/usr/share/doc/PACKAGE/copyright of its Debian package.")
        .arg(named.join(QStringLiteral(", ")));
}

void DSAboutPanel::show(QWidget *window)
{
    // On the heap because open() returns at once while the box is still showing; WA_DeleteOnClose
    // frees it later, even without a parent window.
    auto *panel = new QMessageBox(window);
    panel->setObjectName(QStringLiteral("about_box"));
    panel->setWindowTitle(QStringLiteral("About Ostrel"));
    panel->setTextFormat(Qt::RichText);
    panel->setText(text());
    panel->setIconPixmap(ds_application_icon().pixmap(96, 96));
    panel->setStandardButtons(QMessageBox::Close);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    panel->open();
}
