#include "hsplitter.h"

HSplitter::HSplitter(QWidget *parent) : QSplitter(parent) {}

HSplitter::HSplitter(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent) {}

void HSplitter::setFirstSize(int size)
{
    QList<int> list = sizes();
    if (size == 0 || list.size() < 2 || list.at(0) == size)
        return;
    // The second panel takes up the difference, so the panels after it keep their sizes.
    list[1] += list.at(0) - size;
    list[0] = size;
    setSizes(list);
}
