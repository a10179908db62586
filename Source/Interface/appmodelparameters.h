#pragma once

#include "parameterrow.h"

#include <QAbstractTableModel>
#include <QList>
#include <memory>

class HParameter;
class HartDevice;
class ValueGuard;

// The two-column model of every parameter table: the name in column 0, the value in column 1.
// It only presents: the editor that the delegate opens writes the value itself. Rows carry what
// the delegate needs to draw buttons and to connect editors, and the device page's check boxes
// and reordering of the user menu.
class AppModelParameters : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role
    {
        ParameterRole = 256,
        KindRole = 257,
        MarkRole = 258,
        ReceiverRole = 260,
        SlotRole = 261,
        MarkBitsRole = 262,
        KeyRole = 263,
        ReadStateRole = 264,
        MenuPositionRole = 265,
        // Sets the check state without signalling, while a table is filled.
        SilentCheckRole = 266
    };

    explicit AppModelParameters(QObject *parent = nullptr);
    ~AppModelParameters() override;

    int addParameter(HParameter *parameter, int kind);
    int addCaption(const QString &text);
    int addAction(const QString &name, QObject *receiver, const QString &slot, int actionIndex);
    int addButton(const QString &caption, const QString &text, QObject *receiver, const QString &slot, int key);
    int addRow(HParameter *parameter, uchar kind, QObject *receiver, const QString &slot);
    int addTextRow(const QString &caption, const QString &text);
    int addNote(const QString &caption, const QString &text);

    void clear();
    void setCheckable(bool on);
    bool isCheckable() const { return m_checkable; }
    void refresh();
    void setReorderable(bool on);
    bool isReorderable() const { return m_reorderMode; }
    void setMimeType(const QString &type);
    void setValueText(int row, const QString &text);
    void setCaptionText(int row, const QString &text);
    void setRowMark(int row, uchar mark);
    void setRowKey(int key) { m_rowKey = key; }
    void setBlocked(bool on) { m_blocked = on; }
    // Every data change of the whole table, after a reply updated the values.
    void updateAll();

    // Used for the tooltips of failed values only.
    void setDevice(HartDevice *device) { m_device = device; }
    HartDevice *device() const { return m_device; }
    // False while the shown menu has never been read.
    void setReadState(bool read) { m_readState = read; }
    // While a procedure runs on the device its values take no edits: the cells are read-only.
    void setEditsBlocked(bool on);
    bool editsBlocked() const { return m_editsBlocked; }
    bool readState() const { return m_readState; }
    // Values of a device are read only through its page's gate; null for values without a device.
    void setValueGuard(std::shared_ptr<ValueGuard> guard) { m_guard = std::move(guard); }
    const std::shared_ptr<ValueGuard> &valueGuard() const { return m_guard; }

    const ParameterRow *row(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr; }
    bool isValueHidden(const ParameterRow &row) const;
    static bool isOnOffList(const HParameter *parameter);

    virtual bool moveItem(const QModelIndex &from, const QModelIndex &to);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;

signals:
    void signalCheckStateChanged(int indexMenuData, bool state);
    void signalMoveItems(int rowFrom, int rowTo);

private:
    int appendRow(ParameterRow *row);
    QVariant valueData(const ParameterRow &row, int column, int role) const;
    static void deleteRow(ParameterRow *row);

    QList<ParameterRow *> m_rows;
    HartDevice *m_device = nullptr;
    int m_rowCount = 0;
    int m_rowKey = -1;
    bool m_blocked = false;
    bool m_readState = true;
    bool m_editsBlocked = false;
    bool m_checkable = false;
    bool m_reorderMode = false;
    bool m_dragEnabled = false;
    QString m_dragFormat;
    std::shared_ptr<ValueGuard> m_guard;
};
