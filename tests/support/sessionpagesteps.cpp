// The steps of a session through the real window: keys typed into the page's cells, menus opened,
// "Считать", "Записать", procedures started from the page.
#include "sessionstate.h"
#include "sessionpagesteps.h"
#include "sessionchecks.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "modelline.h"
#include "portrunner.h"
#include "simmodels.h"
#include "simostrac.h"

#include "appmodelparameters.h"
#include "harttaskhandler.h"
#include "hbutton.h"
#include "hstatusbar.h"
#include "htableview.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "menuactioninput.h"
#include "modelmenu.h"
#include "modelports.h"
#include "settings.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include "deviceconfigfile.h"
#include "hartaction.h"
#include "hartactiontarget.h"
#include "hartcommand.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "hartdevicekey.h"
#include "harthandler.h"
#include "hartmenu.h"
#include "hartportactions.h"
#include "hartprotocol.h"
#include "hartrequest.h"
#include "hartrule.h"
#include "Items/hartcommanddata.h"

#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterdouble.h"
#include "parameterint.h"
#include "parameterstring.h"

#include <QApplication>
#include <QDate>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>
#include <QHash>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTime>
#include <atomic>
#include <cmath>
#include <memory>

namespace sessions {

bool waitIdle()
{
    const bool idle = DevicePageSteps::waitForTasks();
    // The finish notices reach the page queued.
    QCoreApplication::processEvents();
    return idle;
}

// Idle but for a procedure of the device that waits at its window: that one ends only when the
// window is left, so waiting for it would only run out the timeout.
bool waitIdleBut(HartDevice *device)
{
    HartTaskHandler *tasks = HartTaskHandler::instance();
    const bool idle = QTest::qWaitFor(
        [tasks, device] { return tasks->taskCount() <= (tasks->isFunctionRunning(device) ? 1 : 0); },
        DevicePageSteps::timeoutMs);
    QCoreApplication::processEvents();
    return idle;
}

// Waits until the shown menu is read (or its read has ended, failed).
void waitShown(TabDevice *page)
{
    QTest::qWaitFor([page] { return page->currentMenu() && page->currentMenu()->initState && page->tableModel()->readState(); },
                    3000);
    waitIdle();
}

HParameter *rowParameter(const AppModelParameters *model, int row)
{
    return static_cast<HParameter *>(model->data(model->index(row, 0), AppModelParameters::ParameterRole).value<void *>());
}

// Typed as a keyboard does, letters outside ASCII too (QTest::keyClicks takes ASCII only).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        const Qt::Key key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

bool procedureRunning(Session &s)
{
    HartTaskHandler *tasks = HartTaskHandler::instance();
    return tasks && tasks->isFunctionRunning(s.devices[0]);
}

// Keys typed into a cell of the table as a user types them: digits, a letter that begins another
// row's text, Ctrl+A, Enter or Escape; an editor still open is left by Enter or Escape. Meanwhile
// (drawn from `meanwhile`, so that the keys stay those of the step) a task of another device
// ends, which rebuilds the page's rows under the cell and its editor.
void typeIntoCell(QWidget *window, HTableView *view, const AppModelParameters *model, int row, Random &random,
                  Random &meanwhile, QString &note)
{
    QList<int> rows;
    for (int other = 0; other < model->rowCount(); ++other) {
        if (rowParameter(model, other))
            rows << other;
    }
    QApplication::setActiveWindow(window);
    view->setFocus();
    // The table's search by typed letters starts afresh with each step (as after a user's pause)
    // and takes every key of the step (as from a quick typist): a session replays the same.
    view->keyboardSearch(QString());
    view->setCurrentIndex(model->index(row, 1));
    QCoreApplication::processEvents();
    auto target = [view]() -> QWidget * {
        QWidget *focus = QApplication::focusWidget();
        return focus && view->isAncestorOf(focus) ? focus : view;
    };
    const int keys = 1 + pick(random, 5);
    for (int k = 0; k < keys; ++k) {
        if (chance(meanwhile, 20)) {
            note += QStringLiteral(" (a task ends)");
            emit HartTaskHandler::instance()->signalTaskFinish(0, 0);
            if (chance(meanwhile, 50))
                QCoreApplication::processEvents();
        }
        QWidget *to = target();
        switch (pick(random, 5)) {
        case 0: {
            QString digits;
            for (int d = 1 + pick(random, 3); d > 0; --d)
                digits += QChar('0' + pick(random, 10));
            note += QLatin1Char(' ') + digits;
            typeText(to, digits);
            break;
        }
        case 1: {
            // The first letter of another row's value.
            const int other = rows.isEmpty() ? row : rows[pick(random, rows.size())];
            const QString text = model->data(model->index(other, 1)).toString().trimmed();
            if (!text.isEmpty() && text[0].isPrint()) {
                note += QStringLiteral(" «%1»").arg(text[0]);
                typeText(to, QString(text[0]));
            }
            break;
        }
        case 2:
            note += QStringLiteral(" Ctrl+A");
            QTest::keyClick(to, Qt::Key_A, Qt::ControlModifier);
            break;
        case 3:
            note += QStringLiteral(" Enter");
            QTest::keyClick(to, Qt::Key_Return);
            break;
        default:
            note += QStringLiteral(" Escape");
            QTest::keyClick(to, Qt::Key_Escape);
            break;
        }
        QCoreApplication::processEvents();
    }
    if (target() != view) {
        const bool enter = chance(random, 50);
        note += enter ? QStringLiteral(" Enter") : QStringLiteral(" Escape");
        QTest::keyClick(target(), enter ? Qt::Key_Return : Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
}

void takeTyped(Session &s, HParameter *p);

// A row of the shown menu is selected and keys are typed into it. The keys edit that row or
// nothing: a read-only row, or any row while a procedure runs on the device, takes no edit.
void typeKeys(Session &s, Random &random)
{
    TabDevice *page = s.page->page;
    const AppModelParameters *model = page->tableModel();
    QList<int> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (rowParameter(model, row))
            rows << row;
    }
    if (rows.isEmpty())
        return;
    const int row = rows[pick(random, rows.size())];
    HParameter *p = rowParameter(model, row);
    const bool running = procedureRunning(s);
    bool writable = false;
    QString name;
    {
        std::lock_guard<std::mutex> values(s.devices[0]->valueMutex);
        writable = p->isWritable() && !p->isHidden();
        name = p->name() ? *p->name() : QString::fromLatin1(p->key);
    }
    s.notes.last() += QStringLiteral(" on «%1» (%2):").arg(name,
                                                          writable ? QStringLiteral("writable") : QStringLiteral("read-only"));
    Random meanwhile = random;
    meanwhile.discard(1000);
    typeIntoCell(s.page->window, page->tableView(), model, row, random, meanwhile, s.notes.last());
    // What the keys did reaches the values through queued events too, and the tasks that the
    // rules of an edit start run to their end. A procedure that was waiting before the keys is
    // still waiting after them.
    if (running)
        waitIdleBut(s.devices[0]);
    else
        waitIdle();
    if (!writable || running)
        return;
    takeTyped(s, p);
}

void takeTyped(Session &s, HParameter *p)
{
    const Values pending = s.edits(0, shownOf(s.devices[0]).pending);
    if (hasUserRule(*s.devices[0], p)) {
        // Its rules make edits of their own.
        s.expected[0] = pending;
    } else if (pending.contains(p->key)) {
        s.expected[0].insert(p->key, pending[p->key]);
    } else {
        s.expected[0].remove(p->key);
    }
}

void stepPageKeys(Session &s, Random &random)
{
    s.notes << QString();
    typeKeys(s, random);
}

QList<QModelIndex> menuIndexes(TabDevice *page)
{
    QList<QModelIndex> list;
    for (const QModelIndex &index : collectModelIndexes(page->menuModel())) {
        if (page->menuModel()->menuAt(index))
            list << index;
    }
    return list;
}

void showMenuAt(Session &s, const QModelIndex &index)
{
    TabDevice *page = s.page->page;
    page->menuView()->setCurrentIndex(index);
    HartMenu *menu = page->menuModel()->menuAt(index);
    QTest::qWaitFor([page, menu] { return page->currentMenu() == menu; }, 3000);
    waitShown(page);
}

void stepPageMenu(Session &s, Random &random)
{
    const QList<QModelIndex> menus = menuIndexes(s.page->page);
    if (menus.isEmpty())
        return;
    const QModelIndex index = chance(random, 25) ? s.page->page->menuView()->currentIndex()
                                                  : menus[pick(random, menus.size())];
    // Reopened: away and back.
    if (index == s.page->page->menuView()->currentIndex() && menus.size() > 1)
        showMenuAt(s, menus[index == menus.first() ? 1 : 0]);
    s.notes << QStringLiteral("«%1»").arg(index.data().toString());
    showMenuAt(s, index);
}

// «Считать» of the shown menu.
void readShownMenu(Session &s)
{
    TabDevice *page = s.page->page;
    // Asking for the menu's values is asking for the device's: its edits go.
    if (HartMenu *menu = page->currentMenu()) {
        std::lock_guard<std::mutex> values(s.devices[0]->valueMutex);
        for (const HartMenuItem &item : qAsConst(menu->items)) {
            HParameter *p = item.kind == HartMenuItem::Parameter ? item.parameter() : nullptr;
            if (p && p->isWritable())
                s.expected[0].remove(p->key);
        }
    }
    QTest::mouseClick(page->readButton(), Qt::LeftButton);
    waitIdle();
    waitShown(page);
}

void stepPageRead(Session &s, Random &)
{
    TabDevice *page = s.page->page;
    s.notes << QStringLiteral("«Считать» of «%1»").arg(page->currentMenu() ? page->currentMenu()->name : QString());
    readShownMenu(s);
}

// The user reads what the device holds now: «Считать» of every menu of the page, and back to the
// menu shown before.
void readEveryMenu(Session &s)
{
    TabDevice *page = s.page->page;
    const QModelIndex shown = page->menuView()->currentIndex();
    for (const QModelIndex &index : menuIndexes(page)) {
        showMenuAt(s, index);
        readShownMenu(s);
    }
    if (shown.isValid())
        showMenuAt(s, shown);
}

// The device comes to hold a value outside the program's limits (another program wrote it, or
// the firmware's limits are wider), then the user reads it on the page; the steps after it write
// what the page then holds.
void stepPageOddDevice(Session &s, Random &random)
{
    const QString what = holdOddValue(s, 0, random);
    s.notes << QStringLiteral("the device holds %1, every menu read").arg(what);
    readEveryMenu(s);
}

// The device comes to hold a code its model's list lacks (a unit of another kind of variable, a
// code no list has, a classification its unit does not belong to), then the user reads it on the
// page: the page shows what the device holds, never another item in its place.
void stepPageOddList(Session &s, Random &random)
{
    const QString what = holdOddCode(s, 0, random);
    s.notes << QStringLiteral("the device holds %1, every menu read").arg(what);
    readEveryMenu(s);
}

void stepPageWrite(Session &s, Random &)
{
    TabDevice *page = s.page->page;
    s.notes << QStringLiteral("«Записать»");
    if (!page->writeButton()->isEnabled())
        return;
    s.userWrite[0] = true;
    QTest::mouseClick(page->writeButton(), Qt::LeftButton);
    waitIdle();
    waitShown(page);
    afterWrite(s);
}

// The user's «Записать» meets a device that leaves the first write unanswered and refuses it at the
// resend (keys typed first, until an edit waits). Once the write has ended, nothing shows as being
// resent: the values the write carried as the device holds them are the device's as before it,
// and only the user's edits are failed.
void stepPageResentRefused(Session &s, Random &random)
{
    TabDevice *page = s.page->page;
    s.notes << QStringLiteral("keys");
    const auto waiting = [&s] { return !s.edits(0, shownOf(s.devices[0]).pending).isEmpty(); };
    if (!waiting())
        typeKeys(s, random);
    // Else a number or a text typed whole into a row that takes it, in the first menu that has one.
    // Now and then the number the row shows, mostly where no reply of the device ever carried the
    // value: an edit all the same (the number is the program's, not the device's).
    const bool shownNumber = chance(random, 40);
    QList<QModelIndex> menus = menuIndexes(page);
    std::shuffle(menus.begin(), menus.end(), random);
    const HParameter *address = HartPortActions::pollingAddressParameter(*s.devices[0]);
    const auto untoldOf = [](const HParameter *p) {
        return p->readState != HParameter::StateRead && !p->testFlag(HParameter::FlagTold) && !p->isChanged();
    };
    for (int pass = shownNumber ? 0 : 1; pass < 2 && !waiting(); ++pass) {
        for (const QModelIndex &menu : qAsConst(menus)) {
            if (waiting())
                break;
            showMenuAt(s, menu);
            const AppModelParameters *model = page->tableModel();
            QList<QPair<int, HParameter *>> rows;
            for (int row = 0; row < model->rowCount(); ++row) {
                HParameter *p = rowParameter(model, row);
                std::lock_guard<std::mutex> values(s.devices[0]->valueMutex);
                const bool typed = p && (p->type() == HParameter::TypeFloat || p->type() == HParameter::TypeDouble ||
                                         p->type() == HParameter::TypeInt || p->type() == HParameter::TypeString);
                if (typed && p != address && p->isWritable() && !p->isHidden() && !p->isMeasured() &&
                    (pass == 1 || untoldOf(p)))
                    rows << qMakePair(row, p);
            }
            if (rows.isEmpty())
                continue;
            const auto chosen = rows[pick(random, rows.size())];
            HParameter *p = chosen.second;
            bool untold = false;
            QVariant value;
            {
                std::lock_guard<std::mutex> values(s.devices[0]->valueMutex);
                untold = shownNumber && untoldOf(p);
                if (!shownNumber)
                    value = randomValue(p, s.devices[0], random);
            }
            if (shownNumber)
                value = model->data(model->index(chosen.first, 1), Qt::EditRole);
            s.notes.last() += QStringLiteral("; «%1» typed %2").arg(model->data(model->index(chosen.first, 0)).toString(), text(value));
            QWidget *editor = DevicePageSteps::openEditor(page->tableView(), model->index(chosen.first, 1));
            auto *line = editor ? editor->findChild<QLineEdit *>() : nullptr;
            if (!line)
                continue;
            line->selectAll();
            typeText(line, text(value));
            QTest::keyClick(line, Qt::Key_Return);
            waitIdle();
            if (untold && !shownOf(s.devices[0]).pending.contains(p->key)) {
                s.fail(QStringLiteral("(e) device: %1 typed as the number shown, %2, which no reply carried, is no edit")
                           .arg(QString::fromLatin1(p->key), text(value)));
                return;
            }
            takeTyped(s, p);
        }
    }
    // What went out so far is judged as any page step's: the rule of a value typed may start a
    // procedure of its own (a fixed current chosen on the page), which is no write of the user's.
    check(s, s.sim->requests());
    if (!s.failure.isEmpty())
        return;
    s.sim->clearRequests();
    // What the step does from here is checked against the values as the keys left them.
    s.before[0] = shownOf(s.devices[0]);
    s.before[0].pending = s.edits(0, s.before[0].pending);
    // A value a reply carried stays the device's after a later exchange of it failed (a silent
    // write): the write may carry it as the device holds it.
    {
        const QMap<QByteArray, HParameter *> all = parametersOf(*s.devices[0]);
        std::lock_guard<std::mutex> values(s.devices[0]->valueMutex);
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            const HParameter *p = it.value();
            if (p->readState == HParameter::StateFailed && p->testFlag(HParameter::FlagTold) && !p->isMeasured())
                s.before[0].device.insert(it.key(), ModelLine::valueOf(p, true));
        }
    }
    if (!waiting() || !page->writeButton()->isEnabled()) {
        s.notes.last() += QStringLiteral("; no edit");
        return;
    }
    static const quint8 codes[] = {7, 16, 9};
    const quint8 code = codes[pick(random, int(sizeof(codes)))];
    s.notes.last() += QStringLiteral("; the device is silent to the first write and refuses its resend with %1, «Записать»")
                          .arg(code);
    Failure silent = Failure::silentOnce();
    silent.writesOnly = true;
    Failure refused = Failure::code(code);
    refused.writesOnly = true;
    // The silence uses up one of the refusal's count too: the resend meets the other.
    refused.count = 2;
    QMap<QByteArray, int> states;
    const QMap<QByteArray, HParameter *> all = parametersOf(*s.devices[0]);
    {
        std::lock_guard<std::mutex> values(s.devices[0]->valueMutex);
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            states.insert(it.key(), it.value()->readState);
    }
    s.sim->setFailure(silent);
    s.sim->addFailure(refused);
    // Without the menu's read after the write (a setting of the user's): a read would hide what the
    // write left shown.
    Settings *settings = Settings::instance();
    const QVariant readAfter = settings->value(idIsReadMenuAfterWrite);
    settings->setValue(idIsReadMenuAfterWrite, false);
    s.userWrite[0] = true;
    QTest::mouseClick(page->writeButton(), Qt::LeftButton);
    waitIdle();
    settings->setValue(idIsReadMenuAfterWrite, readAfter);
    s.sim->clearFailures();
    waitShown(page);
    afterWrite(s);
    std::lock_guard<std::mutex> values(s.devices[0]->valueMutex);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const HParameter *p = it.value();
        if (p->readState != HParameter::StateRepeating || states.value(it.key()) == HParameter::StateRepeating)
            continue;
        s.fail(QStringLiteral("(r) device: %1 shows as resent after the write ended (%2, before it %3)")
                   .arg(QString::fromLatin1(it.key()), p->isChanged() ? QStringLiteral("an edit") : QStringLiteral("no edit"))
                   .arg(states.value(it.key())));
        return;
    }
}

