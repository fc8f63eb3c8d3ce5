#pragma once

#include "regression/DSModelKindInfo.h"

#include <QList>

// The regression model kinds, in the order the model pane lists them. The
// pane's lists, the class an outcome's stored number selects and the
// command texts all read them here, so that a kind is known everywhere
// once registered.
class DSModelKindRegistry
{
public:
    static const DSModelKindRegistry &shared();

    const QList<DSModelKindInfo> &kinds() const { return m_kinds; }
    // The kind a stored number of the family chooses; null for a number no
    // kind claims (documents of old versions hold such).
    const DSModelKindInfo *kindFor(DSModelFamily family, qint64 code) const;
    // The kinds the pane's list offers, in its order.
    QList<const DSModelKindInfo *> kindsOfferedFor(DSOutcomeKind list) const;

private:
    DSModelKindRegistry();
    void add(DSModelKindInfo kind);

    QList<DSModelKindInfo> m_kinds;
};
