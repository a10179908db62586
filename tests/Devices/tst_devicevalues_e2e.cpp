// The three owners of a device's value, end to end against the simulated devices: what the device
// holds changes only on its word, the user's pending edits change only by the user, and a value a
// procedure forces lasts for the procedure. Each case keeps an edit pending and looks at the
// simulated device's memory afterwards.
#include "MoldR/devicemoldr.h"
#include "Ostra/deviceostraa1.h"
#include "Ostra/deviceostrac.h"
#include "Trel/devicetrelb.h"
#include "configurator.h"
#include "deviceconfigfile.h"
#include "hartactioninput.h"
#include "hartdevicecommon.h"
#include "hartportactions.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevice.h"
#include "hparameter.h"
#include "parameterdate.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "modelline.h"
#include "simmoldr.h"
#include "simostraa1.h"
#include "simostrac.h"
#include "simtrelb.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;

// The keys of the values that hold a pending edit.
QStringList pendingKeys(ModelLine &line, HartDevice *device)
{
    return line.read<QStringList>(
        [device] {
            QStringList keys;
            for (const HartCommand *command : device->commands) {
                for (const QList<HartCommandData *> *items : {&command->requestItems, &command->responseItems}) {
                    for (const HartCommandData *item : *items) {
                        HParameter *parameter = item->itemKind == HartCommandData::ParameterItem ? item->parameter
                                                                                                 : nullptr;
                        if (parameter && parameter->isChanged())
                            keys << QString::fromLatin1(parameter->key);
                    }
                }
            }
            keys.sort();
            keys.removeDuplicates();
            return keys;
        },
        device);
}

// The value the parameter's committed slot holds (the device's, as the program sees it).
QVariant deviceValue(ModelLine &line, HParameter *parameter)
{
    return line.read<QVariant>([parameter]() -> QVariant {
        switch (parameter->type()) {
        case HParameter::TypeEnum:
            return int(static_cast<ParameterEnum *>(parameter)->deviceValue());
        case HParameter::TypeFloat:
            return double(static_cast<ParameterFloat *>(parameter)->deviceValue());
        case HParameter::TypeInt:
            return static_cast<ParameterInt *>(parameter)->deviceValue();
        case HParameter::TypeString:
            return static_cast<ParameterString *>(parameter)->deviceValue();
        default:
            return QVariant();
        }
    });
}

bool changed(ModelLine &line, HParameter *parameter)
{
    return line.read<bool>([parameter] { return parameter->isChanged(); });
}

// The user changes a value the procedure's window watches: the window hands control back at once.
User::Step change(HParameter *parameter, const std::function<void()> &set)
{
    return [=](HartActionInput &record) {
        User::edit(set)(record);
        record.changedParameter = parameter;
        record.parameterChanged = true;
    };
}

quint8 outputType(const ModelLine &line)
{
    return quint8(line.sim.device(0).memory.value(SimMoldR::output(0))[SimMoldR::OutputType]);
}

} // namespace

class TestDeviceValues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void readRuleKeepsTheUsersUnit_data();
    void readRuleKeepsTheUsersUnit();
    void listChangeMakesNoEdit();
    void unitEditKeepsTheDeviceCode();
    void procedureWindowKeepsTheUsersEdit_data();
    void procedureWindowKeepsTheUsersEdit();
    void writeReplyWithoutEchoSettles();
    void refusedOrSilentWriteCommitsNothing_data();
    void refusedOrSilentWriteCommitsNothing();
    void unansweredReadBackLeavesTheWriteDone();
    void refusedWriteKeepsWhatItDidNotChange_data();
    void refusedWriteKeepsWhatItDidNotChange();
    void factoryFileLeavesTheUsersEdits_data();
    void factoryFileLeavesTheUsersEdits();
    void editLivesThroughReadsAndProcedures_data();
    void editLivesThroughReadsAndProcedures();
    void typedLoopModeOutlivesTheAddress();
};

void TestDeviceValues::readRuleKeepsTheUsersUnit_data()
{
    QTest::addColumn<QString>("menu"); // opened after the unit was chosen
    QTest::newRow("Информация (15)") << "Информация";
    QTest::newRow("Конфигурация again") << "Конфигурация";
}

