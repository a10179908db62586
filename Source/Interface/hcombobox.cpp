#include "hcombobox.h"

#include <QAbstractItemView>
#include <QKeyEvent>

HComboBox::HComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    view()->installEventFilter(this);
}

bool HComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        const QModelIndex current = view()->currentIndex();
        const QString text = current.data(Qt::DisplayRole).toString();
        removeItem(current.row());
        emit signalRemoveItem(text);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
