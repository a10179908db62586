#pragma once

#include <QByteArray>
#include <QPointer>

class QGridLayout;
class QLayout;
class QObject;
class QWidget;

// Where a page puts its next rows and cells while it is being built.
struct TabGridFiller
{
    QPointer<QWidget> target;
    QLayout *layout = nullptr;
    // The same layout when it is a grid.
    QGridLayout *grid = nullptr;
    int row = 0;
    int column = 0;
    // Widest a parameter row may be; -1 for no limit.
    int rowWidthLimit = -1;
    QObject *receiver = nullptr;
    QByteArray slot;
};