// ОСТРА-А1: "МПа" chosen for the pressure unit, a menu read before "Записать": the read's rule
// copies the device's range unit into the pressure unit as the device's, the choice stays pending
// and goes out with its range.
void TestDeviceValues::readRuleKeepsTheUsersUnit()
{
    QFETCH(QString, menu);
    ModelLine line;
    line.addModel(SimOstraA1::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA1>();
    QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));
    const int kPa = line.value(device->pressure().prUnits).toInt();
    QCOMPARE(kPa, 12);

    QVERIFY(line.edit(device->pressure().prUnits, 237));
    QVERIFY(line.readMenu(menu));
    QCOMPARE(line.value(device->pressure().prUnits), QVariant(237));
    QVERIFY(changed(line, device->pressure().prUnits));
    QCOMPARE(deviceValue(line, device->pressure().prUnits), QVariant(kPa));

    QVERIFY(line.writeChanged());
    QVERIFY(line.commands().contains(44));
    const SimulatedDevice sim = line.sim.device(0);
    QCOMPARE(int(sim.units[0]), 237);
    QCOMPARE(sim.upperRange, 0.1f);
    QCOMPARE(pendingKeys(line, device), QStringList());
}

// ОСТРА-В: "Выбор PV" written as "Поток" switches the unit lists of the PV; no unit becomes an
// edit, a read keeps none, and the next "Записать" sends nothing.
void TestDeviceValues::listChangeMakesNoEdit()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    QVERIFY(line.readAll());
    QCOMPARE(pendingKeys(line, device), QStringList());

    QVERIFY(line.write(device->shared.measure_pv_mode, 1));
    QCOMPARE(pendingKeys(line, device), QStringList());
    QVERIFY(line.readAll());
    QCOMPARE(pendingKeys(line, device), QStringList());
    const SimulatedDevice before = line.sim.device(0);
    line.clear();
    line.writeChanged();
    QCOMPARE(line.commands(), QList<int>());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(line.sim.device(0).units), 4),
             QByteArray(reinterpret_cast<const char *>(before.units), 4));
}

// ОСТРА-А1 with a pressure unit chosen and not written: what the device holds stays a unit code,
// so a procedure sends the device's unit (82 carries it) and the row shows it while it runs.
void TestDeviceValues::unitEditKeepsTheDeviceCode()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA1>();
    QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));
    QVERIFY(line.edit(device->pressure().prUnits, 237));
    QCOMPARE(deviceValue(line, device->pressure().prUnits), QVariant(12));

    line.clear();
    const quint8 lowerPoint = 99;
    QString shown;
    line.user().add(User::press(lowerPoint));
    line.user().add(User::edit([device, &shown] {
        device->pressureTrim.prTrimPointValue->setValue(0.5f);
        shown = device->pressure().prUnits->toString();
    }));
    line.user().add(User::press(HartActionInput::KeyTrim));
    line.user().add(User::press(HartActionInput::KeyClose));
    QVERIFY(line.run(QStringLiteral("Подстройка переменной «Давление»")));
    QCOMPARE(line.commands(), (QList<int>{81, 82}));
    // Variable 0, the lower point, in the device's unit (kPa, 0x0c).
    QCOMPARE(line.sent().last().data.left(3), QByteArray::fromHex("00010c"));
    QVERIFY(!shown.startsWith(QLatin1Char('[')));
    QCOMPARE(line.sim.device(0).trimLowerPoint, 0.5f);
    QCOMPARE(int(line.sim.device(0).units[0]), 12);
    QCOMPARE(line.value(device->pressure().prUnits), QVariant(237));
    QVERIFY(changed(line, device->pressure().prUnits));
}

void TestDeviceValues::procedureWindowKeepsTheUsersEdit_data()
{
    QTest::addColumn<quint16>("model");
    QTest::addColumn<QString>("procedure");
    QTest::newRow("ДАЛМ configuration") << quint16(SimMoldR::dalmType)
                                        << "Конфигурация дискретного выхода 1";
    QTest::newRow("ТЕСК check") << quint16(SimMoldR::teskType) << "Проверка дискретного выхода 1";
}

