#pragma once

#include <QList>
#include <QtGlobal>

#include <memory>

class DSRegression;
class QString;
struct DSModelCommandInputs;

// The outcomes the model pane offers models for, one list each: numbers
// that are not times, times, two categories, more categories.
enum class DSOutcomeKind { CardinalNonTime, CardinalTime, Binary, Category };

// Which of an outcome's stored numbers a model kind's number is a value
// of: binary_model, category_model or cardinal_model. Numbers repeat
// across families (0 is linear and linear probability).
enum class DSModelFamily { Cardinal, Binary, Category };

// The text that fits an outcome's model in another package, from what the
// outcome and its model hold.
using DSModelCommandWriter = QString (*)(const DSModelCommandInputs &in);

// One regression model kind: what an outcome stores to choose it, what the
// model pane shows for it, the class that fits it and the text that fits it
// in each package (null where the package cannot: the text says so).
struct DSModelKindInfo {
    qint64 code = 0;           // the stored number; never changes once documents hold it
    const char *title = "";    // the pane's item, in UTF-8
    QList<DSOutcomeKind> offeredFor; // the pane's lists that offer it, all of one family
    std::unique_ptr<DSRegression> (*make)() = nullptr;
    DSModelCommandWriter r = nullptr;
    DSModelCommandWriter stata = nullptr;
    DSModelCommandWriter spss = nullptr;
    DSModelCommandWriter sas = nullptr;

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
