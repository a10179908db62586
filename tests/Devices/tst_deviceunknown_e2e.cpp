#include "deviceunknown.h"
#include "hartactiontarget.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevicekey.h"
#include "harthandler.h"
#include "hartmenu.h"
#include "harttask.h"
#include "harttaskhandler.h"

#include "modelline.h"

#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include <QTest>

namespace {

// Rosemount's 644 (in the device-type catalogue); no model of this program serves it.
const quint16 otherMaker = 0x26;
const quint16 otherType = 0x2618;
const quint32 deviceId = 0xA1B2C3;
const int address = 3;

// Every read command of the generic device, in the order a full read sends them.
const QList<int> readCommands{0, 3, 7, 8, 12, 13, 14, 15, 16, 20, 48};

// A HART 7 device whose every field differs from the program's defaults, so that a value not
// read or read from the wrong place shows.
SimulatedDevice configuredDevice()
{
    SimulatedDevice d = SimulatedDevice::other(address, otherMaker, otherType, deviceId);
    d.preambles = 7;
    d.replyPreambles = 6;
    d.deviceRevision = 3;
    d.softwareRevision = 12;
    d.hardwareRevision = 5;
    d.physicalSignaling = 2;
    d.deviceVariables = 3;
    d.configChangeCounter = 0x0102;
    d.profile = 1;
    d.fieldDeviceStatus = 0x50; // configuration changed, more status available
    d.loopCurrentMode = 0;

    d.tag = QStringLiteral("TT-101"); // shorter than its field: the device fills with spaces
    d.descriptor = QStringLiteral("BOILER OUTLET TC");
    d.message = QStringLiteral("TEMPERATURE LOOP 7 - BOILER HALL");
    d.day = 17;
    d.month = 9;
    d.year = 123;
    d.finalAssembly = 0x123456;
    // Fills all 32 bytes, so no NUL ends it; "ü" and "·" are Latin-1 bytes above 0x7F.
    d.longTag = QString::fromUtf8("Kesselhaus Süd · Rücklauf TT-101");

    const quint8 units[4] = {32, 33, 12, 39};
    const float values[4] = {412.5f, 774.5f, -0.25f, 12.75f};
    for (int i = 0; i < 4; ++i) {
        d.units[i] = units[i];
        d.values[i] = values[i];
    }
    d.loopCurrent = 12.75f;
    d.classifications[0] = 64;

    d.transducerSerial = 0x0BEEF1;
    d.transducerLimitUnits = 32;
    d.upperTransducerLimit = 850.5f;
    d.lowerTransducerLimit = -200.0f;
    d.minimumSpan = 10.0f;

    d.alarmSelection = 1;
    d.transferFunction = 1;
    d.rangeUnits = 32;
    d.upperRange = 600.0f;
    d.lowerRange = -50.0f;
    d.damping = 2.5f;
    d.writeProtect = 1;

    // Byte 6 of command 48: bits 0, 2 and 5 among the six the program shows; bits 6 and 7 are
    // none of its business.
    d.additionalStatus[6] = char(0xE5);
    return d;
}

// Every parameter the menu and its submenus show.
QList<HParameter *> menuParameters(const HartMenu &menu)
{
    QList<HParameter *> list;
    for (const HartMenuItem &item : menu.items) {
        if (item.kind == HartMenuItem::Parameter && item.parameter())
            list << item.parameter();
    }
    for (const HartMenu *child : menu.children)
        list += menuParameters(*child);
    return list;
}

QList<HParameter *> replyParameters(const HartCommand &command)
{
    QList<HParameter *> list;
    for (const HartCommandData *item : command.responseItems)
        if (item->itemKind == HartCommandData::ParameterItem && item->parameter)
            list << item->parameter;
    return list;
}

} // namespace

class TestDeviceUnknownE2E : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsEverythingTheDeviceHolds();
    void unsupportedCommand_data();
    void unsupportedCommand();
    void writeSelectedKeepsEachDevicesIdentity();
    void hart5DeviceReadsCleanly();
    void hart5DefaultsAreNoEdits();
    void sensorSerialShowsWhatTheDeviceTook_data();
    void sensorSerialShowsWhatTheDeviceTook();
};

void TestDeviceUnknownE2E::initTestCase()
{
    ModelLine::setUpProgram();
}

