// КАВТОН-ДАЛМ and КАВТОН-ТЕСК end to end: found by a search on a simulated line, read, written,
// and their procedures run to the end and left by every way out, each time with the simulated
// flowmeter as it should be.
#include "MoldR/devicedalm.h"
#include "MoldR/devicetesk.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "harthandler.h"
#include "parameterdate.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "modelline.h"
#include "simframe.h"
#include "simmoldr.h"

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

float stateFloat(const ModelLine &line, const QString &name, int offset)
{
    return SimFrame::toFloat(state(line, name), offset);
}

// The user types the password digits.
User::Step typePassword(DeviceMoldR *device, ParameterInt *DeviceMoldR::*password, int digits)
{
    return User::edit([=] { (device->*password)->setValue(digits); });
}

// The user changes a value the procedure watches: the window hands control back at once.
User::Step change(HParameter *parameter, const std::function<void()> &set)
{
    return [=](HartActionInput &record) {
        User::edit(set)(record);
        record.changedParameter = parameter;
        record.parameterChanged = true;
    };
}

int countOf(const QList<int> &list, int value)
{
    return int(std::count(list.begin(), list.end(), value));
}

} // namespace

class TestMoldREndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void readAll_data();
    void readAll();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void guardedProcedures_data();
    void guardedProcedures();
    void wrongPasswordFails();
    void changePasswordAndWriteProtect();
    void serialNumber();
    void serialNumberNeedsProductionDate();
    void testValueProgress_data();
    void testValueProgress();
    void outputTestStopsOnEveryWayOut_data();
    void outputTestStopsOnEveryWayOut();
    void outputCheckRestoresType();
    void outputCheckFailedTypeWrite();
    void outputConfiguration();
    void flowmeterProcedures();
    void cancelSendsNothing_data();
    void cancelSendsNothing();
};

void TestMoldREndToEnd::readAll_data()
{
    QTest::addColumn<quint16>("type");
    QTest::newRow("ДАЛМ") << SimMoldR::dalmType;
    QTest::newRow("ТЕСК") << SimMoldR::teskType;
}

void TestMoldREndToEnd::readAll()
{
    QFETCH(quint16, type);
    ModelLine line;
    line.addModel(type);
    line.sim.updateDevice(0, [](SimulatedDevice &d) {
        d.additionalStatus = QByteArray::fromHex("1102000000000100A0");
    });
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    QVERIFY(device);
    QVERIFY(line.readAll());

    QCOMPARE(line.value(device->conf_sensor_flowmeter_type), QVariant(512));
    QCOMPARE(line.value(device->conf_sensor_flange_type), QVariant(1));
    QCOMPARE(line.value(device->conf_sensor_pipe_in_diameter), QVariant(double(100.0f)));
    QCOMPARE(line.value(device->conf_sensor_device_date), QVariant(QDate(2023, 7, 1)));
    QCOMPARE(line.value(device->conf_sensor_display), QVariant(2));
    QCOMPARE(line.value(device->info_voltage), QVariant(double(24.1f)));
    QCOMPARE(line.value(device->info_out_saturation_hi), QVariant(double(20.5f)));
    QCOMPARE(line.value(device->alarmMaskHigh.members[0]), QVariant(1));
    QCOMPARE(line.value(device->alarmMaskHigh.members[2]), QVariant(1));
    QCOMPARE(line.value(device->alarmMaskLow.members[1]), QVariant(1));
    QCOMPARE(line.value(device->statistic_count_stx), QVariant(120));
    QCOMPARE(line.value(device->measure_tv_mode), QVariant(5));
    QCOMPARE(line.value(device->status_sensor_not_ready), QVariant(1));
    QCOMPARE(line.value(device->status_sensor_flow_cutoff), QVariant(1));
    QCOMPARE(line.value(device->status_addtn_jumper_lockout), QVariant(1));
    QCOMPARE(line.value(device->statusExpand.status_expand_maintenance), QVariant(1));
    QCOMPARE(line.value(device->status_deff_cond_rng), QVariant(1));
    const DeviceMoldRDigitalOutput &second = device->outputs[1];
    QCOMPARE(line.value(second.output_type), QVariant(1));
    QCOMPARE(line.value(second.pulse_width), QVariant(double(50.0f)));
    QCOMPARE(line.value(second.frequencyMask.members[1]), QVariant(1));
    QCOMPARE(line.value(device->outputs[0].relayMask.members[0]), QVariant(1));
    if (type == SimMoldR::dalmType) {
        QCOMPARE(line.value(device->conf_version_metrological), QVariant("V1.02 "));
        QCOMPARE(line.value(device->conf_clear_mode), QVariant(2));
        QCOMPARE(line.value(device->info_time_to_clean), QVariant(double(48.0f)));
        QVERIFY(!line.read<bool>([&] { return device->conf_reverse_mode->isHidden(); }));
    } else {
        QCOMPARE(line.value(device->conf_kfactor_probe), QVariant(double(3.5f)));
        QCOMPARE(line.value(device->conf_amplitude_cutoff), QVariant(double(15.0f)));
        QCOMPARE(line.value(device->conf_amplitude_value), QVariant(double(350.0f)));
        QVERIFY(!line.commands().contains(134));
    }
    for (int number : {48, 50, 95, 129, 130, 131, 132, 133})
        QVERIFY2(line.commands().contains(number), qPrintable(QString::number(number)));
    QCOMPARE(countOf(line.commands(), 130), 2);
}

