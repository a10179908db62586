#include "htreeview.h"

#include "appstyle.h"
#include "htreemodel.h"

#include <QHeaderView>

HTreeView::HTreeView(QWidget *parent) : QTreeView(parent)
{
    updateHeaderStyle();
    // The roles argument of dataChanged crosses queued connections.
    qRegisterMetaType<QVector<int>>();
    qRegisterMetaType<QVector<int>>("QVector");
}

void HTreeView::updateHeaderStyle()
{
    const AppStyle *style = AppStyle::instance();
    // A header that never had a sheet keeps none while headers are not bold.
    if (style->boldHeaders() || !header()->styleSheet().isEmpty())
        header()->setStyleSheet(style->headerStyleSheet());
}

void HTreeView::saveExpandedState(HTreeModel *model)
{
    const QModelIndexList indexes = model->persistentIndexes();
    for (const QModelIndex &index : indexes) {
        if (isExpanded(index))
            model->storeExpanded(index);
    }
    model->storeCurrent(selectionModel() ? selectionModel()->selectedRows(0) : QModelIndexList());
}

void HTreeView::restoreExpandedState(HTreeModel *model, bool restoreCurrent)
{
    // Every stored branch is open before the current row is set, so that row can be shown.
    const QList<QModelIndex> indexes = collectModelIndexes(model);
    for (const QModelIndex &index : indexes) {
        if (model->isStoredExpanded(index))
            expand(index);
    }
    if (restoreCurrent && selectionModel()) {
        for (const QModelIndex &index : indexes) {
            if (index.isValid() && model->isStoredCurrent(index))
                selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::Select | QItemSelectionModel::Current);
        }
    }
    model->clearStoredState();
}

void HTreeView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                            const QVector<int> &roles)
{
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}