void TestDeviceUnknownE2E::readsEverythingTheDeviceHolds()
{
    ModelLine line;
    const SimulatedDevice d = configuredDevice();
    line.add(d);
    QVERIFY(line.search());
    QCOMPARE(line.devices().size(), 1);
    auto *device = line.device<DeviceUnknown>();
    QVERIFY(device);
    QCOMPARE(device->modelName, QString("644 Temperature Rosemount"));
    QCOMPARE(device->manufacturerId(), otherMaker);
    QCOMPARE(device->expandedDeviceType(), otherType);
    QCOMPARE(device->pollingAddress(), quint8(address));
    QCOMPARE(int(device->variables.size()), int(d.deviceVariables));

    // An edit the user has not written yet, in letters packed ASCII cannot carry: the read must
    // still go out and bring back the device's own text.
    QVERIFY(line.edit(device->infoCommon.info_message, QStringLiteral("Сообщение")));
    QVERIFY(line.edit(device->infoCommon.info_long_tag, QStringLiteral("Длинный тег")));

    QVERIFY(line.readAll());

    // Each read command once, addressed to this device by its long address, and nothing else.
    QList<int> sent;
    for (const SimRequest &request : line.sim.requests()) {
        sent << request.command;
        QVERIFY(request.checksumOk);
        QVERIFY(request.longFrame);
        QVERIFY(d.matchesLongAddress(request.address));
        QVERIFY2(request.data.isEmpty(), qPrintable(QString::number(request.command)));
    }
    QCOMPARE(sent, readCommands);

    for (int number : readCommands) {
        const HartCommand *command = device->findCommand(quint16(number));
        QVERIFY(command);
        QCOMPARE(int(command->responseCode), 0);
        for (const HParameter *p : replyParameters(*command))
            QVERIFY2(p->readState == HParameter::StateRead,
                     qPrintable(QString("command %1: %2").arg(number).arg(QString(p->key))));
    }
    for (const HartMenu *menu : device->menus)
        QVERIFY(menu->initState);

    const DeviceParameterInfoCommon &info = device->infoCommon;
    const DeviceParameterMeasCommon &meas = device->measCommon;

    // Command 0.
    QCOMPARE(info.info_device_type->value(), int(otherType));
    QCOMPARE(info.info_prb_request->value(), 7);
    QCOMPARE(info.info_hart_version->value(), 7);
    QCOMPARE(info.info_device_version->value(), 3);
    QCOMPARE(info.info_soft_version->value(), 12);
    QCOMPARE(info.info_hard_version->value(), 5);
    QCOMPARE(info.info_phys_signal->value(), qint16(2));
    QCOMPARE(info.info_serial_number->value(), int(deviceId));
    QCOMPARE(info.info_prb_response->value(), 6);
    QCOMPARE(info.info_device_max_var->value(), 3);
    QCOMPARE(info.info_config_change->value(), 0x0102);
    QCOMPARE(info.info_manufacture_id->value(), int(otherMaker));
    QCOMPARE(info.info_out_profile->value(), qint16(1));
    QCOMPARE(info.info_device_type_text->value(), device->modelName);
    // The status byte that comes with every reply.
    for (int bit = 0; bit < 8; ++bit)
        QCOMPARE(device->fieldDeviceStatus[size_t(bit)]->value(), qint16((0x50 >> bit) & 1));

    // Command 3, with the unit texts from the full engineering-unit list.
    QCOMPARE(meas.prValueVI->value(), 12.75);
    QCOMPARE(meas.prValueViInit->value, 12.75f);
    ParameterEnum *const unitCodes[4] = {meas.prUnitsPV, meas.prUnitsSV, meas.prUnitsTV, meas.prUnitsQV};
    ParameterDouble *const values[4] = {meas.prValuePV, meas.prValueSV, meas.prValueTV, meas.prValueQV};
    const char *const unitTexts[4] = {"ºC", "ºF", "кПа", "мА"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(unitCodes[i]->value(), qint16(d.units[i]));
        QCOMPARE(values[i]->value(), double(d.values[i]));
        QVERIFY(values[i]->unitText);
        QCOMPARE(*values[i]->unitText, QString::fromUtf8(unitTexts[i]));
    }

    // Command 7.
    QCOMPARE(info.device_address->value(), address);
    QCOMPARE(info.conf_out_current_mode->value(), qint16(0));
    QCOMPARE(info.info_out_current_mode->value(), qint16(0));

    // Command 8.
    QCOMPARE(info.info_pv_class->value(), qint16(64));

    // Commands 12 and 13.
    QCOMPARE(info.info_message->value(), d.message);
    QCOMPARE(info.info_tag->value(), d.tag);
    QCOMPARE(info.info_descriptor->value(), d.descriptor);
    QCOMPARE(info.info_date->value(), QDate(2023, 9, 17));

    // Command 14.
    QCOMPARE(info.info_pv_serial_num->value(), 0x0BEEF1);
    QCOMPARE(info.conf_pv_serial_num->value(), 0x0BEEF1);
    QCOMPARE(info.info_pv_limit_units->value(), qint16(32));
    QCOMPARE(info.info_pv_limit_utl->value, 850.5f);
    QCOMPARE(info.info_pv_limit_ltl->value, -200.0f);
    QCOMPARE(info.info_pv_min_spawn->value, 10.0f);
    QVERIFY(info.info_pv_limit_utl->unitText);
    QCOMPARE(*info.info_pv_limit_utl->unitText, QString::fromUtf8("ºC"));

    // Command 15.
    QCOMPARE(info.info_pv_alarm_code->value(), qint16(1));
    QCOMPARE(info.info_pv_transf_func->value(), qint16(1));
    QCOMPARE(info.info_pv_range_units->value(), qint16(32));
    QCOMPARE(info.info_pv_range_val_hi->value, 600.0f);
    QCOMPARE(info.info_pv_range_val_lo->value, -50.0f);
    QCOMPARE(info.info_pv_damping->value, 2.5f);
    QCOMPARE(info.info_write_protect->value(), qint16(1));

    // Commands 16 and 20.
    QCOMPARE(info.info_asm_number->value(), 0x123456);
    QCOMPARE(info.info_long_tag->value(), d.longTag);

    // Command 48: bits 0 to 5 of byte 6.
    const DeviceParameterStatusExpand &s = device->statusExpand;
    const ParameterEnum *const expanded[6] = {s.status_expand_maintenance,  s.status_expand_var_alert,
                                              s.status_expand_critical_pow, s.status_expand_failure,
                                              s.status_expand_out_of_spec,  s.status_expand_function_check};
    for (int bit = 0; bit < 6; ++bit)
        QCOMPARE(expanded[bit]->value(), qint16((0xE5 >> bit) & 1));

    for (const QString &text : line.log.texts())
        QVERIFY2(!text.contains(QStringLiteral("ошибка")), qPrintable(text));
}