// A procedure started from its button on the page; while its windows wait, keys are typed into the
// page; each window is left a random way (a button of its own, Cancel among them, or the title bar).
void stepPageProcedure(Session &s, Random &random)
{
    TabDevice *page = s.page->page;
    QList<QPair<QModelIndex, int>> buttons; // the menu, the procedure's index
    for (const QModelIndex &index : menuIndexes(page)) {
        std::lock_guard<std::mutex> values(s.devices[0]->valueMutex);
        for (const HartMenuItem &item : qAsConst(page->menuModel()->menuAt(index)->items)) {
            if (item.kind == HartMenuItem::Action && item.action())
                buttons << qMakePair(index, item.action()->index);
        }
    }
    if (buttons.isEmpty())
        return;
    const auto chosen = buttons[pick(random, buttons.size())];
    QString name;
    for (const HartAction *action : qAsConst(s.devices[0]->actions)) {
        if (action->index == chosen.second)
            name = action->name;
    }
    s.notes << QStringLiteral("«%1» in «%2»").arg(name, chosen.first.data().toString());
    showMenuAt(s, chosen.first);
    deviceMisbehaves(s, random);
    // The user's keys in the procedure's windows, drawn apart so that the step's other draws stay.
    Random windowKeys = random;
    windowKeys.discard(3000);
    QMetaObject::invokeMethod(page, "onActionButtonPressed", Q_ARG(int, chosen.second));
    for (int windows = 0; windows < 8; ++windows) {
        MenuActionInput *input = nullptr;
        // The model line shortens the procedures' waits: a window comes soon or not at all.
        QTest::qWaitFor([&] {
            input = s.page->window->findChild<MenuActionInput *>();
            return input || !procedureRunning(s);
        }, 5000);
        if (!input)
            break;
        for (const HParameter *p : qAsConst(input->record()->parameters))
            s.forced.insert(p->key);
        // The procedure may close its window while the keys are typed (its wait ran out).
        QPointer<MenuActionInput> open(input);
        if (chance(random, 50)) {
            s.notes.last() += QStringLiteral(", typed while it waits");
            typeKeys(s, random);
        }
        // Typed into the window too: what it takes the procedure forces, and the procedure may
        // rebuild the window's rows meanwhile (a choice that shows other values).
        if (HTableView *table = open ? input->tableView() : nullptr; table && chance(windowKeys, 50)) {
            const AppModelParameters *model = input->tableModel();
            QList<int> rows;
            for (int row = 0; row < model->rowCount(); ++row) {
                if (rowParameter(model, row))
                    rows << row;
            }
            if (!rows.isEmpty()) {
                const int row = rows[pick(windowKeys, rows.size())];
                s.notes.last() += QStringLiteral(", typed into the window on «%1»:")
                                      .arg(model->data(model->index(row, 0)).toString());
                Random meanwhile = windowKeys;
                meanwhile.discard(1000);
                typeIntoCell(input, table, model, row, windowKeys, meanwhile, s.notes.last());
            }
        }
        if (!open) {
            s.notes.last() += QStringLiteral(", the window closed meanwhile");
            continue;
        }
        const QList<HButton *> presses = input->findChildren<HButton *>();
        HStatusBar *status = s.page->window->findChild<HStatusBar *>();
        if (status && status->stopButton()->isEnabled() && chance(random, 15)) {
            s.notes.last() += QStringLiteral(", the stop button");
            QTest::mouseClick(status->stopButton(), Qt::LeftButton);
        } else if (presses.isEmpty() || chance(random, 25)) {
            s.notes.last() += QStringLiteral(", closed by the title bar");
            input->close();
        } else {
            HButton *press = presses[pick(random, presses.size())];
            s.notes.last() += QStringLiteral(", «%1»").arg(press->text());
            QTest::mouseClick(press, Qt::LeftButton);
        }
        // A continue button leaves its window open.
        QTest::qWaitFor([&] { return open.isNull() || open != s.page->window->findChild<MenuActionInput *>(); }, 300);
    }
    // Still running after its windows: the user stops it.
    if (procedureRunning(s)) {
        if (HStatusBar *status = s.page->window->findChild<HStatusBar *>()) {
            s.notes.last() += QStringLiteral(", still running: the stop button");
            QTest::mouseClick(status->stopButton(), Qt::LeftButton);
        }
        for (MenuActionInput *input : s.page->window->findChildren<MenuActionInput *>())
            input->close();
    }
    waitIdle();
    s.sim->clearFailures();
    waitShown(page);
}


} // namespace sessions
