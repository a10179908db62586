#pragma once

#include <QTreeView>

class HTreeModel;

// The program's tree view; its header follows the program's header style.
class HTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit HTreeView(QWidget *parent = nullptr);

    void updateHeaderStyle();

    // Around a rebuild of the model: keep the keys of the expanded and the selected items, then
    // expand them again and, when asked, make the stored item current again.
    void saveExpandedState(HTreeModel *model);
    void restoreExpandedState(HTreeModel *model, bool restoreCurrent);

protected slots:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QVector<int> &roles = QVector<int>()) override;
};
