#pragma once

#include <QSplitter>

// The program's splitter; restores a stored panel width without disturbing the other panels.
class HSplitter : public QSplitter
{
    Q_OBJECT

public:
    explicit HSplitter(QWidget *parent = nullptr);
    HSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);

    void setFirstSize(int size);
};
