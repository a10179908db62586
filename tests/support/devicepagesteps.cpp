/*
 * Drives the real main window step by step, so that an end-to-end test reads like a user's
 * session. startProgram sets up the program and its port, searchAndOpenFirst yields a page, and
 * the other steps work on that page or its models. Steps that depend on asynchronous work run the
 * Qt event loop until a condition holds or timeoutMs passes, and report failure through their
 * return value. Ports and device tasks are reached through the SystemHandler instance, which the
 * steps share.
 */
#include "devicepagesteps.h"

#include "appmodelparameters.h"
#include "configurator.h"
#include "devicemodels.h"
#include "hartmenu.h"
#include "harttaskhandler.h"
#include "htableview.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "menuactioninput.h"
#include "modelmenu.h"
#include "modelports.h"
#include "screen.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include <QLineEdit>
#include <QtTest>

namespace DevicePageSteps {

void listOnlyPort(const QString &portName)
{
    ModelPorts *ports = SystemHandler::instance()->modelPorts;
    // The name is captured by value, so the lister does not depend on the caller's string. It is
    // set before refresh() so that the refreshed list comes from it.
    ports->setPortLister([portName] {
        PortSettings port;
        port.portName = portName;
        port.type = 1;
        port.timeout = 300;
        return QList<PortSettings>{port};
    });
    ports->refresh();
}

MainWindow *startProgram(const QString &documentsFolder, const QString &portName)
{
    // Test mode makes QStandardPaths return separate test locations, so it has to be on before the
    // steps below can look up a path.
    QStandardPaths::setTestModeEnabled(true);
    Configurator::setDocumentsFolder(documentsFolder);
    DeviceModels::registerAll();
    auto *window = new MainWindow;
    window->resize(1000, 700);
    window->show();
    listOnlyPort(portName);
    return window;
}

TabDevice *searchAndOpenFirst(MainWindow *window)
{
    ModelPorts *ports = SystemHandler::instance()->modelPorts;
    QSignalSpy finished(ports, &ModelPorts::signalActionFinish);
    ports->startSearch();
    // wait() counts only signals that arrive after it is called, so the finish has to come from
    // the event loop and not from inside startSearch(). Both waits have their own limit: together
    // they can take 40 seconds.
    if (!finished.wait(timeoutMs) || !QTest::qWaitFor([window] { return window->screen()->isEnabled(); }, timeoutMs))
        return nullptr;
    window->screen()->onOpenDevice(0, 0);
    return lastPage(window);
}

int findRow(const AppModelParameters *model, const QString &name)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        // The comparison is exact and case-sensitive; of two rows with the same name the upper one
        // wins.
        if (model->data(model->index(row, 0)).toString() == name)
            return row;
    }
    return -1;
}

QString valueText(const AppModelParameters *model, const QString &name)
{
    const int row = findRow(model, name);
    // The marker tells a missing row from a row whose value is empty.
    return row < 0 ? QStringLiteral("<missing>") : model->data(model->index(row, 1)).toString();
}

QStringList topMenuNames(TabDevice *page)
{
    QStringList names;
    ModelMenu *menus = page->menuModel();
    // rowCount() without a parent counts the top level only, which leaves submenus out.
    for (int row = 0; row < menus->rowCount(); ++row)
        names << menus->index(row, 0).data().toString();
    return names;
}

QModelIndex findMenu(ModelMenu *model, const QString &name)
{
    for (const QModelIndex &index : collectModelIndexes(model)) {
        if (index.data().toString() == name)
            return index;
    }
    return QModelIndex();
}

TabDevice *lastPage(MainWindow *window)
{
    // The last direct child stands for the newest page as long as the child order follows the
    // order of opening.
    const auto pages = window->screen()->findChildren<TabDevice *>(QString(), Qt::FindDirectChildrenOnly);
    return pages.isEmpty() ? nullptr : pages.last();
}

bool waitForTasks()
{
    return QTest::qWaitFor([] { return SystemHandler::instance()->taskHandler->taskCount() == 0; },
                           timeoutMs);
}

bool openMenu(TabDevice *page, const QString &name)
{
    const QModelIndex index = findMenu(page->menuModel(), name);
    if (!index.isValid())
        return false;
    page->menuView()->setCurrentIndex(index);
    // Read, and shown as read: the finish notice reaches the page queued.
    return QTest::qWaitFor(
               [&] {
                   // The name is checked as well because the page may still show the previous
                   // menu, which is already read and would end the wait too early.
                   return page->currentMenu() && page->currentMenu()->name == name &&
                          page->currentMenu()->initState && page->tableModel()->readState();
               },
               timeoutMs) &&
           waitForTasks();
}

QWidget *openEditor(QAbstractItemView *view, const QModelIndex &cell)
{
    view->setCurrentIndex(cell);
    // An editor that is already open is reused.
    if (!view->indexWidget(cell))
        view->edit(cell);
    return view->indexWidget(cell);
}

bool editValue(MainWindow *window, TabDevice *page, const QString &name, const QString &text)
{
    const int row = findRow(page->tableModel(), name);
    // A port action after the search (reading all data) locks the page host for its duration.
    if (row < 0 || !QTest::qWaitFor([window] { return window->screen()->isEnabled(); }, timeoutMs))
        return false;
    QWidget *editor = openEditor(page->tableView(), page->tableModel()->index(row, 1));
    // findChild looks below the editor widget, so an editor that is itself a line edit gives null
    // here and the step fails.
    auto *line = editor ? editor->findChild<QLineEdit *>() : nullptr;
    if (!line)
        return false;
    // With the old text selected, the first key replaces it. The true returned below means the
    // keys were sent, not that the value was accepted.
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    return true;
}

MenuActionInput *startFromPage(MainWindow *window, TabDevice *page, const QString &action)
{
    // The action's row: its button carries the action's index.
    const AppModelParameters *table = page->tableModel();
    int index = -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->data(table->index(row, 1)).toString() == action)
            index = table->data(table->index(row, 0), AppModelParameters::MarkRole).toInt();
    }
    // Calling the slot by name works even when it is not public; a name the page does not know
    // gives false.
    if (index < 0 || !QMetaObject::invokeMethod(page, "onActionButtonPressed", Q_ARG(int, index)))
        return nullptr;
    MenuActionInput *input = nullptr;
    QTest::qWaitFor([&] { return (input = window->findChild<MenuActionInput *>()) != nullptr; }, timeoutMs);
    return input;
}

} // namespace DevicePageSteps
