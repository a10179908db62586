#pragma once

#include <QTreeView>

// The program's tree view; its header follows the program's header style.
class HTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit HTreeView(QWidget *parent = nullptr);

    void updateHeaderStyle();

protected slots:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QVector<int> &roles = QVector<int>()) override;
};