void TestDeviceUnknownE2E::unsupportedCommand_data()
{
    QTest::addColumn<int>("command");
    // A device of an older revision may lack the long tag; command 48 is optional before HART 7.
    QTest::newRow("long tag") << 20;
    QTest::newRow("extended status") << 48;
}

void TestDeviceUnknownE2E::unsupportedCommand()
{
    QFETCH(int, command);
    ModelLine line;
    SimulatedDevice d = configuredDevice();
    d.lackingCommands.insert(command);
    line.add(d);
    QVERIFY(line.search());
    auto *device = line.device<DeviceUnknown>();
    QVERIFY(device);

    // A device may leave a read out: the full read goes on with the other commands, resends
    // nothing, and counts as done.
    line.clear(); // the busy addresses of the search
    QVERIFY(line.readAll());
    QCOMPARE(line.commands(), readCommands);

    const HartCommand *unsupported = device->findCommand(quint16(command));
    QCOMPARE(int(unsupported->responseCode), 64);
    QVERIFY(unsupported->isUnsupported());
    const QString text =
        QString("Команда %1 - в текущей версии прошивки устройства команда не поддерживается!").arg(command);
    QCOMPARE(unsupported->message, text);
    const auto logged = line.log.withText(text);
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged.first().level, 4);
    QCOMPARE(logged.first().device, address);
    // Its values are not available: not shown, not editable.
    for (const HParameter *p : replyParameters(*unsupported)) {
        QVERIFY(p->isHidden());
        QVERIFY(!p->isWritable());
        QVERIFY(!p->isInitialized());
    }

    for (int number : readCommands) {
        if (number == command)
            continue;
        for (const HParameter *p : replyParameters(*device->findCommand(quint16(number))))
            QVERIFY2(p->readState == HParameter::StateRead, p->key.constData());
    }
    QCOMPARE(device->infoCommon.info_tag->value(), d.tag);
    for (const HartMenu *menu : device->menus)
        QVERIFY(menu->initState);

    // Asked once: the next read leaves it out, and the log says it once.
    QVERIFY(line.readAll());
    QCOMPARE(line.commands().count(command), 1);
    QCOMPARE(line.log.withText(text).size(), 1);
    for (const QString &entry : line.log.texts())
        QVERIFY2(!entry.contains(QStringLiteral("ошибка")), qPrintable(entry));
}

