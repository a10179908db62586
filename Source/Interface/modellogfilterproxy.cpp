/*
 * Reads the level of each source row from column 0 and rejects level 3; a row with no level reads
 * as 0 and stays.
 */
#include "modellogfilterproxy.h"

#include "modellog.h"

namespace {

// The level of the detail lines.
const int levelDetail = 3;

} // namespace

ModelLogFilterProxy::ModelLogFilterProxy(QObject *parent) : QSortFilterProxyModel(parent) {}

bool ModelLogFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return sourceModel()->data(index, ModelLog::LevelRole).toInt() != levelDetail;
}
