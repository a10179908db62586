/*
 * Drives a simulated line from end to end: devices go into the simulator's table, search() finds
 * them through the port engine, and procedures, reads and writes then run as jobs on the port
 * while the test waits. Results come back from two sides, the parameters' values in the program
 * and the requests recorded by the simulator. The order is setUpProgram(), the constructor, add()
 * or addModel(), search(), then the rest, since a null device argument stands for the first device
 * found. Progress marks arrive through a signal and have a mutex of their own.
 */
#include "modelline.h"

#include "hartcommand.h"

#include "simmodels.h"

#include "devicemodels.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "hartdevicecommon.h"
#include "hartdeviceserialentry.h"
#include "harthandler.h"
#include "hartportactions.h"
#include "hartmenu.h"
#include "hartresponsecode.h"
#include "harttask.h"
#include "harttaskhandler.h"
#include "hartdevicekey.h"

#include "commontexts.h"
#include "parameters.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>

namespace {

// Waits of the devices found, short enough for tests and long enough for the simulator.
const int testInterCommandDelayMs = 10;

// The program's search ranges: address 0 only, 0 to 15, 0 to 63.
int searchLimitFor(int highestAddress)
{
    // Picks the smallest range that covers the address: 7 gives 1 (up to 15), 16 gives 2 (up to
    // 63). lastAddressOf() maps the choice back and must keep the same bounds.
    return highestAddress == 0 ? 0 : highestAddress <= 15 ? 1 : 2;
}

int lastAddressOf(int searchLimit)
{
    return searchLimit == 0 ? 0 : searchLimit == 1 ? 15 : 63;
}

// Searches depth first: a menu's whole subtree comes before its next sibling, so of two menus with
// one name the first in that order is returned.
HartMenu *findMenu(const QList<HartMenu *> &menus, const QString &name)
{
    for (HartMenu *menu : menus) {
        if (menu->name == name)
            return menu;
        if (HartMenu *child = findMenu(menu->children, name))
            return child;
    }
    return nullptr;
}

} // namespace

// The static casts rely on type() naming the real class, so a new type needs its case here and in
// valueOf(). A type without a case changes nothing and returns false.
bool ModelLine::setAsEditor(HParameter *parameter, const QVariant &value)
{
    switch (parameter->type()) {
    case HParameter::TypeString:
    case HParameter::TypeStringEnum:
        static_cast<ParameterString *>(parameter)->setText(value.toString());
        return true;
    case HParameter::TypeInt:
        static_cast<ParameterInt *>(parameter)->setValue(value.toInt());
        return true;
    case HParameter::TypeEnum:
        static_cast<ParameterEnum *>(parameter)->setValue(qint16(value.toInt()));
        return true;
    case HParameter::TypeFloat:
        static_cast<ParameterFloat *>(parameter)->setValue(value.toFloat());
        return true;
    case HParameter::TypeDouble:
        static_cast<ParameterDouble *>(parameter)->setValue(value.toDouble());
        return true;
    case HParameter::TypeDate:
        static_cast<ParameterDate *>(parameter)->setValue(value.toDate());
        return true;
    case HParameter::TypeTime:
        static_cast<ParameterTime *>(parameter)->setValue(value.toTime());
        return true;
    case HParameter::TypeDateTime:
        static_cast<ParameterDateTime *>(parameter)->setValue(value.toDateTime());
        return true;
    default:
        qWarning() << "ModelLine: no editor for the parameter" << parameter->key;
        return false;
    }
}

void ModelLine::setUpProgram()
{
    CommonTexts::create();
    if (!Settings::instance())
        Settings::create(QCoreApplication::instance());
    initDefaultResponseCodes();
    // Emptied before the models are registered, so a repeated call starts from the same registry
    // instead of adding to the old one.
    HartDeviceBuilder::clear();
    DeviceModels::registerAll();
    HartDeviceCommon::setProcedureTimePercent(procedureTimePercent);
}

