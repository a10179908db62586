#pragma once

#include <QSortFilterProxyModel>

// Hides the detail lines of the event log while the log window's "Подробно" is off.
class ModelLogFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ModelLogFilterProxy(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
