// "Записать" against a device that does not take every write, end to end over the simulated line:
// an edit that hangs on one the device refused is not sent and waits, a read rule never turns a
// refused choice into the device's value, and a write the firmware lacks writes nothing. The
// oracle is the simulated device's memory; the program's side is the device's value under the
// pending edit.
#include "MoldR/devicemoldr.h"
#include "deviceconfigfile.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevicecommon.h"
#include "harthandler.h"
#include "hparameter.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterstring.h"

#include "modelline.h"
#include "simbolka.h"
#include "simbrek.h"
#include "simmodels.h"
#include "simmoldr.h"
#include "simostraa1.h"
#include "simostraa2.h"
#include "simostrab.h"
#include "simostrac.h"

#include <QtTest>
#include <cmath>

namespace {

PortRunner::Options oneAttempt()
{
    // Silence stays silence: no resend hides it.
    PortRunner::Options options;
    options.resend = 0;
    return options;
}

// The keys of the values that hold a pending edit.
QStringList pendingKeys(ModelLine &line, HartDevice *device)
{
    return line.read<QStringList>(
        [device] {
            QStringList keys;
            for (HParameter *parameter : device->carriedValues()) {
                if (parameter->isChanged())
                    keys << QString::fromLatin1(parameter->key);
            }
            keys.sort();
            return keys;
        },
        device);
}

QVariant heldValue(ModelLine &line, const HParameter *parameter)
{
    return line.read<QVariant>([parameter] { return ModelLine::valueOf(parameter, true); });
}

bool changed(ModelLine &line, const HParameter *parameter)
{
    return line.read<bool>([parameter] { return parameter->isChanged(); });
}

// The first value a write carries that is of the type.
HParameter *carried(HartDevice *device, quint16 number, HParameter::Type type)
{
    const HartCommand *command = device->findCommand(number);
    if (!command)
        return nullptr;
    for (const HartCommandData *item : command->requestItems) {
        if (item->itemKind == HartCommandData::ParameterItem && item->parameter && item->parameter->type() == type)
            return item->parameter;
    }
    return nullptr;
}

int linesStartingWith(const LogRecorder &log, const QString &start, const QString &naming = QString())
{
    int count = 0;
    for (const QString &text : log.texts())
        count += text.startsWith(start) && text.contains(naming) ? 1 : 0;
    return count;
}

bool near(float a, float b)
{
    return std::fabs(a - b) <= 1e-5f * qMax(1.0f, std::fabs(b));
}

quint8 outputByte(const ModelLine &line, int offset)
{
    return quint8(line.sim.device(0).memory.value(SimMoldR::output(0)).at(offset));
}

} // namespace

class TestWriteHolds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void rangeWaitsForRefusedUnit_data();
    void rangeWaitsForRefusedUnit();
    void outputUnitWaitsForRefusedAssignment_data();
    void outputUnitWaitsForRefusedAssignment();
    void lackedWriteWritesNothing_data();
    void lackedWriteWritesNothing();
    void likeDeviceRangeWaitsForRefusedUnit_data();
    void likeDeviceRangeWaitsForRefusedUnit();
    void rewriteAllFailsOnLackedEdit_data();
    void rewriteAllFailsOnLackedEdit();
    void deviceUnitUnderPendingEdit_data();
    void deviceUnitUnderPendingEdit();
};

