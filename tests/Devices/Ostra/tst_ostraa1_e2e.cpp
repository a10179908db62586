// ОСТРА-А1 end to end: found by a search on a simulated line, read, written, and every procedure
// run to its end and left by Cancel, each time with the simulated transmitter as it should be.
#include "Ostra/deviceostraa1.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "harthandler.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "modelline.h"
#include "simframe.h"
#include "simostraa1.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;

QByteArray state(const ModelLine &line, const QString &name)
{
    return line.sim.device(0).memory.value(name);
}

void setState(ModelLine &line, const QString &name, const QByteArray &value)
{
    line.sim.updateDevice(0, [&](SimulatedDevice &d) { d.memory.insert(name, value); });
}

// The transmitter's own handler of a command, replaced.
void setHandler(ModelLine &line, int command, const SimHandler &handler)
{
    line.sim.updateDevice(0, [&](SimulatedDevice &d) { d.handlers.insert(command, handler); });
}

QList<int> unionOf(const QList<int> &a, const QList<int> &b)
{
    QList<int> both;
    for (int n : a) {
        if (b.contains(n))
            both << n;
    }
    return both;
}

} // namespace

class TestOstraA1EndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void readAll();
    void writeAndReadBack();
    void pressureUnitConvertsRange();
    void zeroSet();
    void factoryConfiguration();
    void serialNumber();
    void restoreStoppedFindsDeviceAgain();
    void serialNumberReplyLost();
    void batchSerialNumbers();
    void serviceParameters();
    void calibration();
    void calibrationRefusedWithoutReads();
    void calibrationCheckFails();
    void pressureTrim();
    void cancelSendsNothingMore_data();
    void cancelSendsNothingMore();
};

void TestOstraA1EndToEnd::readAll()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType);
    setState(line, SimOstraA1::status, QByteArray::fromHex("0801"));
    // The transmitter keeps its reed-switch lock in the PAR block (table byte 52).
    QByteArray par = state(line, SimOstraA1::par);
    par[51] = char(1);
    par[52] = char(SimOstraA1::inverseSum(par, 0, 52));
    setState(line, SimOstraA1::par, par);
    setState(line, SimOstraA1::version, QByteArray::fromHex("0275"));
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA1>();
    QVERIFY(device);

    QVERIFY(line.readAll());
    QCOMPARE(line.value(device->info_soft_version_ext_text), QVariant("2.117"));
    QCOMPARE(line.value(device->conf_sealed_contact), QVariant(1));
    QCOMPARE(line.value(device->status_mod_memory_settings_corrupt), QVariant(1));
    QCOMPARE(line.value(device->status_mod_press_under_adc_limit), QVariant(1));
    QCOMPARE(line.value(device->status_mod_current_fixed), QVariant(0));
    QCOMPARE(line.value(device->pressure().prUnits), QVariant(12));
    QCOMPARE(line.value(device->infoCommon.info_pv_range_val_hi), QVariant(100.0));
    QCOMPARE(line.value(device->infoCommon.info_pv_limit_utl), QVariant(250.0));

    // Only the transmitter's own commands and the common ones it keeps go out; its memory blocks
    // are read by procedures only.
    const QList<int> absent{6, 7, 8, 12, 13, 16, 17, 18, 19, 20, 22, 49, 59, 125, 126};
    QCOMPARE(unionOf(line.commands(), absent), QList<int>());
    for (int number : {0, 3, 14, 15, 192, 194, 195})
        QVERIFY2(line.commands().contains(number), qPrintable(QString::number(number)));

    // Older firmware without command 195: the version is hidden, the read still succeeds.
    line.sim.updateDevice(0, [](SimulatedDevice &d) { d.lackingCommands.insert(195); });
    QVERIFY(line.readAll());
    QVERIFY(line.read<bool>([&] { return device->info_soft_version_ext_text->isHidden(); }));
}

