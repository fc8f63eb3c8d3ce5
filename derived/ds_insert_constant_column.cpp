/*
 * Text is tried against one parser after another, and the first that accepts it decides the class
 * and settings of the new column. Each parser reports failure as NaN, so the order of the tests
 * settles texts that fit several forms. An object is inserted into the context only once its form
 * is known, so failed attempts leave nothing behind.
 */
#include "derived/ds_insert_constant_column.h"

#include "derived/DSNumericConstantColumn.h"
#include "derived/DSTextConstantColumn.h"
#include "derived/DSTimeConstantColumn.h"
#include "model/DSNumberFormatter.h"
#include "model/util/ds_parse.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/store/DSManagedObjectContext.h"

#include <QLocale>

#include <cmath>

double ds_locale_number(const QString &text)
{
    QLocale locale;
    // By default QLocale would accept grouped digits, such as 1,234 in an English locale.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double x = locale.toDouble(text.trimmed(), &ok);
    // QLocale reads "inf" and "nan" as successful conversions, so success alone is not enough.
    return ok && std::isfinite(x) ? x : NAN;
}

namespace {

DSColumn *numericConstant(double value, DSManagedObjectContext *context)
{
    auto *column = context->insertNewObject<DSNumericConstantColumn>(QStringLiteral("DSNumericConstantColumn"));
    column->setValue(value);
    return column;
}

DSColumn *timeConstant(double value, double interval, bool timeOfDay, DSManagedObjectContext *context)
{
    auto *column = context->insertNewObject<DSTimeConstantColumn>(QStringLiteral("DSTimeConstantColumn"));
    column->setValue(value);
    column->setInterval(interval);
    // Without the unit, 71100 would mean the instant 19:45 on 1 January 2001 rather than the time
    // of day 19:45.
    if (timeOfDay)
        column->setRelative_time_unit(1);
    return column;
}

} // namespace

DSColumn *ds_insert_constant_column(const QString &text, DSManagedObjectContext *context)
{
    if (text.isEmpty() || !context)
        return nullptr;
    if (const double x = ds_locale_number(text); !std::isnan(x))
        return numericConstant(x, context);
    const QByteArray utf8 = text.toUtf8();
    if (const double seconds = ds_parse_duration(utf8.constData()); !std::isnan(seconds)) {
        // The downcast holds because numericConstant() creates exactly this class.
        auto *column = static_cast<DSNumericConstantColumn *>(numericConstant(seconds, context));
        column->makeDependencies();
        if (DSNumberFormatter *formatter = column->number_formatter())
            formatter->setNumber_style(DSPlatformNumberFormatter::DurationStyle);
        return column;
    }
    // Filled by whichever parser accepts the text and stored as the interval: "7:45 PM" gives
    // 71100 seconds with precision 60.
    double precision = 0;
    if (const double seconds = ds_parse_time_of_day(utf8.constData(), &precision); !std::isnan(seconds))
        return timeConstant(seconds, precision, true, context);
    if (const double instant = ds_parse_date(utf8.constData(), &precision); !std::isnan(instant))
        return timeConstant(instant, precision, false, context);
    auto *column = context->insertNewObject<DSTextConstantColumn>(QStringLiteral("DSTextConstantColumn"));
    column->setValue(text);
    return column;
}
