/*
 * Keeps three process-wide hooks through which other code supplies the filter views, the
 * filter-set popover and the partition popover. Each lives in a function-local static, built on
 * first use, so registration works even during static initialization; registering again replaces
 * the earlier hook.
 */
#include "ui/document/DSFilterViewDelegate.h"

namespace {

DSFilterViewDelegate::Maker &maker()
{
    static DSFilterViewDelegate::Maker registered;
    return registered;
}

DSFilterViewDelegate::PopoverMaker &filterSetMaker()
{
    static DSFilterViewDelegate::PopoverMaker registered;
    return registered;
}

DSFilterViewDelegate::PartitionPopover &partitionPopover()
{
    static DSFilterViewDelegate::PartitionPopover registered;
    return registered;
}

} // namespace

void DSFilterViewDelegate::registerClass(Maker make)
{
    maker() = std::move(make);
}

const DSFilterViewDelegate::Maker &DSFilterViewDelegate::registeredClass()
{
    // Empty until something registers; calling an empty std::function throws, so a caller must
    // test it first.
    return maker();
}

void DSFilterViewDelegate::registerFilterSetClass(PopoverMaker make)
{
    filterSetMaker() = std::move(make);
}

const DSFilterViewDelegate::PopoverMaker &DSFilterViewDelegate::registeredFilterSetClass()
{
    return filterSetMaker();
}

void DSFilterViewDelegate::registerPartitionPopover(PartitionPopover show)
{
    partitionPopover() = std::move(show);
}

const DSFilterViewDelegate::PartitionPopover &DSFilterViewDelegate::registeredPartitionPopover()
{
    return partitionPopover();
}
