#pragma once

#include "haction.h"

#include <QKeySequence>
#include <QMenuBar>

class QActionGroup;

// The main window's menu bar. Every entry is an HAction with an id; one slot dispatches the
// triggered entries, one operation brings check marks, enabled states and texts in line with the
// settings and the open windows.
class HMenuBar : public QMenuBar
{
    Q_OBJECT

public:
    explicit HMenuBar(QWidget *parent = nullptr);

    void updateActionStates();
    // Outside the extended mode the group serial-number entry goes.
    void removeExtendedEntries();
    // The entry with that id, null when there is none.
    HAction *findAction(int id) const;

    // Windows of the supported devices and of the group serial-number write.
    void showSupportedDevices();
    void startGroupSerialNumbers();

signals:
    void signalSendAction(enumActionKey key);

public slots:
    void onActionTriggered(QAction *action);

private:
    void buildMenus();
    HAction *addEntry(QMenu *menu, int id, const char *caption, const QKeySequence &keys = QKeySequence(),
                      bool checkable = false, QActionGroup *group = nullptr);
    void showAbout();
};
