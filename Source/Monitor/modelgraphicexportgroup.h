#pragma once

#include <QVector>

class ModelGraphicItem;

// The checked variables of one device, in the order the export meets them.
struct ModelGraphicExportGroup
{
    int port = -1;
    int address = -1;
    QVector<int> kinds;

    bool matchesDevice(const ModelGraphicItem *node) const;
    bool containsKind(const ModelGraphicItem *node) const;
};