void TestWriteHolds::rangeWaitsForRefusedUnit_data()
{
    QTest::addColumn<quint16>("model");
    QTest::addColumn<int>("unit");         // chosen for PV; a thousandth of the device's unit
    QTest::addColumn<QList<int>>("lacking"); // commands the device lacks
    QTest::addColumn<bool>("silentRead");  // the range read after the write goes unanswered

    QTest::newRow("ОСТРА-А2") << quint16(SimOstraA2::deviceType) << 237 << QList<int>() << false;
    QTest::newRow("ОСТРА-А2 lacking 14, 16")
        << quint16(SimOstraA2::deviceType) << 237 << QList<int>{14, 16} << false;
    QTest::newRow("ОСТРА-В") << quint16(SimOstraC::deviceType) << 237 << QList<int>() << false;
    QTest::newRow("ОСТРА-Б2") << quint16(SimOstraB::deviceTypeB2) << 237 << QList<int>() << false;
    QTest::newRow("КВЕНТ-К") << quint16(SimOstraB::deviceTypeK) << 237 << QList<int>() << false;
    QTest::newRow("БРЕК-Б") << quint16(SimBrek::deviceTypeB) << 45 << QList<int>() << false;
    QTest::newRow("ОСТРА-А1") << quint16(SimOstraA1::deviceType) << 237 << QList<int>() << false;
    QTest::newRow("ОСТРА-А1, 15 unanswered") << quint16(SimOstraA1::deviceType) << 237 << QList<int>() << true;
    QTest::newRow("БОЛК-А") << quint16(SimBolkA::deviceType) << 45 << QList<int>() << false;
    QTest::newRow("БОЛК-А, 15 unanswered") << quint16(SimBolkA::deviceType) << 45 << QList<int>() << true;
}

// A new PV unit chosen (the range follows it as an edit), then "Записать" with the device
// refusing the unit (44, code 7): the range is not sent in the refused unit, the device keeps its
// unit and range, the program shows them as the device's with the user's unit and range still
// pending, and the log says why. Once the device takes writes again, the next "Записать" sends
// both and nothing stays pending.
void TestWriteHolds::rangeWaitsForRefusedUnit()
{
    QFETCH(quint16, model);
    QFETCH(int, unit);
    QFETCH(QList<int>, lacking);
    QFETCH(bool, silentRead);
    ModelLine line(oneAttempt());
    SimulatedDevice simulated = SimModels::make(model, 0, 0x000301);
    for (int number : lacking)
        simulated.lackingCommands.insert(number);
    line.add(simulated);
    QVERIFY(line.search());
    auto *device = line.device<HartDeviceCommon>();
    QVERIFY(device);
    QVERIFY(line.readAll());
    QCOMPARE(pendingKeys(line, device), QStringList());

    HParameter *pvUnit = carried(device, 44, HParameter::TypeEnum);
    QVERIFY(pvUnit);
    const DeviceParameterInfoCommon &info = device->infoCommon;
    const SimulatedDevice before = line.sim.device(0);
    const int heldUnit = before.units[0];
    QCOMPARE(int(before.rangeUnits), heldUnit);
    QCOMPARE(heldValue(line, pvUnit), QVariant(heldUnit));

    QVERIFY(line.edit(pvUnit, unit));
    QVERIFY(changed(line, info.info_pv_range_units));
    const QStringList pending = pendingKeys(line, device);

    Failure refused = Failure::code(7, 44);
    line.sim.setFailure(refused);
    if (silentRead)
        line.sim.addFailure(Failure::silentOnce(15));
    line.clear();
    const bool written = line.writeChanged();

    // The device's values as it holds them, the user's choice on top.
    QCOMPARE(heldValue(line, pvUnit), QVariant(heldUnit));
    QCOMPARE(line.value(pvUnit), QVariant(unit));
    QCOMPARE(pendingKeys(line, device), pending);
    const SimulatedDevice after = line.sim.device(0);
    QCOMPARE(int(after.units[0]), heldUnit);
    QCOMPARE(int(after.rangeUnits), heldUnit);
    QCOMPARE(after.upperRange, before.upperRange);
    QCOMPARE(after.lowerRange, before.lowerRange);
    QCOMPARE(heldValue(line, info.info_pv_range_units), QVariant(heldUnit));
    QCOMPARE(line.value(info.info_pv_range_units), QVariant(unit));
    QCOMPARE(heldValue(line, info.info_pv_range_val_hi), QVariant(double(before.upperRange)));
    QVERIFY(line.commands().contains(44));
    QVERIFY(!line.commands().contains(35));
    QCOMPARE(linesStartingWith(line.log, QStringLiteral("Команда 35 не отправлена: изменение «")), 1);
    QCOMPARE(line.log.count(QStringLiteral("Команда 35 успешно выполнена!")), 0);
    QVERIFY(!written);

    line.sim.setFailure(FailureMode::None);
    line.clear();
    QVERIFY(line.writeChanged());
    const QList<int> sent = line.commands();
    QVERIFY(sent.indexOf(44) >= 0 && sent.indexOf(44) < sent.indexOf(35));
    const SimulatedDevice taken = line.sim.device(0);
    QCOMPARE(int(taken.units[0]), unit);
    QCOMPARE(int(taken.rangeUnits), unit);
    QVERIFY2(near(taken.upperRange, before.upperRange / 1000.0f), qPrintable(QString::number(taken.upperRange)));
    QVERIFY(near(taken.lowerRange, before.lowerRange / 1000.0f));
    QCOMPARE(heldValue(line, pvUnit), QVariant(unit));
    QCOMPARE(pendingKeys(line, device), QStringList());
}

