#pragma once

#include <QModelIndex>
#include <QString>
#include <QStringList>

class AppModelParameters;
class QAbstractItemView;
class QWidget;
class MainWindow;
class MenuActionInput;
class ModelMenu;
class TabDevice;

// What a user does on a device page of the real window, for the end-to-end tests: find a row or
// a menu, open a menu and wait until it has been read, type a value into the table.
namespace DevicePageSteps {
constexpr int timeoutMs = 20000;

// The system lists this one serial port, switched on, with a short reply timeout.
void listOnlyPort(const QString &portName);
// The program as it starts: the device models registered, its documents in the folder, the main
// window shown; the port as its only one.
MainWindow *startProgram(const QString &documentsFolder, const QString &portName);
// Searches the ports and opens the page of the first device found; null when that fails.
TabDevice *searchAndOpenFirst(MainWindow *window);
// The row whose name cell reads `name`, or -1.
int findRow(const AppModelParameters *model, const QString &name);
// The value shown in the named row, or "<missing>".
QString valueText(const AppModelParameters *model, const QString &name);
QModelIndex findMenu(ModelMenu *model, const QString &name);
// The names of the page's top-level menus, in their order.
QStringList topMenuNames(TabDevice *page);
// The device page opened last in the window, or null.
TabDevice *lastPage(MainWindow *window);
// Until no device task is registered.
bool waitForTasks();
// Selects the menu and waits until it is read and shown as read.
bool openMenu(TabDevice *page, const QString &name);
// The editor of the cell, opened when it is not open yet; null for a cell without one.
QWidget *openEditor(QAbstractItemView *view, const QModelIndex &cell);
// Types the text into the value of the named row and confirms it with Return.
bool editValue(MainWindow *window, TabDevice *page, const QString &name, const QString &text);
// Presses the action's button in the page's table; the window the action opens, or null.
MenuActionInput *startFromPage(MainWindow *window, TabDevice *page, const QString &action);
} // namespace DevicePageSteps
