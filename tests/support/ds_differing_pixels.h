#pragma once

#include <QImage>
#include <QtGlobal>

#include <cstdlib>

// The number of pixels of two pictures whose colour differs by more than a
// rounding; every pixel and one more when their sizes differ.
inline qint64 ds_differing_pixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return qint64(a.width()) * a.height() + 1;
    const QImage one = a.convertToFormat(QImage::Format_ARGB32);
    const QImage two = b.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int y = 0; y < one.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(one.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(two.constScanLine(y));
        for (int x = 0; x < one.width(); ++x)
            differing += std::abs(qRed(p[x]) - qRed(q[x])) > 2 || std::abs(qGreen(p[x]) - qGreen(q[x])) > 2
                         || std::abs(qBlue(p[x]) - qBlue(q[x])) > 2 || std::abs(qAlpha(p[x]) - qAlpha(q[x])) > 2;
    }
    return differing;
}
