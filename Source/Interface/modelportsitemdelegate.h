#pragma once

#include <QItemDelegate>

class ModelPorts;

// Draws one row of the port list: the check box, the port's display name, its system port name,
// its description and serial number, and a push button "Параметры" at the right end whose click
// reports the row. Sizes are taken from the fonts and style once, at construction.
class ModelPortsItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    ModelPortsItemDelegate(ModelPorts *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The button's place in a row.
    QRect buttonRect(const QRect &row) const;

signals:
    void signalEditButton(int pos);

private:
    ModelPorts *m_model;
    int m_margin = 3;
    int m_indicatorWidth = 0;
    int m_nameWidth = 0;
    int m_portWidth = 0;
    int m_buttonWidth = 0;
    // The row whose button is held down, -1 when none.
    int m_pressedRow = -1;
    QString m_buttonText;
};
