/*
 * Adds each compiled picture under its pixel size, then passes the result to the theme lookup as
 * its fallback.
 */
#include "ui/ds_application_icon.h"

#include <QSize>

QIcon ds_application_icon()
{
    QIcon compiled;
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512})
        compiled.addFile(QStringLiteral(":/appicon/%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("org.quillmoth.ostrel"), compiled);
}