void TestOstraA1EndToEnd::writeAndReadBack()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA1>();
    QVERIFY(line.readAll());

    QVERIFY(line.write(device->conf_sealed_contact, 1));
    QCOMPARE(state(line, SimOstraA1::reed), QByteArray::fromHex("01"));
    QCOMPARE(int(state(line, SimOstraA1::par)[51]), 1);
    QCOMPARE(line.readBack(device->conf_sealed_contact), QVariant(1));

    QVERIFY(line.write(device->infoCommon.info_pv_damping, 2.5));
    QCOMPARE(line.sim.device(0).damping, 2.5f);
    QCOMPARE(line.readBack(device->infoCommon.info_pv_damping), QVariant(2.5));

    QVERIFY(line.write(device->infoCommon.info_pv_range_val_hi, 60.0));
    QCOMPARE(line.sim.device(0).upperRange, 60.0f);
    QCOMPARE(line.readBack(device->infoCommon.info_pv_range_val_hi), QVariant(60.0));
}

// The user picks МПа for a range of 0..100 кПа: the range becomes 0..0.1 МПа and both go to the
// transmitter with the next write.
void TestOstraA1EndToEnd::pressureUnitConvertsRange()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA1>();
    QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));

    QVERIFY(line.edit(device->pressure().prUnits, 237));
    QCOMPARE(line.value(device->infoCommon.info_pv_range_val_hi), QVariant(double(0.1f)));
    QCOMPARE(line.value(device->infoCommon.info_pv_range_units), QVariant(237));
    QVERIFY(line.writeChanged());
    QVERIFY(line.commands().contains(44));
    const SimulatedDevice sim = line.sim.device(0);
    QCOMPARE(int(sim.units[0]), 237);
    QCOMPARE(sim.upperRange, 0.1f);
    QCOMPARE(sim.lowerRange, 0.0f);
    // The sensor's minimum span is one of the pressures the unit converts: 1 kPa is 0.001 MPa.
    QCOMPARE(sim.minimumSpan, 0.001f);
    QCOMPARE(line.value(device->infoCommon.info_pv_min_spawn).toFloat(), 0.001f);
}

void TestOstraA1EndToEnd::zeroSet()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType);
    QVERIFY(line.search());
    line.user().add(User::press(HartActionInput::KeySet));
    QVERIFY(line.run(QStringLiteral("Установка нуля")));
    QCOMPARE(line.commands(), QList<int>{43});
    QCOMPARE(line.progress().last(), 100);
    QCOMPARE(state(line, SimOstraA1::zeroSets), QByteArray("1"));
}

void TestOstraA1EndToEnd::factoryConfiguration()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType);
    QVERIFY(line.search());
    const QByteArray par = state(line, SimOstraA1::par);

    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
    QCOMPARE(line.commands(), (QList<int>{123, 0}));
    QCOMPARE(line.sent().first().data, QByteArray(1, char(SimOstraA1::guardByte)));
    QCOMPARE(state(line, SimOstraA1::factoryCopy).left(64), par);

    // The blocks are spoiled; the restore brings the saved copy back.
    QByteArray spoiled = par;
    spoiled[0] = char(0x77);
    setState(line, SimOstraA1::par, spoiled);
    line.clear();
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    // The copy's serial number is the device id again: the device is found anew by its polling address.
    QCOMPARE(line.commands(), (QList<int>{136, 0}));
    QCOMPARE(state(line, SimOstraA1::par), par);
}

// The new number goes into the PAR block; the transmitter's long address follows it, so the
// program finds it again through its polling address and talks to it afterwards.
void TestOstraA1EndToEnd::serialNumber()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA1>();

    line.user().add(User::edit([device] { device->blocks.calib_par_bSerialNum->setValue(0xABCDEF); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(line.commands(), (QList<int>{125, 126, 0}));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0xABCDEF));
    const QList<SimRequest> requests = line.sim.requests();
    QVERIFY(!requests.last().longFrame);

    // Long frames again, to the new address.
    line.clear();
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    QVERIFY(line.sim.requests().last().longFrame);
    QCOMPARE(line.value(device->infoCommon.info_serial_number), QVariant(0xABCDEF));
}