void TestWriteHolds::outputUnitWaitsForRefusedAssignment_data()
{
    QTest::addColumn<quint16>("model");
    QTest::newRow("КАВТОН-ДАЛМ") << quint16(SimMoldR::dalmType);
    QTest::newRow("ТЕСК") << quint16(SimMoldR::teskType);
}

// The first digital output given a variable of another unit, and a set point typed: "Записать"
// with the device refusing the assignment (140, code 7) sends none of the writes that carry the
// output's unit, which is the new variable's; the device keeps its variable and unit, both stay
// pending, and the log says why. Taken on the next "Записать".
void TestWriteHolds::outputUnitWaitsForRefusedAssignment()
{
    QFETCH(quint16, model);
    ModelLine line(oneAttempt());
    line.addModel(model);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    QVERIFY(device);
    QVERIFY(line.readAll());
    DeviceMoldRDigitalOutput &output = device->outputs[0];
    const int heldVariable = outputByte(line, SimMoldR::OutputVariable);
    const int heldUnit = outputByte(line, SimMoldR::OutputUnits);
    QCOMPARE(heldValue(line, output.variable_units), QVariant(heldUnit));

    // A variable the output's type may follow whose unit is not the output's.
    const int variable = line.read<int>([device, &output, heldUnit] {
        for (const ListItem &item : *output.variable_index->items()) {
            const DeviceParameterVariable *record = device->findVariable(quint8(item.code));
            if (record && record->prUnits && record->prUnits->items() && !record->prUnits->items()->isEmpty() &&
                record->prUnits->value() != heldUnit)
                return int(item.code);
        }
        return -1;
    });
    QVERIFY(variable >= 0);
    QVERIFY(line.edit(output.variable_index, variable));
    QVERIFY(changed(line, output.variable_units));
    const int unit = line.value(output.variable_units).toInt();
    QVERIFY(line.edit(output.set_point_value, 12.5));
    const QByteArray heldOutput = line.sim.device(0).memory.value(SimMoldR::output(0));

    line.sim.setFailure(Failure::code(7, 140));
    line.clear();
    const bool written = line.writeChanged();
    QCOMPARE(line.sim.device(0).memory.value(SimMoldR::output(0)), heldOutput);
    QCOMPARE(heldValue(line, output.variable_index), QVariant(heldVariable));
    QCOMPARE(heldValue(line, output.variable_units), QVariant(heldUnit));
    QCOMPARE(line.value(output.variable_units), QVariant(unit));
    QVERIFY(changed(line, output.variable_index));
    QVERIFY(changed(line, output.variable_units));
    QVERIFY(changed(line, output.set_point_value));
    QVERIFY(line.commands().contains(140));
    for (int number : {144, 145, 149, 152})
        QVERIFY2(!line.commands().contains(number), qPrintable(QString::number(number)));
    QCOMPARE(linesStartingWith(line.log, QStringLiteral("Команда 144 не отправлена: изменение «")), 1);
    QVERIFY(!written);

    line.sim.setFailure(FailureMode::None);
    line.clear();
    QVERIFY(line.writeChanged());
    QCOMPARE(int(outputByte(line, SimMoldR::OutputVariable)), variable);
    QCOMPARE(int(outputByte(line, SimMoldR::OutputUnits)), unit);
    QCOMPARE(pendingKeys(line, device), QStringList());
}

