#pragma once

#include <QList>
#include <QtGlobal>

#include <memory>

class DSRegression;

// The outcomes the model pane offers models for, one list each: numbers
// that are not times, times, two categories, more categories.
enum class DSOutcomeKind { CardinalNonTime, CardinalTime, Binary, Category };

// Which of an outcome's stored numbers a model kind's number is a value
// of: binary_model, category_model or cardinal_model. Numbers repeat
// across families (0 is linear and linear probability).
enum class DSModelFamily { Cardinal, Binary, Category };

// One regression model kind: what an outcome stores to choose it, what the
// model pane shows for it and the class that fits it.
struct DSModelKindInfo {
    qint64 code = 0;           // the stored number; never changes once documents hold it
    const char *title = "";    // the pane's item, in UTF-8
    QList<DSOutcomeKind> offeredFor; // the pane's lists that offer it, all of one family
    std::unique_ptr<DSRegression> (*make)() = nullptr;

    DSModelFamily family() const
    {
        if (offeredFor.contains(DSOutcomeKind::Binary))
            return DSModelFamily::Binary;
        return offeredFor.contains(DSOutcomeKind::Category) ? DSModelFamily::Category : DSModelFamily::Cardinal;
    }
};

// The factory of a kind's class, for DSModelKindInfo::make.
template <class Regression>
std::unique_ptr<DSRegression> ds_make_regression()
{
    return std::make_unique<Regression>();
}