// A stop while the transmitter restores its factory copy: the copy's serial number, and with it
// the long address, may be back already; the program finds the transmitter again all the same.
void TestOstraA1EndToEnd::restoreStoppedFindsDeviceAgain()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA1>();
    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
    line.newUser().add(User::edit([device] { device->blocks.calib_par_bSerialNum->setValue(0xABCDEF); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0xABCDEF));

    PortRunner *port = &line.port();
    line.sim.setRequestHook([port](const SimRequest &request) {
        if (request.command == 136)
            port->interrupt();
    });
    line.newUser().add(User::press(HartActionInput::KeyRestore));
    bool interrupted = false;
    QVERIFY(!line.run(QStringLiteral("Восстановить заводскую конфигурацию"), &interrupted));
    line.sim.setRequestHook({});
    QVERIFY(interrupted);
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x000101));

    line.clear();
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    QCOMPARE(line.value(device->infoCommon.info_serial_number), QVariant(0x000101));
}

// The transmitter took the new number but its reply was lost: it answers under the new long
// address only, so the program finds it again by its polling address all the same.
void TestOstraA1EndToEnd::serialNumberReplyLost()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA1>();
    const SimHandler write = line.sim.device(0).handlers.value(126);
    setHandler(line, 126, [write](SimulatedDevice &d, const QByteArray &data) {
        SimReply reply = write(d, data);
        reply.silent = true;
        return reply;
    });
    line.user().add(User::edit([device] { device->blocks.calib_par_bSerialNum->setValue(0xABCDEF); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(!line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0xABCDEF));
    setHandler(line, 126, write);

    line.clear();
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    QCOMPARE(line.value(device->infoCommon.info_serial_number), QVariant(0xABCDEF));
}

// The group write gives every transmitter its own number, not the one its block held.
void TestOstraA1EndToEnd::batchSerialNumbers()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType, 0, 0x000101);
    line.addModel(SimOstraA1::deviceType, 1, 0x000102);
    QVERIFY(line.search());
    QCOMPARE(line.devices().size(), 2);

    QVERIFY(line.writeSerialNumbers({5000, 5001}));
    QCOMPARE(line.sim.device(0).deviceId, quint32(5000));
    QCOMPARE(line.sim.device(1).deviceId, quint32(5001));
    QCOMPARE(line.user().opens(), 0);
}

void TestOstraA1EndToEnd::serviceParameters()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA1>();

    line.user().add(User::edit([device] {
        device->blocks.calib_par_fPmax->setValue(160.0f);
        device->blocks.calib_par_bUnit->setValue(2);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись сервисных параметров")));
    QCOMPARE(line.commands(), (QList<int>{125, 126, 0, 125}));
    const QByteArray par = state(line, SimOstraA1::par);
    QCOMPARE(SimOstraA1::blockFloat(par, 13), 160.0f);
    QCOMPARE(int(par[50]), 2);
    // Everything else of the block went back as it was read: the serial number is unchanged.
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x000101));
    QCOMPARE(SimOstraA1::blockFloat(par, 1), 1.0f);
    QCOMPARE(line.user().titles(), QStringList{"Запись сервисных параметров"});
}

void TestOstraA1EndToEnd::calibration()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA1>();

    float shownB2 = 0.0f;
    line.user().add(User::edit([device, &shownB2] {
        shownB2 = device->blocks.abc[2][1]->value;
        device->blocks.abc[2][1]->setValue(-1.5f); // B2, across the two parts
        device->blocks.calib_b1_fM1->setValue(0.75f);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись калибровочных коэффициентов")));
    QCOMPARE(line.commands(), (QList<int>{125, 125, 126, 126, 125, 125, 42}));
    QCOMPARE(line.sim.device(0).resets, 1);
    const QByteArray part1 = state(line, SimOstraA1::calib1);
    const QByteArray part2 = state(line, SimOstraA1::calib2);
    QCOMPARE(SimOstraA1::blockFloat(part1, 5), 0.75f);
    // -1.5 is 00 00 C0 BF least significant first.
    QCOMPARE(part1.mid(62, 2), QByteArray::fromHex("0000"));
    QCOMPARE(part2.left(2), QByteArray::fromHex("C0BF"));
    QCOMPARE(line.value(device->blocks.abc[2][1]), QVariant(-1.5));
    // The window showed the transmitter's B2, joined from the two parts it had just read.
    QCOMPARE(shownB2, 2.0f);
    QCOMPARE(SimOstraA1::blockFloat(part1, 59), 0.5f);
}

// Without both parts just read, the window does not open: nothing would be written but stale or
// initial values.
void TestOstraA1EndToEnd::calibrationRefusedWithoutReads()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType);
    QVERIFY(line.search());
    // CALIB part 2 cannot be read.
    setHandler(line, 125, [](SimulatedDevice &d, const QByteArray &data) {
        if (!data.isEmpty() && data[0] == 2)
            return SimReply::fail(SimOstraA1::deviceError);
        return SimOstraA1::handlers().value(125)(d, data);
    });
    QVERIFY(!line.run(QStringLiteral("Запись калибровочных коэффициентов")));
    QCOMPARE(line.commands(), (QList<int>{125, 125}));
    QCOMPARE(line.user().opens(), 0);
    QCOMPARE(line.log.count(QStringLiteral("Ошибка чтения  калибровочных коэффициентов!")), 1);
}