ModelLine::ModelLine(const PortRunner::Options &options)
{
    if (!sim.isOpen())
        qFatal("ModelLine: no pseudo-terminal: %s", qPrintable(sim.errorString()));
    m_port = std::make_unique<PortRunner>(sim.portName(), options);
    // The slot runs directly on the thread that reports progress, while the test reads the marks
    // on its own; hence the lock around the append.
    m_port->visit([this](HartHandler *handler) {
        QObject::connect(
            handler, &HartHandler::signalProgressChanged, handler,
            [this](int value) {
                std::lock_guard<std::mutex> lock(m_progressMutex);
                m_progress.append(value);
            },
            Qt::DirectConnection);
    });
    m_user = std::make_unique<ScriptedActionWindow>(*m_port);
}

ModelLine::~ModelLine()
{
    // The window holds a reference to the port, so it goes first. The port goes here and not with
    // the members, because m_progress and its mutex are declared after it and would be destroyed
    // before it, though the progress slot uses them.
    m_user.reset();
    m_port.reset();
}

int ModelLine::add(const SimulatedDevice &device)
{
    return sim.addDevice(device);
}

int ModelLine::addModel(quint16 deviceType, int pollingAddress, quint32 deviceId)
{
    // An id is built from the address and the low byte of the type, so models of one type at
    // different addresses differ: type 0xEB1C at address 2 gives 0x0A021C.
    if (deviceId == 0)
        deviceId = 0x0A0000 | quint32(pollingAddress) << 8 | (deviceType & 0xFF);
    return add(SimModels::make(deviceType, pollingAddress, deviceId));
}

bool ModelLine::searchPair(const SimulatedDevice &first, const SimulatedDevice &second, bool readBoth)
{
    add(first);
    add(second);
    // device<HartDeviceCommon>() is null for a device of an unrelated class, so this also checks
    // the class that the search chose.
    if (!search() || devices().size() != 2 || !device<HartDeviceCommon>(0) || !device<HartDeviceCommon>(1))
        return false;
    for (HartDevice *found : devices()) {
        if (readBoth && !readAll(found))
            return false;
    }
    return true;
}

bool ModelLine::search()
{
    // Fillers of an earlier search are in the table too and count as taken, so a repeated search
    // adds none twice.
    QSet<int> taken;
    int highest = 0;
    for (int i = 0; i < sim.deviceCount(); ++i) {
        const int address = sim.device(i).pollingAddress;
        taken.insert(address);
        highest = qMax(highest, address);
    }
    // A line of one device stops at it; the program offers that search too.
    const bool single = sim.deviceCount() - m_fillers == 1;
    const int limit = searchLimitFor(highest);
    // Devices at 0 and 1 give limit 1, so 2 to 15 are filled with 14 busy addresses. A single
    // device at 5 gets fillers at 0 to 4 only.
    for (int address = 0; address <= (single ? highest : lastAddressOf(limit)); ++address) {
        if (!taken.contains(address)) {
            sim.addDevice(SimulatedDevice::busy(address));
            ++m_fillers;
        }
    }
    Settings *settings = Settings::instance();
    settings->prSearchLimit.setValue(qint16(limit));
    settings->prSearchMode.setValue(single ? 0 : 1);

    bool found = false;
    const bool ended = m_port->run([&](HartHandler &handler) {
        found = handler.search();
        // Set within the search job, so no later job runs with the devices' longer waits.
        for (HartDevice *device : handler.devices())
            device->interCommandDelay = testInterCommandDelayMs;
    });
    clear();
    return ended && found && !devices().isEmpty();
}

QList<HartDevice *> ModelLine::devices() const
{
    QList<HartDevice *> list;
    m_port->visit([&list](HartHandler *handler) {
        // The list is copied under the handler's lock, but its pointers lead to the handler's own
        // devices: they are good only as long as the handler keeps those devices.
        handler->lock();
        list = handler->devices();
        handler->unlock();
    });
    return list;
}

