#pragma once

// The fixture of the device model tests: a simulated HART line with the program's port engine on
// it, a search, a scripted user at the procedure windows, the log and the progress marks. A model
// test reads like this:
//
//   void TestOstraA1::initTestCase() { ModelLine::setUpProgram(); }
//
//   void TestOstraA1::zeroSet()
//   {
//       ModelLine line;
//       line.addModel(0xEB1C);                      // the simulated model at polling address 0
//       QVERIFY(line.search());
//       auto *device = line.device<DeviceOstraA1>();
//       QVERIFY(device);
//
//       line.user().add(ScriptedActionWindow::press(HartActionInput::KeySet));
//       QVERIFY(line.run(QStringLiteral("Установка нуля")));
//       QCOMPARE(line.commands(), QList<int>{43});
//       QCOMPARE(line.progress().last(), 100);
//       QCOMPARE(line.sim.device(0).memory.value(SimOstraA1::zeroSets).toInt(), 1);  // model state
//
//       QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));
//       QVERIFY(line.write(device->infoCommon.info_tag, QStringLiteral("PT-101")));
//       QCOMPARE(line.readBack(device->infoCommon.info_tag), QVariant("PT-101"));
//       QCOMPARE(line.log.count(QStringLiteral("...")), 1);
//   }
//
// Leaving a window: ScriptedActionWindow::press(HartActionInput::KeyCancel), ::closeByTitleBar(),
// line.user().stopButton(). A device that lacks commands: `SimulatedDevice::lackingCommands`; a
// fault on the line: line.sim.setFailure(...); one command answered otherwise in one test:
// line.sim.setDeviceHandler(index, command, handler). The devices' waits are shortened by search().
//
// Adding a simulated model: a set-up function in a file of its own in tests/support (identity
// fields, `variables` for command 9, `handlers` for the model's own commands, `memory` for its
// state) and one line in the table of simmodels.cpp; addModel and `hartsim --model` then serve it.

#include "hartsimulator.h"
#include "logrecorder.h"
#include "portrunner.h"
#include "scriptedactionwindow.h"

#include <QList>
#include <QVariant>
#include <functional>
#include <memory>
#include <mutex>

class HartAction;
class HartDevice;
class HartMenu;
class HParameter;

class ModelLine
{
public:
    // One request as the device heard it.
    struct Sent
    {
        int command;
        QByteArray data;
    };

    // Once per test program, in initTestCase: shared texts, settings, response-code texts, the
    // program's registry of device models, and procedure waits at procedureTimePercent.
    static void setUpProgram();
    // The share of the program's procedure waits (readings, restarts, factory-save steps) that model
    // tests wait. A test that counts timed readings against exchanges sets 100 for its own span.
    static constexpr int procedureTimePercent = 1;

    explicit ModelLine(const PortRunner::Options &options = PortRunner::Options());
    ~ModelLine();
    ModelLine(const ModelLine &) = delete;
    ModelLine &operator=(const ModelLine &) = delete;

    // Devices on the line before the search; the index is the simulator's.
    int add(const SimulatedDevice &device);
    // The simulated model of that maker's device type (SimModels), at the address.
    int addModel(quint16 deviceType, int pollingAddress = 0, quint32 deviceId = 0);

    // Searches the line as the program does, and shortens the waits of the devices found. The
    // free addresses that the search visits answer busy (added to the simulator's table behind
    // the devices), so it spends one short exchange on each; a line of one device is searched up
    // to that device only. Clears the requests, the progress marks and the log after.
    bool search();
    // Two like devices on the line (addresses 0 and 1), both found by a search as the common
    // device class, and read whole when asked.
    bool searchPair(const SimulatedDevice &first, const SimulatedDevice &second, bool readBoth);
    QList<HartDevice *> devices() const;
    // The i-th device found, as the model class (null when it is another class).
    template <typename T = HartDevice> T *device(int i = 0) const
    {
        return dynamic_cast<T *>(devices().value(i));
    }

