#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <ostream>

// Lets GoogleTest print Qt strings in failure messages as text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// And points, sizes and rectangles as "x,y", "w x h" and "x,y w x h".
inline void PrintTo(const QPoint &p, std::ostream *os)
{
    *os << p.x() << ',' << p.y();
}
inline void PrintTo(const QSize &s, std::ostream *os)
{
    *os << s.width() << " x " << s.height();
}
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << " x " << r.height();
}