void TestMoldREndToEnd::writeAndReadBack_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("command");

    const quint16 dalm = SimMoldR::dalmType;
    const quint16 tesk = SimMoldR::teskType;
    QTest::newRow("51 mapping") << dalm << "measure_sv_mode" << QVariant(3) << 51;
    QTest::newRow("135 alarm delay") << dalm << "info_out_alarm_delay" << QVariant(5.5) << 135;
    QTest::newRow("136 saturation") << dalm << "info_out_saturation_lo" << QVariant(3.75) << 136;
    QTest::newRow("137 alarm current") << tesk << "info_out_alarm_value_hi" << QVariant(22.0) << 137;
    QTest::newRow("138 mask") << dalm << "1status_mask.alarm_mask_sens_err" << QVariant(1) << 138;
    QTest::newRow("158 display") << dalm << "conf_sensor_display" << QVariant(1) << 158;
    QTest::newRow("159 cutoff") << tesk << "conf_sensor_cutoff_hysteresis" << QVariant(1.5) << 159;
    QTest::newRow("160 temperature") << dalm << "conf_temperature_value" << QVariant(45.0) << 160;
    QTest::newRow("139 lock") << dalm << "1digitalOut.output_lock_code" << QVariant(2) << 139;
    QTest::newRow("140 type") << dalm << "0digitalOut.output_type" << QVariant(2) << 140;
    QTest::newRow("141 default state") << dalm << "1digitalOut.default_state" << QVariant(1) << 141;
    QTest::newRow("142 alarm function") << dalm << "1digitalOut.alarm_func" << QVariant(2) << 142;
    QTest::newRow("143 set-point function") << dalm << "1digitalOut.setpoint_func" << QVariant(3) << 143;
    QTest::newRow("144 set point") << dalm << "1digitalOut.set_point_value" << QVariant(12.5) << 144;
    QTest::newRow("145 hysteresis") << tesk << "0digitalOut.hysteresis_value" << QVariant(2.5) << 145;
    QTest::newRow("146 delay on") << dalm << "1digitalOut.delay_on" << QVariant(1.5) << 146;
    QTest::newRow("147 delay off") << dalm << "1digitalOut.delay_off" << QVariant(2.0) << 147;
    QTest::newRow("148 relay mask") << dalm << "1fstatus_mask.alarm_mask_simulation" << QVariant(1) << 148;
    QTest::newRow("149 pulse value") << dalm << "1digitalOut.pulse_kfactor" << QVariant(0.25) << 149;
    QTest::newRow("150 pulse width") << dalm << "1digitalOut.pulse_width" << QVariant(100.0) << 150;
    QTest::newRow("151 frequency limit") << dalm << "1digitalOut.frq_llv" << QVariant(100.0) << 151;
    QTest::newRow("152 upper range") << dalm << "1digitalOut.urv" << QVariant(250.0) << 152;
    QTest::newRow("152 lower range") << tesk << "0digitalOut.lrv" << QVariant(-5.0) << 152;
    QTest::newRow("153 alarm frequency") << dalm << "1digitalOut.alarm_freq" << QVariant(11000.0) << 153;
    QTest::newRow("154 frequency mask") << dalm << "1rstatus_mask.alarm_mask_not_ready" << QVariant(1) << 154;
    QTest::newRow("167 cleaning mode") << dalm << "conf_clear_mode" << QVariant(1) << 167;
    QTest::newRow("168 cleaning time") << dalm << "conf_clear_duration" << QVariant(45.0) << 168;
    QTest::newRow("169 cleaning period") << dalm << "conf_clear_period" << QVariant(3.0) << 169;
    QTest::newRow("170 first cleaning") << dalm << "conf_clear_delay" << QVariant(4.0) << 170;
    QTest::newRow("172 fixed pressure") << tesk << "conf_pressure_value" << QVariant(200.0) << 172;
    QTest::newRow("176 amplitude cutoff") << tesk << "conf_amplitude_cutoff" << QVariant(20.0) << 176;
}