HartDevice *ModelLine::target(HartDevice *device) const
{
    if (device)
        return device;
    HartDevice *first = devices().value(0);
    if (!first)
        qFatal("ModelLine: no device found on the line; search() first");
    return first;
}

std::mutex &ModelLine::valueMutex(HartDevice *device) const
{
    return target(device)->valueMutex;
}

// Takes the first action with the name. When there is none, the warning lists the names the device
// has, and `interrupted` is left untouched.
bool ModelLine::run(const QString &procedure, bool *interrupted, HartDevice *device)
{
    device = target(device);
    QStringList names;
    for (HartAction *action : qAsConst(device->actions)) {
        if (action->name == procedure)
            return run(action, interrupted, device);
        names << action->name;
    }
    qWarning().noquote() << "ModelLine: the device has no procedure" << procedure
                         << "; it has:" << names.join(QStringLiteral(", "));
    return false;
}

bool ModelLine::run(HartAction *action, bool *interrupted, HartDevice *device)
{
    device = target(device);
    bool ok = false;
    bool stopped = false;
    const bool ended = m_port->run([&](HartHandler &handler) {
        ok = handler.runAction(device, action);
        // Read inside the job, before clearInterrupt() below makes the port ready for the next
        // one.
        stopped = handler.isInterrupted();
    });
    // A hang ends the whole test program, so a false result means that the procedure itself
    // failed.
    if (!ended)
        qFatal("ModelLine: the procedure «%s» hung", qPrintable(action->name));
    if (interrupted)
        *interrupted = stopped;
    m_port->clearInterrupt();
    return ok;
}

// The task's items are those of the menu, if there is one, followed by the single parameters.
// Writing changed values passes neither. A result other than Done counts as failure.
bool ModelLine::runTask(int kind, HartDevice *device, HartMenu *menu, const QList<HParameter *> &parameters)
{
    HartTask task(kind);
    task.device = device;
    task.menu = menu;
    if (menu) {
        task.menuItems = menu->items;
        task.menuInitItems = menu->initItems;
    }
    for (HParameter *parameter : parameters)
        task.menuItems.append(HartMenuItem(parameter));
    const bool ended = m_port->run([&](HartHandler &handler) { handler.runTask(device, &task); });
    if (!ended)
        qFatal("ModelLine: the task «%s» hung", qPrintable(task.kindName()));
    m_port->clearInterrupt();
    return task.result == HartTask::Done;
}

bool ModelLine::readAll(HartDevice *device)
{
    device = target(device);
    bool ok = false;
    if (!m_port->run([&](HartHandler &handler) { ok = handler.readAll(device); }))
        qFatal("ModelLine: the full read hung");
    return ok;
}

bool ModelLine::readMenu(const QString &name, HartDevice *device)
{
    device = target(device);
    HartMenu *menu = findMenu(device->menus, name);
    if (!menu) {
        qWarning().noquote() << "ModelLine: the device has no menu" << name;
        return false;
    }
    return readMenu(menu, device);
}

bool ModelLine::readMenu(HartMenu *menu, HartDevice *device)
{
    return runTask(HartTask::ReadMenu, target(device), menu);
}

// The inner block releases the value lock before the rules run: a std::mutex cannot be locked
// twice by one thread, so rules that read values under the lock would block. When the type has no
// editor, the rules do not run.
bool ModelLine::edit(HParameter *parameter, const QVariant &value, HartDevice *device)
{
    device = target(device);
    {
        // As the device page's editor: the value under the device's value lock, then its rules.
        std::lock_guard<std::mutex> values(device->valueMutex);
        if (!setAsEditor(parameter, value))
            return false;
    }
    device->runUserChangeRules(parameter, true);
    return true;
}

bool ModelLine::writeChanged(HartDevice *device)
{
    return runTask(HartTask::WriteChanged, target(device), nullptr);
}

bool ModelLine::write(HParameter *parameter, const QVariant &value, HartDevice *device)
{
    return edit(parameter, value, device) && writeChanged(device);
}