    // Runs the named procedure of the device as a device task does, and leaves the port ready for
    // the next: the procedure's own result; `interrupted` tells whether the port's action ended
    // interrupted (Cancel, title bar, stop button).
    bool run(const QString &procedure, bool *interrupted = nullptr, HartDevice *device = nullptr);
    bool run(HartAction *action, bool *interrupted = nullptr, HartDevice *device = nullptr);
    // "Считать все данные" on the device: every read command it registered.
    bool readAll(HartDevice *device = nullptr);
    // The device page's "Считать" of a menu (by name, submenus too): true when the task succeeded.
    bool readMenu(const QString &menu, HartDevice *device = nullptr);
    bool readMenu(HartMenu *menu, HartDevice *device = nullptr);
    // The user types a value into the parameter's row (the device's user-change rules follow);
    // `write` then writes the changed parameters as the page's "Записать" does.
    bool edit(HParameter *parameter, const QVariant &value, HartDevice *device = nullptr);
    bool writeChanged(HartDevice *device = nullptr);
    bool write(HParameter *parameter, const QVariant &value, HartDevice *device = nullptr);
    // Reads the parameter from the device again (every read command that carries it) and returns
    // its value; invalid when the read failed.
    QVariant readBack(HParameter *parameter, HartDevice *device = nullptr);
    // The parameter's value now, read under the device's value lock: a QString, int, double,
    // QDate, QTime or QDateTime by the parameter's type (enumerations give their code).
    QVariant value(const HParameter *parameter, HartDevice *device = nullptr) const;
    // The same without the lock (the caller holds it); with `device`, the value the device holds
    // (the typed classes' deviceValue()) rather than what the row shows.
    static QVariant valueOf(const HParameter *parameter, bool device = false);
    // Sets the value as an editor of its type does, without the lock and the rules.
    static bool setAsEditor(HParameter *parameter, const QVariant &value);
    // Anything else read under the device's value lock.
    template <typename T> T read(const std::function<T()> &reader, HartDevice *device = nullptr) const
    {
        std::lock_guard<std::mutex> values(valueMutex(device));
        return reader();
    }
    // Work of the test's own on the port's thread, as a procedure would do it.
    // false when the job ran so long that it was stopped (see PortRunner::run); lateJobs() counts those.
    bool onPort(const std::function<void(HartHandler &)> &job);
    int lateJobs() const { return m_lateJobs; }
    // Leaves the procedure's first window by Cancel, by the title bar and by the stop button, one
    // run each: empty when every run ended interrupted with nothing sent, else what went wrong.
    QString leaveEveryWay(const QString &procedure);
    // "Запись выбранных настроек": the selected device is read for writing and its settings go
    // into every like device of the line. True when the port action succeeded.
    bool writeIntoLikeDevices(HartDevice *selected);
    // The group write of serial numbers ("Запись заводских номеров..."): the i-th device found gets
    // the i-th number. True when the port action succeeded.
    bool writeSerialNumbers(const QList<int> &numbers);

    // The user at the procedure windows; `newUser` starts over with a fresh script.
    ScriptedActionWindow &user() { return *m_user; }
    ScriptedActionWindow &newUser();
    // The port's worker, for what the steps above do not cover (its stop button: interrupt()).
    PortRunner &port() { return *m_port; }

    // What went out since the search (or the last clear).
    QList<Sent> sent() const;
    QList<int> commands() const;
    // The write and action commands of the device that went out, each once, in order.
    QList<int> writesSent(HartDevice *device = nullptr);
    // The progress marks the port reported.
    QList<int> progress() const;
    // Forgets the requests, the progress marks and the log entries.
    void clear();

    HartSimulator sim;
    LogRecorder log;

private:
    HartDevice *target(HartDevice *device) const;
    std::mutex &valueMutex(HartDevice *device) const;
    bool runTask(int kind, HartDevice *device, HartMenu *menu, const QList<HParameter *> &parameters = {});

    std::unique_ptr<PortRunner> m_port;
    int m_lateJobs = 0;
    std::unique_ptr<ScriptedActionWindow> m_user;
    int m_fillers = 0; // busy addresses in the simulator's table
    mutable std::mutex m_progressMutex;
    QList<int> m_progress;
};