void TestMoldREndToEnd::writeAndReadBack()
{
    QFETCH(quint16, type);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, command);

    ModelLine line;
    line.addModel(type);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    QVERIFY(line.readAll());
    HParameter *parameter = nullptr;
    for (HartCommand *c : device->commands) {
        for (const HartCommandData *item : c->requestItems) {
            if (item->parameter && item->parameter->key == key.toLatin1())
                parameter = item->parameter;
        }
    }
    QVERIFY2(parameter, qPrintable(key));
    line.clear();
    QVERIFY(line.write(parameter, value));
    QVERIFY(line.commands().contains(command));
    QCOMPARE(line.readBack(parameter), value);
}

void TestMoldREndToEnd::guardedProcedures_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("lastProgress");

    QTest::newRow("totalizers") << "Сбросить все сумматоры" << int(HartActionInput::KeyReset) << QList<int>{165}
                                << SimMoldR::totalizerResets << 100;
    QTest::newRow("alarm flags") << "Сбросить флаги сигнализации" << int(HartActionInput::KeyReset)
                                 << QList<int>{166} << SimMoldR::alarmResets << 100;
    QTest::newRow("factory restore") << "Восстановить заводскую конфигурацию" << int(HartActionInput::KeyRestore)
                                     << QList<int>{164} << SimMoldR::restores << 100;
    QTest::newRow("operating time") << "Сбросить время наработки" << int(HartActionInput::KeySave)
                                    << QList<int>{122, 0} << SimMoldR::operatingResets << 100;
    QTest::newRow("factory save") << "Сохранить заводскую конфигурацию" << int(HartActionInput::KeySave)
                                  << QList<int>{123, 0} << SimMoldR::factorySaves << 100;
}

void TestMoldREndToEnd::guardedProcedures()
{
    QFETCH(QString, procedure);
    QFETCH(int, key);
    QFETCH(QList<int>, commands);
    QFETCH(QString, counter);
    QFETCH(int, lastProgress);

    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    line.user().add(typePassword(device, &DeviceMoldR::action_password, 1234));
    line.user().add(User::press(quint8(key)));
    QVERIFY(line.run(procedure));
    QCOMPARE(line.commands(), commands);
    QCOMPARE(state(line, counter), QByteArray("1"));
    QCOMPARE(line.progress().last(), lastProgress);
    // The typed digits go out as the same hexadecimal digits, and are forgotten after.
    QCOMPARE(line.sent().first().data.right(2), QByteArray::fromHex("1234"));
    QCOMPARE(line.value(device->action_password), QVariant(0));
}