void TestWriteHolds::lackedWriteWritesNothing_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    QTest::addColumn<int>("command"); // the write the device lacks
    QTest::addColumn<int>("type");    // of the value typed (HParameter::Type)
    QTest::addColumn<bool>("optional"); // a write the model knows the firmware may lack

    SimulatedDevice brek = SimModels::make(SimBrek::deviceTypeB, 0, 0x000311);
    brek.lackingCommands.insert(175);
    QTest::newRow("БРЕК-Б 175") << brek << 175 << int(HParameter::TypeFloat) << true;
    SimulatedDevice ostra = SimModels::make(SimOstraB::deviceTypeB2, 0, 0x000312);
    ostra.lackingCommands.insert(175);
    QTest::newRow("ОСТРА-Б2 175") << ostra << 175 << int(HParameter::TypeFloat) << true;
    SimulatedDevice hart5 = SimulatedDevice::hart5(0, 0x26, 0x11, 0x000313);
    hart5.lackingCommands.insert(18);
    QTest::newRow("generic HART 5, 18") << hart5 << 18 << int(HParameter::TypeString) << false;
    SimulatedDevice lacking = SimulatedDevice::other(0, 0x1234, 0x5678, 0x000314);
    lacking.lackingCommands = {14, 16, 34};
    QTest::newRow("generic lacking 14, 16, 34") << lacking << 34 << int(HParameter::TypeFloat) << false;
}

// A value typed and "Записать" to a device whose firmware lacks the write (code 64): the device
// keeps its value, the program does not take the typed one as the device's, no line says the
// write succeeded and the task fails. A write the model knows may be lacking is not sent again:
// the next "Записать" says which value stays unwritten and why.
void TestWriteHolds::lackedWriteWritesNothing()
{
    QFETCH(SimulatedDevice, device);
    QFETCH(int, command);
    QFETCH(int, type);
    QFETCH(bool, optional);
    ModelLine line(oneAttempt());
    line.add(device);
    QVERIFY(line.search());
    auto *found = line.device<HartDeviceCommon>();
    QVERIFY(found);
    QVERIFY(line.readAll());
    HParameter *value = carried(found, quint16(command), HParameter::Type(type));
    QVERIFY(value);
    const QVariant held = heldValue(line, value);
    const QVariant typed = type == HParameter::TypeString ? QVariant(QStringLiteral("LACKED"))
                                                         : QVariant(double(float(held.toDouble() + 1.5)));
    const QString name = line.read<QString>([value] { return *value->name(); });
    const QString unwritten = QStringLiteral("Команда %1 не поддерживается устройством: не записано ").arg(command);
    const QString naming = QStringLiteral("«%1»").arg(name);
    const QString success = QStringLiteral("Команда %1 успешно выполнена!").arg(command);
    const QByteArray image = line.sim.device(0).stateImage();

    QVERIFY(line.edit(value, typed));
    line.clear();
    const bool written = line.writeChanged();
    QCOMPARE(line.sim.device(0).stateImage(), image);
    QCOMPARE(heldValue(line, value), held);
    QCOMPARE(line.value(value), typed);
    QVERIFY(changed(line, value));
    QVERIFY(line.commands().contains(command));
    QCOMPARE(line.log.count(success), 0);
    if (optional)
        QCOMPARE(linesStartingWith(line.log, unwritten, naming), 1);
    QVERIFY(!written);

    line.clear();
    QVERIFY(!line.writeChanged());
    QCOMPARE(line.log.count(success), 0);
    QCOMPARE(line.sim.device(0).stateImage(), image);
    QVERIFY(changed(line, value));
    if (optional) {
        QVERIFY(!line.commands().contains(command));
        QCOMPARE(linesStartingWith(line.log, unwritten, naming), 1);
        QCOMPARE(line.log.count(QStringLiteral("Нет изменённых параметров, запись отменена")), 0);
    }
}

