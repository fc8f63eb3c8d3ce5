#include "regression/DSModelKindRegistry.h"

#include "regression/DSBinaryLinearRegression.h"
#include "regression/DSCoxRegression.h"
#include "regression/DSGeometricRegression.h"
#include "regression/DSLinearRegression.h"
#include "regression/DSLogLinearRegression.h"
#include "regression/DSLogisticRegression.h"
#include "regression/DSMultinomialLogitRegression.h"
#include "regression/DSNegativeBinomialRegression.h"
#include "regression/DSOrderedLogitRegression.h"
#include "regression/DSOrderedProbitRegression.h"
#include "regression/DSPoissonRegression.h"
#include "regression/DSProbitRegression.h"

#include <QtGlobal>

const DSModelKindRegistry &DSModelKindRegistry::shared()
{
    static const DSModelKindRegistry registry;
    return registry;
}

// One line a kind; a list of the pane offers its kinds in this order.
DSModelKindRegistry::DSModelKindRegistry()
{
    add(DSLinearRegression::modelKind());
    add(DSLogLinearRegression::modelKind());
    add(DSPoissonRegression::modelKind());
    add(DSGeometricRegression::modelKind());
    add(DSNegativeBinomialRegression::modelKind());
    add(DSCoxRegression::modelKind());
    add(DSBinaryLinearRegression::modelKind());
    add(DSLogisticRegression::modelKind());
    add(DSProbitRegression::modelKind());
    add(DSMultinomialLogitRegression::modelKind());
    add(DSOrderedLogitRegression::modelKind());
    add(DSOrderedProbitRegression::modelKind());
}

void DSModelKindRegistry::add(DSModelKindInfo kind)
{
    // A number chooses one kind of its family, and a kind belongs to one
    // family: its number is stored in that family's attribute only.
    Q_ASSERT(!kindFor(kind.family(), kind.code));
    Q_ASSERT(!kind.offeredFor.isEmpty() && kind.make);
    Q_ASSERT(kind.family() == DSModelFamily::Cardinal
             || kind.offeredFor == QList<DSOutcomeKind>{kind.family() == DSModelFamily::Binary ? DSOutcomeKind::Binary
                                                                                                : DSOutcomeKind::Category});
    m_kinds.append(std::move(kind));
}

const DSModelKindInfo *DSModelKindRegistry::kindFor(DSModelFamily family, qint64 code) const
{
    for (const DSModelKindInfo &kind : m_kinds)
        if (kind.code == code && kind.family() == family)
            return &kind;
    return nullptr;
}

QList<const DSModelKindInfo *> DSModelKindRegistry::kindsOfferedFor(DSOutcomeKind list) const
{
    QList<const DSModelKindInfo *> offered;
    for (const DSModelKindInfo &kind : m_kinds)
        if (kind.offeredFor.contains(list))
            offered << &kind;
    return offered;
}