// МОЛД-Р: type 2 typed on the page and not written; the output's procedure window sets type 1,
// which the device takes. Afterwards the device holds 1, the program shows 1 as the device's, and
// the user's 2 is still pending on top. So does a set point typed before.
void TestDeviceValues::procedureWindowKeepsTheUsersEdit()
{
    QFETCH(quint16, model);
    QFETCH(QString, procedure);
    ModelLine line;
    line.addModel(model);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    DeviceMoldRDigitalOutput &first = device->outputs[0];
    QVERIFY(line.readAll());
    QCOMPARE(outputType(line), quint8(0));
    QVERIFY(line.edit(first.output_type, 2));
    QVERIFY(line.edit(first.set_point_value, 20.0));

    if (procedure.startsWith(QLatin1String("Конфигурация"))) {
        line.user().add(User::pressContinue(1)); // "Задать «Импульсный»"
        line.user().add(User::press(HartActionInput::KeyClose));
    } else {
        line.user().add(change(first.output_type, [&first] { first.output_type->setValue(1); }));
        line.user().add(User::press(HartActionInput::KeyClose));
    }
    QVERIFY(line.run(procedure));
    QCOMPARE(line.value(first.output_type), QVariant(2));
    QVERIFY(changed(line, first.output_type));
    QCOMPARE(deviceValue(line, first.output_type), QVariant(int(outputType(line))));
    QCOMPARE(line.value(first.set_point_value), QVariant(20.0));
    QVERIFY(changed(line, first.set_point_value));
}

// ОСТРА-А1's block serial number: 125 takes it and its reply does not echo it. The device's
// value is the new one afterwards, read state "read", not a pending edit.
void TestDeviceValues::writeReplyWithoutEchoSettles()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA1>();
    line.user().add(User::edit([device] { device->blocks.calib_par_bSerialNum->setValue(0xABCDEF); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0xABCDEF));
    QCOMPARE(line.value(device->blocks.calib_par_bSerialNum), QVariant(0xABCDEF));
    QCOMPARE(deviceValue(line, device->blocks.calib_par_bSerialNum), QVariant(0xABCDEF));
    QVERIFY(!changed(line, device->blocks.calib_par_bSerialNum));
}

void TestDeviceValues::refusedOrSilentWriteCommitsNothing_data()
{
    QTest::addColumn<int>("code"); // the device's answer to 140; -1 none
    QTest::newRow("refused, code 7") << 7;
    QTest::newRow("silent") << -1;
}

// МОЛД-Р "Конфигурация дискретного выхода 1": the type the user sets in the window is the device's
// only when the device answers 140 with success.
void TestDeviceValues::refusedOrSilentWriteCommitsNothing()
{
    QFETCH(int, code);
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    DeviceMoldRDigitalOutput &first = device->outputs[0];
    QVERIFY(line.readAll());
    line.sim.setDeviceHandler(0, 140, [code](SimulatedDevice &, const QByteArray &) {
        SimReply reply = SimReply::fail(quint8(qMax(code, 0)));
        reply.silent = code < 0;
        return reply;
    });
    line.user().add(User::pressContinue(1));
    line.user().add(User::press(HartActionInput::KeyClose));
    QVERIFY(!line.run(QStringLiteral("Конфигурация дискретного выхода 1")));
    QCOMPARE(outputType(line), quint8(0));
    QCOMPARE(line.value(first.output_type), QVariant(0));
    QCOMPARE(deviceValue(line, first.output_type), QVariant(0));
    QCOMPARE(pendingKeys(line, device), QStringList());
}

// A damping write is followed by reads of every variable's damping: one of them unanswered leaves
// those values unread, yet the write the device took is done and says so.
void TestDeviceValues::unansweredReadBackLeavesTheWriteDone()
{
    PortRunner::Options oneAttempt;
    oneAttempt.resend = 0;
    ModelLine line(oneAttempt);
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    QVERIFY(line.readAll());
    line.sim.setFailure(Failure::silentOnce(54));
    line.clear();
    QVERIFY(line.write(device->infoCommon.info_pv_damping, 2.0));
    QVERIFY(line.commands().contains(54));
    QCOMPARE(line.sim.device(0).damping, 2.0f);
    QCOMPARE(deviceValue(line, device->infoCommon.info_pv_damping), QVariant(2.0));
    QVERIFY(!changed(line, device->infoCommon.info_pv_damping));
}