void TestDeviceUnknownE2E::hart5DeviceReadsCleanly()
{
    ModelLine line;
    SimulatedDevice d = SimulatedDevice::hart5(address, 0x26, 0x05, deviceId);
    d.preambles = 7;
    d.deviceRevision = 3;
    line.add(d);
    QVERIFY(line.search());
    auto *device = line.device<DeviceUnknown>();
    QVERIFY(device);
    QCOMPARE(device->universalRevision(), quint8(5));

    line.clear();
    QVERIFY(line.readAll());
    // Neither the loop configuration, the classifications nor the long tag exist before revision 6.
    QCOMPARE(line.commands(), (QList<int>{0, 3, 12, 13, 14, 15, 16, 48}));
    for (const QString &entry : line.log.texts())
        QVERIFY2(!entry.contains(QStringLiteral("ошибка")) && !entry.contains(QStringLiteral("не поддерживается")),
                 qPrintable(entry));
    for (const HartMenu *menu : device->menus)
        QVERIFY(menu->initState);

    // Command 0 loads the twelve bytes a HART 5 device sends; what it does not send is not shown.
    const DeviceParameterInfoCommon &info = device->infoCommon;
    QCOMPARE(line.value(info.info_device_type).toInt(), 0x2605);
    QCOMPARE(line.value(info.info_prb_request).toInt(), 7);
    QCOMPARE(line.value(info.info_hart_version).toInt(), 5);
    QCOMPARE(line.value(info.info_device_version).toInt(), 3);
    QCOMPARE(line.value(info.info_serial_number).toInt(), int(deviceId));
    // The maker's code is the one byte ahead of the device type.
    QCOMPARE(line.value(info.info_manufacture_id).toInt(), 0x26);
    QVERIFY(!info.info_manufacture_id->isHidden());
    QCOMPARE(int(info.info_manufacture_id_text->readState), int(HParameter::StateRead));
    for (const HParameter *p :
         QList<const HParameter *>{info.info_device_max_var, info.info_config_change, info.info_out_profile,
                                   info.info_long_tag, info.info_pv_class, info.conf_out_current_mode})
        QVERIFY2(p->isHidden() && !p->isWritable(), p->key.constData());
    // The address is the one the device answered at, and can be changed.
    QCOMPARE(line.value(info.device_address).toInt(), address);
    QVERIFY(info.device_address->isWritable());
    QCOMPARE(line.value(info.info_tag).toString(), d.tag);
    QVERIFY(info.info_tag->isWritable());

    // The configuration-changed flag is reset the older way, without the counter.
    bool reset = false;
    QVERIFY(line.onPort([&](HartHandler &handler) {
        reset = handler.executeCommand(device, device->findCommand(38), nullptr, 100);
    }));
    QVERIFY(reset);
    QCOMPARE(line.sim.requests().last().data, QByteArray());

    // Command 48 of a HART 5 device ends after its six device-specific bytes: the extended
    // status behind them is not read, and opening "Статусы" is no load error.
    QCOMPARE(line.sim.device(0).additionalStatus.size(), 6);
    line.clear();
    QVERIFY(line.readMenu(QStringLiteral("Статусы")));
    QCOMPARE(line.commands(), QList<int>{48});
    QVERIFY(line.read<bool>([&] { return device->statusExpand.status_expand_failure->isHidden(); }));
    for (const QString &entry : line.log.texts())
        QVERIFY2(!entry.contains(QStringLiteral("ошибка")), qPrintable(entry));
}

