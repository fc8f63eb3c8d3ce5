/*
 * Draws a sample decimal number as rich text in two colours and stores on the label, in a dynamic
 * property, the position where the colours change. The reader function takes that position back
 * from the property, and the slider builder offers the same range of 0 to 8 that the drawing
 * clamps to.
 */
#include "ui/windows/ds_example_number.h"
#include "ui/ds_text_colour.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QSlider>

#include <algorithm>

namespace {

const char *k_blackLength = "ds_black_length";

} // namespace

void ds_show_example_number(QLabel *label, int maximum, bool enabled)
{
    if (!label)
        return;
    const QString text = QStringLiteral("1") + QLocale().decimalPoint() + QStringLiteral("23456789");
    // The 2 covers the leading digit and the separator: a maximum of 3 gives 5, so 1.234 is black
    // and 56789 grey, while 12 is clamped to 8 and gives 10, leaving no grey. Disabled gives 0,
    // which puts the whole text in the second span.
    const int black = enabled ? std::clamp(maximum, 0, 8) + 2 : 0;
    const QString grey = enabled ? QStringLiteral("#a0a0a0")
                                 : QApplication::palette().color(QPalette::Disabled, QPalette::Text).name();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    label->setFont(font);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<span style=\"color:%1\">%2</span><span style=\"color:%3\">%4</span>")
                       .arg(ds_text_colour(label).name(), text.left(black).toHtmlEscaped(), grey,
                            text.mid(black).toHtmlEscaped()));
    label->setProperty(k_blackLength, black);
}

int ds_example_number_black_length(const QLabel *label)
{
    const QVariant black = label ? label->property(k_blackLength) : QVariant();
    return black.isValid() ? black.toInt() : -1;
}

QSlider *ds_digits_slider(const QString &name)
{
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(name);
    slider->setRange(0, 8);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    return slider;
}