void TestMoldREndToEnd::wrongPasswordFails()
{
    ModelLine line;
    line.addModel(SimMoldR::teskType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    line.user().add(typePassword(device, &DeviceMoldR::action_password, 1111));
    line.user().add(User::press(HartActionInput::KeyReset));
    QVERIFY(!line.run(QStringLiteral("Сбросить все сумматоры")));
    QCOMPARE(line.log.count(QStringLiteral("Команда 165 - ошибка 9 «Invalid Password»!")), 1);
    QVERIFY(state(line, SimMoldR::totalizerResets).isEmpty());
    QCOMPARE(line.value(device->action_password), QVariant(0));
}

void TestMoldREndToEnd::changePasswordAndWriteProtect()
{
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    line.user().add(User::edit([device] {
        device->action_password_old->setValue(1234);
        device->action_password_new->setValue(4321);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Смена пароля")));
    QCOMPARE(state(line, SimMoldR::password), QByteArray::fromHex("4321"));

    line.clear();
    line.user().add(User::edit([device] {
        device->infoCommon.info_write_protect_write->setValue(1);
        device->action_password->setValue(4321);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Установка защиты от записи")));
    QCOMPARE(line.commands(), QList<int>{162});
    QCOMPARE(int(line.sim.device(0).writeProtect), 1);
    QCOMPARE(line.value(device->infoCommon.info_write_protect), QVariant(1));
    // Write-protected, the device refuses a write.
    QVERIFY(!line.write(device->conf_sensor_display, 0));
}

void TestMoldREndToEnd::serialNumber()
{
    ModelLine line;
    line.addModel(SimMoldR::dalmType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    line.clear();
    line.user().add(User::edit([device] { device->action_info_serial_number_write->setValue(0xABCDEF); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(line.commands(), (QList<int>{124, 0, 0}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("ABCDEF01077B"));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0xABCDEF));
    QCOMPARE(device->deviceId(), quint32(0xABCDEF));
    QCOMPARE(line.progress().last(), 100);
}

// The number goes out with the production date; a device date never read is read first, and
// without one nothing is written.
void TestMoldREndToEnd::serialNumberNeedsProductionDate()
{
    ModelLine line;
    line.addModel(SimMoldR::teskType, 0, 0x000202);
    QVERIFY(line.search());
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(line.commands(), (QList<int>{132, 124, 0, 0}));
    QCOMPARE(line.sent()[1].data.mid(3), QByteArray::fromHex("01077B"));

    // The device reports no valid date: refused before anything is written.
    QByteArray sensor = state(line, SimMoldR::sensor);
    sensor.replace(SimMoldR::SensorDeviceDate, 3, QByteArray(3, '\0'));
    setState(line, SimMoldR::sensor, sensor);
    auto *device = line.device<DeviceMoldR>();
    line.read<bool>([&] {
        device->conf_sensor_device_date->setDeviceValue(QDate());
        return true;
    });
    line.clear();
    QVERIFY(!line.run(QStringLiteral("Запись серийного номера")));
    QVERIFY(!line.commands().contains(124));
    QCOMPARE(line.log.count(QStringLiteral("Запись серийного номера: дата производства не задана, номер не записан")),
             1);
    QCOMPARE(line.user().opens(), 1);
}

void TestMoldREndToEnd::testValueProgress_data()
{
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("half");
    QTest::newRow("100") << 100 << 50;
    QTest::newRow("70") << 70 << 35;
    QTest::newRow("75") << 75 << 37;
}

void TestMoldREndToEnd::testValueProgress()
{
    QFETCH(int, end);
    QFETCH(int, half);
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    DeviceMoldRDigitalOutput &second = device->outputs[1];
    line.read<bool>([&] {
        second.act_relay_test->setValue(1);
        return true;
    });
    bool ok = false;
    QVERIFY(line.onPort([&](HartHandler &) { ok = device->applyDigitalOutputTestValue(second, 0, end); }));
    QVERIFY(ok);
    QCOMPARE(line.sent().size(), 1);
    QCOMPARE(line.sent().first().command, 155);
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("0101"));
    QVERIFY(line.progress().contains(half));
    QCOMPARE(line.progress().last(), end);
    QVERIFY(SimMoldR::testRunning(line.sim.device(0), 1));
}

void TestMoldREndToEnd::outputTestStopsOnEveryWayOut_data()
{
    QTest::addColumn<int>("way"); // 0 "Закрыть", 1 title bar, 2 stop button
    QTest::newRow("close") << 0;
    QTest::newRow("title bar") << 1;
    QTest::newRow("stop button") << 2;
}

// Output 2 is a pulse output: the test sends the pulses, and every way out sends 0 pulses.
void TestMoldREndToEnd::outputTestStopsOnEveryWayOut()
{
    QFETCH(int, way);
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    DeviceMoldRDigitalOutput &second = device->outputs[1];
    line.user().add(User::edit([&second] { second.act_pulse_test->setValue(25.0f); }));
    line.user().add(User::pressContinue(HartActionInput::KeySet));
    if (way == 0)
        line.user().add(User::press(HartActionInput::KeyClose));
    else if (way == 1)
        line.user().add(User::closeByTitleBar());
    else
        line.user().add(line.user().stopButton());
    bool interrupted = false;
    const bool ok = line.run(QStringLiteral("Тест дискретного выхода 2"), &interrupted);
    QCOMPARE(ok, way == 0);
    QCOMPARE(line.commands(), (QList<int>{130, 131, 156, 156}));
    QCOMPARE(line.sent()[2].data, QByteArray::fromHex("0141C80000"));
    QCOMPARE(line.sent()[3].data, QByteArray::fromHex("0100000000"));
    QVERIFY(!SimMoldR::testRunning(line.sim.device(0), 1));
    QCOMPARE(line.user().titles().first(), QString("Тест дискретного выхода 2"));
}

// The user switches output 1 from relay to frequency and closes the window: the frequency test
// stops with -1 Hz and the relay type is written back.
void TestMoldREndToEnd::outputCheckRestoresType()
{
    ModelLine line;
    line.addModel(SimMoldR::teskType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    DeviceMoldRDigitalOutput &first = device->outputs[0];
    line.user().add(change(first.output_type, [&first] { first.output_type->setValue(2); }));
    line.user().add(change(first.act_freq_test_select, [&first] { first.act_freq_test_select->setValue(1); }));
    line.user().add(User::press(HartActionInput::KeyClose));
    QVERIFY(line.run(QStringLiteral("Проверка дискретного выхода 1")));
    QCOMPARE(line.commands(), (QList<int>{130, 140, 157, 157, 140}));
    QCOMPARE(line.sent()[1].data.left(2), QByteArray::fromHex("0002"));
    QCOMPARE(line.sent()[2].data, QByteArray::fromHex("00459C4000"));
    QCOMPARE(line.sent()[3].data, QByteArray::fromHex("00BF800000"));
    QCOMPARE(line.sent()[4].data.left(2), QByteArray::fromHex("0000"));
    QCOMPARE(int(quint8(state(line, SimMoldR::output(0))[SimMoldR::OutputType])), 0);
    QVERIFY(!SimMoldR::testRunning(line.sim.device(0), 0));
    QCOMPARE(line.progress().last(), 100);
}

// The device refuses the new type: the check fails, and still stops the relay test it started and
// writes the old type back.
void TestMoldREndToEnd::outputCheckFailedTypeWrite()
{
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    DeviceMoldRDigitalOutput &first = device->outputs[0];
    int writes = 0;
    line.sim.setDeviceHandler(0, 140, [&writes](SimulatedDevice &d, const QByteArray &data) {
        if (++writes == 1)
            return SimReply::fail(16);
        return SimMoldR::handlers(SimMoldR::dalmType).value(140)(d, data);
    });
    line.user().add(change(first.act_relay_test, [&first] { first.act_relay_test->setValue(1); }));
    line.user().add(change(first.output_type, [&first] { first.output_type->setValue(1); }));
    QVERIFY(!line.run(QStringLiteral("Проверка дискретного выхода 1")));
    QCOMPARE(line.commands(), (QList<int>{130, 155, 140, 155, 140}));
    QCOMPARE(line.sent()[3].data, QByteArray::fromHex("0002"));
    QCOMPARE(line.sent()[4].data.left(2), QByteArray::fromHex("0000"));
    QCOMPARE(int(quint8(state(line, SimMoldR::output(0))[SimMoldR::OutputType])), 0);
    QVERIFY(!SimMoldR::testRunning(line.sim.device(0), 0));
}

void TestMoldREndToEnd::outputConfiguration()
{
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    line.user().add(User::pressContinue(HartActionInput::KeyApply)); // "Задать «Импульсный»", key 1
    line.user().add(User::press(HartActionInput::KeyClose));
    QVERIFY(line.run(QStringLiteral("Конфигурация дискретного выхода 1")));
    QCOMPARE(line.commands(), (QList<int>{130, 140}));
    QCOMPARE(int(quint8(state(line, SimMoldR::output(0))[SimMoldR::OutputType])), 1);
    const HartActionInputPtr record = line.user().records().first();
    QCOMPARE(record->buttons.first().text, QString("Задать «Релейный»"));
    QCOMPARE(record->buttons.size(), 5);
}

void TestMoldREndToEnd::flowmeterProcedures()
{
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    line.sim.updateDevice(0, [](SimulatedDevice &d) { d.additionalStatus = QByteArray::fromHex("0300000000000000A0"); });
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();

    line.user().add(User::press(HartActionInput::KeyReset));
    QVERIFY(line.run(QStringLiteral("Сброс флага дополнительного статуса")));
    QCOMPARE(line.commands(), (QList<int>{48, 48}));
    QCOMPARE(line.sent()[1].data, QByteArray::fromHex("0300000000000000A0"));
    QCOMPARE(line.sim.device(0).additionalStatus, QByteArray(9, '\0'));

    line.clear();
    line.user().add(typePassword(device, &DeviceMoldR::action_password, 1234));
    line.user().add(User::edit([device] { device->conf_reverse_mode_w->setValue(1); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Задать состояние реверса расхода")));
    QCOMPARE(line.commands(), (QList<int>{132, 177, 132}));
    QVERIFY(line.progress().contains(50));
    QCOMPARE(line.value(device->conf_reverse_mode), QVariant(1));

    line.clear();
    line.user().add(User::press(HartActionInput::KeySet));
    QVERIFY(line.run(QStringLiteral("Очистка электродов: СТАРТ")));
    QCOMPARE(state(line, SimMoldR::cleaningRunning), QByteArray("1"));

    line.clear();
    line.user().add(User::edit([device] {
        device->test_flow_volume_mode->setValue(1);
        device->test_flow_volume_value->setValue(3.5f);
    }));
    line.user().add(User::press(HartActionInput::KeyApply));
    QVERIFY(line.run(QStringLiteral("Симуляция объемного расхода")));
    QCOMPARE(state(line, SimMoldR::simulation), QByteArray::fromHex("0140600000"));
    QCOMPARE(line.progress().last(), 50);

    line.clear();
    line.user().add(User::edit([device] { device->prCalibCoeffB->setValue(0.75f); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись калибровочных коэффициентов")));
    QCOMPARE(line.commands(), (QList<int>{125, 126}));
    QCOMPARE(stateFloat(line, SimMoldR::calibration, 0), 1.25f);
    QCOMPARE(stateFloat(line, SimMoldR::calibration, 4), 0.75f);

    line.clear();
    line.user().add(typePassword(device, &DeviceMoldR::action_password, 1234));
    line.user().add(User::edit([device] { device->conf_sensor_tech_plug->setValue(1); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Установка состояния тех. разъема")));
    QCOMPARE(line.commands(), (QList<int>{132, 175}));
    QCOMPARE(int(state(line, SimMoldR::sensor)[SimMoldR::SensorTechPlug]), 1);
}

void TestMoldREndToEnd::cancelSendsNothing_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QList<int>>("before"); // reads before the window
    QTest::newRow("password") << "Смена пароля" << QList<int>{};
    QTest::newRow("protection") << "Установка защиты от записи" << QList<int>{};
    QTest::newRow("restore") << "Восстановить заводскую конфигурацию" << QList<int>{};
    QTest::newRow("totalizers") << "Сбросить все сумматоры" << QList<int>{};
    QTest::newRow("plug") << "Установка состояния тех. разъема" << QList<int>{132};
    QTest::newRow("reverse") << "Задать состояние реверса расхода" << QList<int>{132};
    QTest::newRow("calibration") << "Запись калибровочных коэффициентов" << QList<int>{125};
    QTest::newRow("serial number") << "Запись серийного номера" << QList<int>{132};
    QTest::newRow("simulation") << "Симуляция объемного расхода" << QList<int>{};
    QTest::newRow("cleaning") << "Очистка электродов: СТОП" << QList<int>{};
    QTest::newRow("operating time") << "Сбросить время наработки" << QList<int>{};
    QTest::newRow("status") << "Сброс флага дополнительного статуса" << QList<int>{};
}

void TestMoldREndToEnd::cancelSendsNothing()
{
    QFETCH(QString, procedure);
    QFETCH(QList<int>, before);
    for (const User::Step &leave : {User::press(HartActionInput::KeyCancel), User::closeByTitleBar()}) {
        ModelLine line;
        line.addModel(SimMoldR::dalmType);
        QVERIFY(line.search());
        auto *device = line.device<DeviceMoldR>();
        line.user().add(typePassword(device, &DeviceMoldR::action_password, 1234));
        line.user().add(leave);
        bool interrupted = false;
        QVERIFY(!line.run(procedure, &interrupted));
        QCOMPARE(line.commands(), before);
        // A password typed into the window is forgotten.
        if (line.user().records().first()->parameters.contains(device->action_password))
            QCOMPARE(line.value(device->action_password), QVariant(0));
    }
}

QTEST_GUILESS_MAIN(TestMoldREndToEnd)
#include "tst_moldr_e2e.moc"