void TestDeviceValues::refusedWriteKeepsWhatItDidNotChange_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    QTest::addColumn<bool>("resent"); // the first request unanswered, the resend refused
    SimulatedDevice generic = SimulatedDevice::other(0, 0x26, 0x2601, 0x030370);
    SimulatedDevice lacking = generic;
    lacking.lackingCommands = {14, 16};
    const SimulatedDevice hart5 = SimulatedDevice::hart5(0, 0x26, 0x18, 0x030371);
    for (bool resent : {false, true}) {
        const char *how = resent ? "resent" : "first try";
        QTest::addRow("generic, %s", how) << generic << resent;
        QTest::addRow("lacking 14 and 16, %s", how) << lacking << resent;
        QTest::addRow("HART 5, %s", how) << hart5 << resent;
    }
}

// A tag typed and written, the device refuses command 18 (7): the tag stays an edit marked failed;
// the descriptor and the date the request carried as the device holds them are the device's as
// before, also when the refusal came to a resend.
void TestDeviceValues::refusedWriteKeepsWhatItDidNotChange()
{
    QFETCH(SimulatedDevice, device);
    QFETCH(bool, resent);
    ModelLine line;
    line.add(device);
    QVERIFY(line.search());
    auto *common = line.device<HartDeviceCommon>();
    QVERIFY(common);
    QVERIFY(line.readAll());
    HParameter *tag = common->infoCommon.info_tag;
    const QList<HParameter *> untouched{static_cast<HParameter *>(common->infoCommon.info_descriptor),
                                        static_cast<HParameter *>(common->infoCommon.info_date)};
    const auto state = [&line](HParameter *parameter) {
        return line.read<int>([parameter] { return int(parameter->readState); });
    };
    for (HParameter *parameter : untouched)
        QCOMPARE(state(parameter), int(HParameter::StateRead));
    const QString kept = line.sim.device(0).tag;
    if (resent)
        line.sim.addFailure(Failure::silentOnce(18));
    line.sim.addFailure(Failure::code(7, 18));
    QVERIFY(line.edit(tag, QStringLiteral("REFUSED")));
    line.clear();
    QVERIFY(!line.writeChanged());
    QCOMPARE(line.commands().count(18), resent ? 2 : 1);
    QCOMPARE(line.sim.device(0).tag, kept);
    QVERIFY(changed(line, tag));
    QCOMPARE(state(tag), int(HParameter::StateFailed));
    for (HParameter *parameter : untouched) {
        QCOMPARE(state(parameter), int(HParameter::StateRead));
        QVERIFY(!changed(line, parameter));
    }
    QCOMPARE(pendingKeys(line, common), QStringList{QString::fromLatin1(tag->key)});
}

void TestDeviceValues::factoryFileLeavesTheUsersEdits_data()
{
    QTest::addColumn<bool>("refuse34"); // the device refuses the damping write with code 7
    QTest::newRow("taken") << false;
    QTest::newRow("34 refused") << true;
}

// КИВА Б-H, "Записать заводские параметры из файла" with a descriptor typed and not written: the
// file's values are the procedure's, the descriptor stays the user's. A value the device refused
// is not left behind as an edit for the next "Записать".
void TestDeviceValues::factoryFileLeavesTheUsersEdits()
{
    QFETCH(bool, refuse34);
    QTemporaryDir documents;
    QVERIFY(documents.isValid());
    Configurator::setDocumentsFolder(documents.path());
    Configurator configurator;

    ModelLine line;
    line.addModel(SimTrelB::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelB>();
    QVERIFY(line.readAll());
    HParameter *damping = device->infoCommon.info_pv_damping;
    HParameter *descriptor = device->infoCommon.info_descriptor;
    // The factory file holds damping 4.5; the device then goes back to 0.5.
    QVERIFY(line.write(damping, 4.5));
    const QString path = HartPortActions::factoryConfigPath(device->manufacturerId(), device->expandedDeviceType());
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(saveDeviceConfigFile(device, path));
    QVERIFY(line.write(damping, 0.5));
    QCOMPARE(line.sim.device(0).damping, 0.5f);

    QVERIFY(line.edit(descriptor, QStringLiteral("MINE")));
    const QString heldDescriptor = deviceValue(line, descriptor).toString();
    if (refuse34)
        line.sim.setDeviceHandler(0, 34, [](SimulatedDevice &, const QByteArray &) { return SimReply::fail(7); });
    QCOMPARE(line.run(QStringLiteral("Записать заводские параметры из файла")), !refuse34);

    QCOMPARE(line.sim.device(0).damping, refuse34 ? 0.5f : 4.5f);
    QCOMPARE(line.value(damping), QVariant(refuse34 ? 0.5 : 4.5));
    QCOMPARE(pendingKeys(line, device), QStringList{QString::fromLatin1(descriptor->key)});
    QCOMPARE(line.value(descriptor), QVariant(QStringLiteral("MINE")));
    QCOMPARE(deviceValue(line, descriptor).toString(), heldDescriptor);
}

void TestDeviceValues::editLivesThroughReadsAndProcedures_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    QTest::newRow("generic HART 7") << SimulatedDevice::other(0, 0x1234, 0x5678, 0x000203);
    QTest::newRow("generic HART 5") << SimulatedDevice::hart5(0, 0x26, 0x11, 0x000204);
    SimulatedDevice lacking = SimulatedDevice::other(0, 0x1234, 0x5678, 0x000205);
    lacking.lackingCommands = {14, 16};
    QTest::newRow("lacking 14, 16") << lacking;
    QTest::newRow("КИВА Б-H") << SimulatedDevice::maker(0, SimTrelB::deviceType, 0x000206);
}

