#pragma once

#include "haction.h"
#include "hartactioninput.h"

#include <QKeySequence>
#include <QList>
#include <QMenuBar>
#include <memory>
#include <vector>

class HartDeviceCommonActionSlots;
class HartDeviceSpecItem;
class ParameterInt;
class ParameterString;
class QActionGroup;

// The main window's menu bar. Every entry is an HAction with an id; one slot dispatches the
// triggered entries, one operation brings check marks, enabled states and texts in line with the
// settings and the open windows.
class HMenuBar : public QMenuBar
{
    Q_OBJECT

public:
    explicit HMenuBar(QWidget *parent = nullptr);
    ~HMenuBar() override;

    void updateActionStates();
    // Outside the extended mode the group serial-number entry goes.
    void removeExtendedEntries();
    // The entry with that id, null when there is none.
    HAction *findAction(int id) const;

    // Windows of the supported devices and of the group serial-number write.
    void showSupportedDevices();
    void startGroupSerialNumbers();
    // One entry per device on the running ports, numbered with the device's present id.
    void collectSerialNumberDevices();
    const QList<HartDeviceSpecItem *> &serialNumberEntries() const { return m_serialEntries; }
    const HartActionInputPtr &supportedDevicesRecord() const { return m_supportedRecord; }
    const HartActionInputPtr &serialNumberRecord() const { return m_groupRecord; }
    ParameterInt *serialNumberStart() const { return m_serialStart.get(); }

signals:
    void signalSendAction(enumActionKey key);

public slots:
    void onActionTriggered(QAction *action);
    // The start number was edited in the group window: the entries are numbered from it.
    void onSerialNumberStartChange();
    void onSerialNumberButtonPress(uchar key);

private:
    void buildMenus();
    HAction *addEntry(QMenu *menu, int id, const char *caption, const QKeySequence &keys = QKeySequence(),
                      bool checkable = false, QActionGroup *group = nullptr);
    void showAbout();
    // Closes and deletes the window that shows the record, if one is open.
    void closeWindowOf(const HartActionInputPtr &record);

    HartActionInputPtr m_supportedRecord;
    std::vector<std::unique_ptr<ParameterString>> m_supportedParameters;
    std::unique_ptr<ParameterInt> m_serialStart;
    HartActionInputPtr m_groupRecord;
    // Owned; they stay until the next run, so that port action 8 can read them while it runs.
    QList<HartDeviceSpecItem *> m_serialEntries;
    std::unique_ptr<HartDeviceCommonActionSlots> m_serialSlots;
};