void TestWriteHolds::likeDeviceRangeWaitsForRefusedUnit_data()
{
    QTest::addColumn<quint16>("model");
    QTest::addColumn<int>("unit"); // chosen for PV on the selected device; a thousandth of the like one's
    QTest::addColumn<bool>("file"); // the selected device's file loaded into the like one and rewritten
    QTest::newRow("ОСТРА-А2") << quint16(SimOstraA2::deviceType) << 237 << false;
    QTest::newRow("БРЕК-Б") << quint16(SimBrek::deviceTypeB) << 45 << false;
    QTest::newRow("ОСТРА-А2, file") << quint16(SimOstraA2::deviceType) << 237 << true;
}

// "Запись выбранных настроек" from a device that holds another PV unit than its like device, with
// the like device refusing the unit (44, code 7): the range the selected device holds is in the
// refused unit, so it is not sent either; the like device keeps its unit and its range. The same
// for the selected device's file loaded into the like one and "Перезапись всех данных".
void TestWriteHolds::likeDeviceRangeWaitsForRefusedUnit()
{
    QFETCH(quint16, model);
    QFETCH(int, unit);
    QFETCH(bool, file);
    ModelLine line(oneAttempt());
    line.add(SimModels::make(model, 0, 0x000321));
    const int likeIndex = line.add(SimModels::make(model, 1, 0x000322));
    QVERIFY(line.search());
    QCOMPARE(line.devices().size(), 2);
    for (HartDevice *device : line.devices())
        QVERIFY(line.readAll(device));
    auto *selected = line.device<HartDeviceCommon>(0);
    QVERIFY(selected);
    HParameter *pvUnit = carried(selected, 44, HParameter::TypeEnum);
    QVERIFY(pvUnit);
    QVERIFY(line.write(pvUnit, unit, selected));
    QCOMPARE(int(line.sim.device(0).units[0]), unit);
    QCOMPARE(int(line.sim.device(0).rangeUnits), unit);
    QVERIFY(line.readAll(selected));

    const SimulatedDevice before = line.sim.device(likeIndex);
    QVERIFY(int(before.units[0]) != unit);
    Failure refused = Failure::code(7, 44);
    refused.pollingAddress = before.pollingAddress;
    line.sim.setFailure(refused);
    line.clear();
    if (file) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("selected.pelconf"));
        HartDevice *like = line.device(1);
        bool done = false;
        QVERIFY(line.onPort([&](HartHandler &handler) {
            done = saveDeviceConfigFile(selected, path) && loadDeviceConfigFile(like, path);
            if (done)
                handler.rewriteAll(like);
        }));
        QVERIFY(done);
    } else {
        line.writeIntoLikeDevices(selected);
    }

    const SimulatedDevice after = line.sim.device(likeIndex);
    QCOMPARE(int(after.units[0]), int(before.units[0]));
    QCOMPARE(int(after.rangeUnits), int(before.rangeUnits));
    QCOMPARE(after.upperRange, before.upperRange);
    QCOMPARE(after.lowerRange, before.lowerRange);
    QCOMPARE(linesStartingWith(line.log, QStringLiteral("Команда 35 не отправлена: изменение «")), 1);
}

void TestWriteHolds::rewriteAllFailsOnLackedEdit_data()
{
    QTest::addColumn<bool>("writtenFirst"); // "Записать" met the code 64 before
    QTest::newRow("first") << false;
    QTest::newRow("after Записать") << true;
}