// On any device: damping typed and not written lives through "Считать все" and a restart (which
// reopens every menu), the device keeping its own; then "Записать" sends it, and it is the device's.
void TestDeviceValues::editLivesThroughReadsAndProcedures()
{
    QFETCH(SimulatedDevice, device);
    ModelLine line;
    if (device.expandedDeviceType == SimTrelB::deviceType)
        line.addModel(SimTrelB::deviceType, 0, device.deviceId);
    else
        line.add(device);
    QVERIFY(line.search());
    auto *found = line.device<HartDeviceCommon>();
    QVERIFY(found);
    QVERIFY(line.readAll());
    QCOMPARE(pendingKeys(line, found), QStringList());
    HParameter *damping = found->infoCommon.info_pv_damping;
    const float held = line.sim.device(0).damping;

    QVERIFY(line.edit(damping, 7.0));
    const QStringList typed{QString::fromLatin1(damping->key)};
    QCOMPARE(pendingKeys(line, found), typed);
    QVERIFY(line.readAll());
    QCOMPARE(pendingKeys(line, found), typed);
    line.user().add(User::press(HartActionInput::KeyReboot));
    QVERIFY(line.run(QStringLiteral("Перезагрузить устройство")));
    QCOMPARE(pendingKeys(line, found), typed);
    QCOMPARE(line.value(damping), QVariant(7.0));
    QCOMPARE(deviceValue(line, damping), QVariant(double(held)));
    QCOMPARE(line.sim.device(0).damping, held);

    QVERIFY(line.writeChanged());
    QCOMPARE(line.sim.device(0).damping, 7.0f);
    QCOMPARE(pendingKeys(line, found), QStringList());
    QCOMPARE(deviceValue(line, damping), QVariant(7.0));
}

// HART 7: the loop-current mode typed off at address 0, then addresses typed (0 derives the mode
// on): no address derives a mode over the user's, and "Записать" sends the mode as typed.
void TestDeviceValues::typedLoopModeOutlivesTheAddress()
{
    ModelLine line;
    line.add(SimulatedDevice::other(0, 0x1234, 0x5678, 0x000207));
    QVERIFY(line.search());
    auto *device = line.device<HartDeviceCommon>();
    QVERIFY(device);
    QVERIFY(line.readAll());
    QCOMPARE(int(line.sim.device(0).loopCurrentMode), 1);
    ParameterEnum *mode = device->infoCommon.conf_out_current_mode;

    QVERIFY(line.edit(mode, 0));
    QVERIFY(line.edit(device->infoCommon.device_address, 6));
    QVERIFY(line.edit(device->infoCommon.device_address, 0));
    QCOMPARE(line.value(mode), QVariant(0));
    QVERIFY2(line.writeChanged(), qPrintable(line.log.texts().join('\n')));
    QCOMPARE(line.sim.device(0).pollingAddress, 0);
    QCOMPARE(int(line.sim.device(0).loopCurrentMode), 0);
    QCOMPARE(pendingKeys(line, device), QStringList());
}

QTEST_GUILESS_MAIN(TestDeviceValues)
#include "tst_devicevalues_e2e.moc"
