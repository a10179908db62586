#include "htreeview.h"

#include "appstyle.h"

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

void HTreeView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                            const QVector<int> &roles)
{
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}
