#pragma once

#include "tab.h"

#include <QList>
#include <QModelIndex>
#include <memory>

class AppModelParameters;
class HButton;
class HParameter;
class HSplitter;
class HTableEditItem;
class HTableView;
class HTreeView;
class HartDevice;
class HartMenu;
class ModelMenu;
class QFrame;
class QLabel;
class ValueGuard;

// The page of one device: who it is, its menu tree, the values of the selected menu, and the
// buttons that read the menu and write the changed values. The page never talks to the port: it
// registers tasks with the task handler and follows what the port reports back.
//
// The device belongs to its port's worker, which deletes it on a new search or at its end. Its
// destroy notice (worker thread) closes the page's gate and cancels the device's tasks; the page
// then deletes itself from the GUI thread. Every use of the device goes through the gate, so
// nothing of the page touches the device once the notice has returned.
class TabDevice : public Tab
{
    Q_OBJECT

public:
    TabDevice(HartDevice *device, QWidget *parent);
    ~TabDevice() override;

    void showMenu(HartMenu *menu);
    void updateLayout() override;

    HartMenu *currentMenu() const { return m_currentMenu; }
    // True once the device has gone; the page is about to delete itself.
    bool isDetached() const;

    HTreeView *menuView() const { return m_menuView; }
    ModelMenu *menuModel() const { return m_menuModel; }
    HTableView *tableView() const { return m_tableView; }
    AppModelParameters *tableModel() const { return m_tableModel; }
    HButton *readButton() const { return m_readButton; }
    HButton *writeButton() const { return m_writeButton; }
    // Says why the values shown are not current when the device is not the one on the line;
    // hidden otherwise.
    QLabel *presenceLabel() const { return m_presenceLabel; }
    QLabel *procedureLabel() const { return m_procedureLabel; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onDeviceDestroy();
    void onButtonPressed();
    void onActionButtonPressed(int key);
    void onSplitterMoved(int pos, int index);
    void onCurrentItemChanged(QModelIndex indexSelect, QModelIndex indexDeselect);
    void onTaskFinish(uchar key, uchar result);
    // The page takes no edits while a procedure runs on its device, and says so.
    void followProcedure();
    void onUpdateParametersRequest();
    void onReopenMenuRequest();
    void onSelectUserParametersChanged(bool state);
    void onCheckStateChanged(int indexMenuData, bool state);
    void onMoveUserParameters(int rowFrom, int rowTo);
    void onMenuModelUpdateRequest();
    void onParameterChange(HParameter *parameter);
    void onPresenceChanged();

private:
    // One row of the table as read from the device's menu.
    struct MenuRow;

    void buildHeader();
    void updateReorderMode();
    void clearTable();
    // The table shows these rows already.
    bool sameRows(const QList<MenuRow> &rows) const;
    // A menu never read reads itself, unless a failed read just ended.
    void readIfUnread(bool menuRead);
    // Puts the shown menu's values back to what the device last gave.
    void dropMenuEdits();
    void startTask(uchar kind);

    HSplitter *m_splitter = nullptr;
    HTreeView *m_menuView = nullptr;
    ModelMenu *m_menuModel = nullptr;
    HartDevice *m_device;
    HartMenu *m_currentMenu = nullptr;
    HButton *m_readButton = nullptr;
    HButton *m_writeButton = nullptr;
    QFrame *m_headerFrame = nullptr;
    QLabel *m_presenceLabel = nullptr;
    QLabel *m_procedureLabel = nullptr;
    AppModelParameters *m_tableModel = nullptr;
    HTableView *m_tableView = nullptr;
    HTableEditItem *m_delegate = nullptr;
    QList<int> m_spannedRows;
    int m_itemHeight = 0;
    bool m_autoRead = true;
    bool m_reorderMode = false;
    std::shared_ptr<ValueGuard> m_guard;
    QMetaObject::Connection m_notice;
};
