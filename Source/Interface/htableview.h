#pragma once

#include <QTableView>

// The program's table view with the set-ups of its parameter tables and lists.
class HTableView : public QTableView
{
    Q_OBJECT

public:
    explicit HTableView(QWidget *parent = nullptr);

    void setupDefault();
    void setupList();
    void setupDragList();
    void enableDragDrop();
    void setDragDropEnabled(bool on);
    void fitColumnsToContents();
    void fitHeightToRows();
    void resetSelection();
};