QVariant ModelLine::readBack(HParameter *parameter, HartDevice *device)
{
    device = target(device);
    // An empty menu without a name, so the task reads for this one parameter only. It may live on
    // the stack, since runTask() returns after the job.
    HartMenu menu(QString(), 0);
    if (!runTask(HartTask::ReadMenu, device, &menu, {parameter}))
        return QVariant();
    return value(parameter, device);
}

QVariant ModelLine::value(const HParameter *parameter, HartDevice *device) const
{
    // The lock is that of the given device, or of the first one found. For a parameter of another
    // device pass that device, or its value is read unguarded.
    std::lock_guard<std::mutex> values(valueMutex(device));
    return valueOf(parameter);
}

// Enumerations widen to int and floats to double, so a float set to 0.1 comes back as about
// 0.1000000015 and does not equal the double 0.1. Types without a case give their text, whatever
// `device` says.
QVariant ModelLine::valueOf(const HParameter *parameter, bool device)
{
    switch (parameter->type()) {
    case HParameter::TypeString:
    case HParameter::TypeStringEnum: {
        const auto *text = static_cast<const ParameterString *>(parameter);
        return device ? text->deviceValue() : text->value();
    }
    case HParameter::TypeInt: {
        const auto *number = static_cast<const ParameterInt *>(parameter);
        return device ? number->deviceValue() : number->value();
    }
    case HParameter::TypeEnum: {
        const auto *choice = static_cast<const ParameterEnum *>(parameter);
        return int(device ? choice->deviceValue() : choice->value());
    }
    case HParameter::TypeFloat: {
        const auto *number = static_cast<const ParameterFloat *>(parameter);
        return double(device ? number->deviceValue() : number->value);
    }
    case HParameter::TypeDouble: {
        const auto *number = static_cast<const ParameterDouble *>(parameter);
        return device ? number->deviceValue() : number->value();
    }
    case HParameter::TypeDate: {
        const auto *date = static_cast<const ParameterDate *>(parameter);
        return device ? date->deviceValue() : date->value();
    }
    case HParameter::TypeTime: {
        const auto *time = static_cast<const ParameterTime *>(parameter);
        return device ? time->deviceValue() : time->value();
    }
    case HParameter::TypeDateTime: {
        const auto *moment = static_cast<const ParameterDateTime *>(parameter);
        return device ? moment->deviceValue() : moment->value();
    }
    default:
        return parameter->toString();
    }
}

// Unlike run() and runTask(), a job that did not end in time is counted and reported to the
// caller, and the test program goes on.
bool ModelLine::onPort(const std::function<void(HartHandler &)> &job)
{
    if (m_port->run(job))
        return true;
    ++m_lateJobs;
    return false;
}

QString ModelLine::leaveEveryWay(const QString &procedure)
{
    const QStringList ways{"Cancel", "title bar", "stop button"};
    for (int way = 0; way < ways.size(); ++way) {
        // Requests and script start afresh for each way, so the checks below see this run alone.
        clear();
        ScriptedActionWindow &script = newUser();
        script.add(way == 0   ? ScriptedActionWindow::press(HartActionInput::KeyCancel)
                   : way == 1 ? ScriptedActionWindow::closeByTitleBar()
                              : script.stopButton());
        bool interrupted = false;
        if (run(procedure, &interrupted))
            return ways[way] + ": the procedure succeeded";
        if (!interrupted)
            return ways[way] + ": the port's action was not interrupted";
        // Reads the window opens on (the state a protection dialog shows) change nothing.
        bool changing = false;
        for (int number : commands()) {
            // A command that the device has not registered counts as a change, since nothing shows
            // that it only reads.
            const HartCommand *command = devices().value(0) ? devices().value(0)->findCommand(quint16(number)) : nullptr;
            changing = changing || !command || command->kind != HartCommand::Read;
        }
        // Exactly one window may open: none means that the procedure never asked, two that it went
        // on after the user left.
        if (changing || script.opens() != 1)
            return ways[way] + QStringLiteral(": %1 windows, commands sent").arg(script.opens());
    }
    return QString();
}