// A value typed for a write the firmware lacks (БРЕК-Б without 175), then "Перезапись всех
// данных": the edit cannot reach the device, so the action fails and says which value stays
// unwritten, also once the write is known to be lacking.
void TestWriteHolds::rewriteAllFailsOnLackedEdit()
{
    QFETCH(bool, writtenFirst);
    SimulatedDevice brek = SimModels::make(SimBrek::deviceTypeB, 0, 0x000331);
    brek.lackingCommands.insert(175);
    ModelLine line(oneAttempt());
    line.add(brek);
    QVERIFY(line.search());
    auto *device = line.device<HartDeviceCommon>();
    QVERIFY(device);
    QVERIFY(line.readAll());
    HParameter *value = carried(device, 175, HParameter::TypeFloat);
    QVERIFY(value);
    const QVariant held = heldValue(line, value);
    const QString name = line.read<QString>([value] { return *value->name(); });
    QVERIFY(line.edit(value, double(float(held.toDouble() + 1.5))));
    if (writtenFirst)
        QVERIFY(!line.writeChanged());
    line.clear();
    bool rewritten = true;
    QVERIFY(line.onPort([&](HartHandler &handler) { rewritten = handler.rewriteAllDevices(); }));
    QVERIFY(changed(line, value));
    QCOMPARE(heldValue(line, value), held);
    QCOMPARE(line.log.count(QStringLiteral("Команда 175 успешно выполнена!")), 0);
    QVERIFY(!rewritten);
    QCOMPARE(linesStartingWith(line.log, QStringLiteral("Команда 175 не поддерживается устройством: не записано "),
                               QStringLiteral("«%1»").arg(name)),
             1);
}

void TestWriteHolds::deviceUnitUnderPendingEdit_data()
{
    QTest::addColumn<quint16>("model");
    QTest::addColumn<int>("unit");  // the user's choice, pending
    QTest::addColumn<int>("other"); // what the device takes meanwhile by other means
    QTest::newRow("ОСТРА-А1") << quint16(SimOstraA1::deviceType) << 237 << 7;
    QTest::newRow("ОСТРА-А2") << quint16(SimOstraA2::deviceType) << 237 << 7;
    QTest::newRow("БОЛК-А") << quint16(SimBolkA::deviceType) << 45 << 48;
    QTest::newRow("БРЕК-Б") << quint16(SimBrek::deviceTypeB) << 45 << 48;
}

// A PV unit chosen and not written; the device meanwhile takes another unit by other means (its
// own keys, another master). "Считать все данные" shows the unit the device holds now under the
// user's pending choice.
void TestWriteHolds::deviceUnitUnderPendingEdit()
{
    QFETCH(quint16, model);
    QFETCH(int, unit);
    QFETCH(int, other);
    ModelLine line(oneAttempt());
    line.add(SimModels::make(model, 0, 0x000341));
    QVERIFY(line.search());
    auto *device = line.device<HartDeviceCommon>();
    QVERIFY(device);
    QVERIFY(line.readAll());
    HParameter *pvUnit = carried(device, 44, HParameter::TypeEnum);
    QVERIFY(pvUnit);
    const int original = heldValue(line, pvUnit).toInt();
    QVERIFY(line.edit(pvUnit, unit));
    line.sim.updateDevice(0, [other](SimulatedDevice &simulated) {
        simulated.units[0] = quint8(other);
        simulated.rangeUnits = quint8(other);
        // ОСТРА-А1 keeps its unit in its PAR block, as a position of its table (bar: 7).
        if (simulated.memory.contains(SimOstraA1::par) && other == 7) {
            QByteArray block = simulated.memory.value(SimOstraA1::par);
            block[50] = char(7);
            simulated.memory.insert(SimOstraA1::par, block);
        }
    });
    QVERIFY(line.readAll());
    QCOMPARE(heldValue(line, device->infoCommon.info_pv_range_units), QVariant(other));
    QCOMPARE(heldValue(line, pvUnit), QVariant(other));
    QCOMPARE(line.value(pvUnit), QVariant(unit));
    QVERIFY(changed(line, pvUnit));

    // The user goes back to the unit the device had first: that is a change to write.
    QVERIFY(line.edit(pvUnit, original));
    QVERIFY(changed(line, pvUnit));
    QVERIFY(line.writeChanged());
    QCOMPARE(int(line.sim.device(0).units[0]), original);
    QCOMPARE(heldValue(line, pvUnit), QVariant(original));
}

QTEST_GUILESS_MAIN(TestWriteHolds)
#include "tst_writeholds_e2e.moc"
