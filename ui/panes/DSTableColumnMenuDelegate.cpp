/*
 * Builds a menu whose checkable items stand for bits of one integer attribute, and turns a click
 * into a changed mask. When the menu opens, menuNeedsUpdate() reads the mask and creates the
 * actions from menuItemInfo(), tagging them with their identifiers. A click finds its bit again
 * through that tag, stores the new mask on maskOwner() and has the document refresh. The mask is
 * not cached here, so the owner's current value decides.
 */
#include "ui/panes/DSTableColumnMenuDelegate.h"

#include "model/DSUserDefaults.h"
#include "platform/store/DSManagedObject.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"

#include <QAction>
#include <QMenu>

namespace {

const char *const k_identifier = "ds_column_identifier";

} // namespace

DSTableColumnMenuDelegate::DSTableColumnMenuDelegate(DSDocumentContext *document, QString title, QString name,
                                                     QString maskKey, QObject *parent)
    : DSStatDocumentMenuDelegate(document, parent), m_title(std::move(title)), m_name(std::move(name)),
      m_maskKey(std::move(maskKey))
{
}

DSStatDocumentMenuDelegate::MenuLayout DSTableColumnMenuDelegate::menuLayout()
{
    return {m_title, m_name, {}};
}

qint64 DSTableColumnMenuDelegate::columnDisplayMask() const
{
    DSManagedObject *owner = maskOwner();
    return owner ? owner->integerForKey(m_maskKey) : 0;
}

void DSTableColumnMenuDelegate::setColumnDisplayMask(qint64 mask)
{
    if (DSManagedObject *owner = maskOwner())
        owner->setValue(qlonglong(mask), m_maskKey);
}

qint64 DSTableColumnMenuDelegate::maskForIdentifier(const QString &identifier) const
{
    for (const ItemInfo &info : menuItemInfo())
        if (info.identifier == identifier)
            return info.mask;
    return 0;
}

bool DSTableColumnMenuDelegate::isItemOn(const ItemInfo &info, qint64 mask) const
{
    // One shared bit is enough: an item with mask 6 is on for a display mask of 2. An item whose
    // mask is 0 is never on.
    return (mask & info.mask) != 0;
}

void DSTableColumnMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    clearMenu(menu);
    const qint64 mask = columnDisplayMask();
    for (const ItemInfo &info : menuItemInfo()) {
        if (info.title.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *item = menu->addAction(info.title);
        item->setProperty(k_identifier, info.identifier);
        // This item and "formatting" are plain commands: the continue keeps them from getting a
        // check state or the visibility handler below.
        if (info.identifier == QLatin1String("save")) {
            connect(item, &QAction::triggered, this, [this, item] { saveToDefaults(item); });
            continue;
        }
        if (info.identifier == QLatin1String("formatting")) {
            connect(item, &QAction::triggered, this, [this, item] { showFormattingOptions(item); });
            continue;
        }
        setItemState(item, isItemOn(info, mask) ? On : Off);
        // The state before the click decides, not the toggled check.
        connect(item, &QAction::triggered, this, [this, item] { setColumnVisibility(item); });
    }
}

void DSTableColumnMenuDelegate::setColumnVisibility(QAction *item)
{
    if (!maskOwner())
        return;
    const qint64 bit = maskForIdentifier(item->property(k_identifier).toString());
    const qint64 mask = columnDisplayMask();
    // With bit 4, an item that was on takes mask 5 to 1, and one that was off takes 1 to 5. An
    // unknown identifier gives bit 0, which leaves the mask as it was.
    setColumnDisplayMask(stateOfItem(item) == On ? mask & ~bit : mask | bit);
    refreshPane(item);
}

void DSTableColumnMenuDelegate::showFormattingOptions(QObject *sender)
{
    if (DSDocumentContext *document = this->document(); document && document->host())
        document->host()->showPreferences(sender);
}

void DSTableColumnMenuDelegate::saveToDefaults(QObject *)
{
    // Without an owner columnDisplayMask() answers 0, and storing that would wipe the default.
    if (maskOwner())
        DSUserDefaults::standardUserDefaults().setInteger(columnDisplayMask(), m_maskKey);
}

void DSTableColumnMenuDelegate::refreshPane(QObject *sender)
{
    if (DSDocumentContext *document = this->document())
        document->refreshView(sender);
}
