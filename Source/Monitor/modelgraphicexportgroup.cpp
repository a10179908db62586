/*
 * Matches a model node against one device's group, by port and address or by kind.
 */
#include "modelgraphicexportgroup.h"

#include "modelgraphicitem.h"

bool ModelGraphicExportGroup::matchesDevice(const ModelGraphicItem *node) const
{
    return node->port() == port && node->address() == address;
}

bool ModelGraphicExportGroup::containsKind(const ModelGraphicItem *node) const
{
    return kinds.contains(node->kind());
}