// A HART 5 device never reports how many preambles it sends: the program's default of that value
// is nobody's edit, so after a search nothing counts as changed and "Записать" has nothing to send.
void TestDeviceUnknownE2E::hart5DefaultsAreNoEdits()
{
    ModelLine line;
    SimulatedDevice d = SimulatedDevice::hart5(address, 0x26, 0x05, deviceId);
    d.replyPreambles = 8;
    line.add(d);
    QVERIFY(line.search());
    auto *device = line.device<DeviceUnknown>();
    QVERIFY(device);
    const auto changed = [&] {
        return line.read<QStringList>([&] {
            QStringList keys;
            for (const HartMenu *menu : device->menus) {
                // A measured value the device has not sent a number for is NaN, which never
                // compares equal; it is no edit either way.
                for (const HParameter *p : menuParameters(*menu)) {
                    if (!p->isMeasured() && p->isChanged())
                        keys << QString::fromLatin1(p->key);
                }
            }
            return keys;
        });
    };
    QVERIFY2(changed().isEmpty(), qPrintable(changed().join(QLatin1Char(' '))));
    QVERIFY(line.readAll());
    QVERIFY2(changed().isEmpty(), qPrintable(changed().join(QLatin1Char(' '))));

    line.clear();
    QVERIFY(!line.writeChanged());
    QVERIFY(line.commands().isEmpty());
    QCOMPARE(line.log.withText(QStringLiteral("Нет изменённых параметров, запись отменена")).size(), 1);
    QCOMPARE(int(line.sim.device(0).replyPreambles), 8);
}

void TestDeviceUnknownE2E::sensorSerialShowsWhatTheDeviceTook_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    QTest::newRow("HART 7") << SimulatedDevice::other(address, 0x26, 0x2618, deviceId);
    QTest::newRow("HART 5") << SimulatedDevice::hart5(address, 0x26, 0x05, deviceId);
}

// The sensor's serial number stands twice: the row that 49 writes and the read-only one of 14.
// After "Записать" both show what the device holds.
void TestDeviceUnknownE2E::sensorSerialShowsWhatTheDeviceTook()
{
    QFETCH(SimulatedDevice, device);
    ModelLine line;
    line.add(device);
    QVERIFY(line.search());
    auto *unknown = line.device<DeviceUnknown>();
    QVERIFY(unknown);
    QVERIFY(line.readAll());
    QVERIFY(line.write(unknown->infoCommon.conf_pv_serial_num, 98911));
    QCOMPARE(line.sim.device(0).transducerSerial, quint32(98911));
    QCOMPARE(line.value(unknown->infoCommon.info_pv_serial_num), QVariant(98911));
    QCOMPARE(line.read<int>([&] { return unknown->infoCommon.info_pv_serial_num->deviceValue(); }), 98911);
}

// Two like instruments on one line; the settings of the first are written into the second.
void TestDeviceUnknownE2E::writeSelectedKeepsEachDevicesIdentity()
{
    ModelLine line;
    const SimulatedDevice source = configuredDevice();
    SimulatedDevice like = SimulatedDevice::other(address + 1, otherMaker, otherType, 0x0D0E0F);
    like.tag = QStringLiteral("TT-102");
    like.descriptor = QStringLiteral("BOILER INLET TC");
    like.message = QStringLiteral("SECOND LOOP");
    like.longTag = QStringLiteral("Kesselhaus Nord");
    like.finalAssembly = 0x654321;
    like.day = 2;
    like.month = 2;
    like.year = 120;
    line.add(source);
    const int likeIndex = line.add(like);
    QVERIFY(line.search());
    QCOMPARE(line.devices().size(), 2);
    for (HartDevice *device : line.devices())
        QVERIFY(line.readAll(device));

    HartDevice *selected = line.device(0);
    QVERIFY(line.writeIntoLikeDevices(selected));

    const SimulatedDevice written = line.sim.device(likeIndex);
    // The settings are the selected device's ...
    QCOMPARE(written.damping, source.damping);
    QCOMPARE(written.rangeUnits, source.rangeUnits);
    QCOMPARE(written.upperRange, source.upperRange);
    QCOMPARE(written.lowerRange, source.lowerRange);
    // ... what names the instrument stays its own.
    QCOMPARE(written.pollingAddress, like.pollingAddress);
    QCOMPARE(written.tag, like.tag);
    QCOMPARE(written.longTag, like.longTag);
    QCOMPARE(written.descriptor, like.descriptor);
    QCOMPARE(written.message, like.message);
    QCOMPARE(written.finalAssembly, like.finalAssembly);
    QCOMPARE(QDate(1900 + written.year, written.month, written.day), QDate(2020, 2, 2));
    QCOMPARE(line.sim.device(0).tag, source.tag);
}

QTEST_GUILESS_MAIN(TestDeviceUnknownE2E)
#include "tst_deviceunknown_e2e.moc"