// Works in two steps: a task reads the selected device, then a port job writes to the others. The
// action target names the selected device by its key and is set on the handler before either step.
bool ModelLine::writeIntoLikeDevices(HartDevice *selected)
{
    HartTaskHandler tasks;
    tasks.setPortWalker([this](const HartTaskHandler::PortVisitor &visit) { m_port->visit(visit); });
    const HartActionTargetPtr target = HartActionTargetPtr::create(HartDeviceKey::of(*selected));
    m_port->visit([&](HartHandler *h) { h->setActionTarget(target); });
    if (!tasks.startTask(HartTask::ReadForWrite, selected, nullptr))
        return false;
    bool ok = false;
    // onPort() stands before `ok` in the condition, because the job it runs is what sets `ok`.
    return onPort([&](HartHandler &handler) {
               for (HartDevice *device : handler.devices())
                   device->setMeasureEnabled(true);
               ok = handler.writeSelected();
           }) &&
           ok;
}

bool ModelLine::writeSerialNumbers(const QList<int> &numbers)
{
    // Owns the items while `items` holds plain pointers to them. Each item is on the heap, so the
    // pointers stay good as the vector grows, and it must outlive the port job below.
    std::vector<std::unique_ptr<HartDeviceSpecItem>> owned;
    QList<HartDeviceSpecItem *> items;
    const QList<HartDevice *> found = devices();
    // Stops at the shorter list: three numbers on a line of two devices write two, and the third
    // is dropped without a warning.
    for (int i = 0; i < numbers.size() && i < found.size(); ++i) {
        owned.push_back(std::make_unique<HartDeviceSpecItem>(HartDeviceKey::of(*found[i]), QString()));
        owned.back()->value->setRange(0, 0xFFFFFF);
        owned.back()->value->setValue(numbers[i]);
        items << owned.back().get();
    }
    bool ok = false;
    return onPort([&](HartHandler &handler) { ok = HartPortActions::writeSerialNumbers(handler, &items); }) && ok;
}

ScriptedActionWindow &ModelLine::newUser()
{
    // The old window goes before the new one is made; the assignment alone would build the new one
    // first and have both on the port for a moment. References from an earlier user() or newUser()
    // are dead after this.
    m_user.reset();
    m_user = std::make_unique<ScriptedActionWindow>(*m_port);
    return *m_user;
}

QList<ModelLine::Sent> ModelLine::sent() const
{
    QList<Sent> list;
    for (const SimRequest &request : sim.requests())
        list.append({request.command, request.data});
    return list;
}

// Repeats stay in the list, in the order heard. With recording turned off in the simulator the
// list is empty.
QList<int> ModelLine::commands() const
{
    QList<int> list;
    for (const SimRequest &request : sim.requests())
        list << request.command;
    return list;
}

// With 43 registered as a write and 3 as a read, the requests 43, 3, 43 give just 43. Numbers the
// device has not registered are left out, where leaveEveryWay() counts them as changes.
QList<int> ModelLine::writesSent(HartDevice *device)
{
    device = target(device);
    QList<int> writes;
    for (int number : commands()) {
        for (const HartCommand *command : qAsConst(device->commands)) {
            if (command->number == number && command->kind != HartCommand::Read && !writes.contains(number))
                writes << number;
        }
    }
    return writes;
}

QList<int> ModelLine::progress() const
{
    std::lock_guard<std::mutex> lock(m_progressMutex);
    return m_progress;
}

// The three stores are cleared one after another, each under its own lock. Call it between jobs: a
// job still running could leave its marks in one store and not in another.
void ModelLine::clear()
{
    sim.clearRequests();
    log.clear();
    std::lock_guard<std::mutex> lock(m_progressMutex);
    m_progress.clear();
}