// Both parts were written but the transmitter does not answer the check: failure, no restart.
void TestOstraA1EndToEnd::calibrationCheckFails()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType);
    QVERIFY(line.search());
    setHandler(line, 125, [](SimulatedDevice &d, const QByteArray &data) {
        // Silent once a write went through.
        if (d.configChangeCounter > 0)
            return SimReply{0, {}, true};
        return SimOstraA1::handlers().value(125)(d, data);
    });
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(!line.run(QStringLiteral("Запись калибровочных коэффициентов")));
    QVERIFY(!line.commands().contains(42));
    QCOMPARE(line.sim.device(0).resets, 0);
    QCOMPARE(line.log.count(QStringLiteral("Ошибка записи калибровочных коэффициентов!")), 1);
}

void TestOstraA1EndToEnd::pressureTrim()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA1>();
    const quint8 lowerPoint = 99;
    line.user().add(User::press(lowerPoint));
    line.user().add(User::edit([device] { device->pressureTrim.prTrimPointValue->setValue(0.5f); }));
    line.user().add(User::press(HartActionInput::KeyTrim));
    line.user().add(User::press(HartActionInput::KeyClose));
    QVERIFY(line.run(QStringLiteral("Подстройка переменной «Давление»")));
    QCOMPARE(line.commands(), (QList<int>{81, 82}));
    // Device variable 0 is trimmed.
    QCOMPARE(line.sent().last().data.left(2), QByteArray::fromHex("0001"));
    QCOMPARE(line.sim.device(0).trimLowerPoint, 0.5f);
}

void TestOstraA1EndToEnd::cancelSendsNothingMore_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QList<int>>("sent");
    QTest::newRow("zero") << "Установка нуля" << QList<int>();
    QTest::newRow("restore") << "Восстановить заводскую конфигурацию" << QList<int>();
    QTest::newRow("serial number") << "Запись серийного номера" << QList<int>{125};
    QTest::newRow("save") << "Сохранить заводскую конфигурацию" << QList<int>();
    QTest::newRow("service") << "Запись сервисных параметров" << QList<int>{125};
    QTest::newRow("calibration") << "Запись калибровочных коэффициентов" << QList<int>{125, 125};
}

void TestOstraA1EndToEnd::cancelSendsNothingMore()
{
    QFETCH(QString, procedure);
    QFETCH(QList<int>, sent);

    ModelLine line;
    line.addModel(SimOstraA1::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    const SimulatedDevice before = line.sim.device(0);
    for (const User::Step &leave : {User::press(HartActionInput::KeyCancel), User::closeByTitleBar()}) {
        line.clear();
        line.newUser().add(leave);
        QVERIFY(!line.run(procedure));
        QCOMPARE(line.commands(), sent);
        QCOMPARE(line.user().opens(), 1);
    }
    const SimulatedDevice after = line.sim.device(0);
    QCOMPARE(after.memory, before.memory);
    QCOMPARE(after.deviceId, before.deviceId);
}

QTEST_MAIN(TestOstraA1EndToEnd)
#include "tst_ostraa1_e2e.moc"
