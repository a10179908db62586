// Device configuration files between simulated devices: a file of one БОЛК-А loaded into another
// and written, a file loaded back into the device it came from, values that a file may not carry,
// the round trip of an unchanged device (HART 5 and a device lacking commands too), and a polling
// address that another device of the line answers at. What counts is what the simulated devices
// hold afterwards.
#include "Bolk/devicebolka.h"
#include "MoldR/devicemoldr.h"
#include "Ostra/deviceostrac.h"
#include "simmoldr.h"
#include "deviceconfigfile.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevicecommon.h"
#include "harthandler.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "filebytes.h"
#include "modelline.h"
#include "simbolka.h"
#include "simmodels.h"
#include "simostraa2.h"
#include "simostrac.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr quint32 firstId = 0x0B0001;
constexpr quint32 secondId = 0x0B0002;
// The long tag as a device pads it to its field.
const QString paddedLongTag = QStringLiteral("This is M150 rev 7") + QString(14, QLatin1Char(' '));

// A БОЛК-А of the simulator with its own commands.
SimulatedDevice bolk(int pollingAddress, quint32 deviceId)
{
    return SimModels::make(SimBolkA::deviceType, pollingAddress, deviceId);
}

// The file's line of the key replaced by another (appended when the file lacks the key).
QByteArray withLine(QByteArray text, const QByteArray &key, const QByteArray &line)
{
    const int start = text.indexOf('\n' + key + '=');
    if (start < 0)
        return text.insert(text.indexOf("\n\n") + 1, line + '\n');
    const int end = text.indexOf('\n', start + 1);
    return text.replace(start + 1, end - start - 1, line);
}

// The keys of the device's file whose values wait to be written.
QStringList changedKeys(ModelLine &line, HartDevice *device)
{
    QList<HParameter *> all;
    QList<HParameter *> unread;
    collectDeviceParameters(device, all, unread);
    return line.read<QStringList>(
        [&all] {
            QStringList changed;
            for (const HParameter *parameter : qAsConst(all)) {
                if (parameter->isChanged())
                    changed << QString::fromLatin1(parameter->key);
            }
            return changed;
        },
        device);
}

bool save(ModelLine &line, HartDevice *device, const QString &path)
{
    bool saved = false;
    const bool read = line.readAll(device);
    line.onPort([&](HartHandler &) { saved = saveDeviceConfigFile(device, path); });
    if (!read || !saved)
        qWarning("%s", qPrintable(line.log.texts().join('\n')));
    return saved;
}

bool load(ModelLine &line, HartDevice *device, const QString &path)
{
    bool loaded = false;
    return line.onPort([&](HartHandler &) { loaded = loadDeviceConfigFile(device, path); }) && loaded;
}

} // namespace

class TestDeviceConfigFilesEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }
    void init() { QVERIFY(m_dir.isValid()); }

    void fileOfLikeDeviceKeepsIdentity();
    void fileOfSameDeviceRestoresEverything();
    void unchangedDeviceRoundTrip_data();
    void unchangedDeviceRoundTrip();
    void valueOutsideLimitsRefusesFile_data();
    void valueOutsideLimitsRefusesFile();
    void valueOutsideLimitsTakenAsItStands_data();
    void valueOutsideLimitsTakenAsItStands();
    void listOfAnotherValueOfTheFile();
    void unknownKeyIsNamedAndNotTaken_data();
    void unknownKeyIsNamedAndNotTaken();
    void unitsOfTheFilesQuantity_data();
    void unitsOfTheFilesQuantity();
    void pollingAddressOfAnotherDeviceRefused_data();
    void pollingAddressOfAnotherDeviceRefused();
    void refusedWriteOfLoadedFileStaysPending_data();
    void refusedWriteOfLoadedFileStaysPending();
    void hart5OwnFileThenAddressKeepsEdits();
    void loopCurrentModeOfLikeFileIsAnEdit();

private:
    QTemporaryDir m_dir;
};

// Saved at address 0, loaded into the second meter at address 1 and written with "Записать": the
// settings move, the second meter stays at its address with its own names.
void TestDeviceConfigFilesEndToEnd::fileOfLikeDeviceKeepsIdentity()
{
    ModelLine line;
    SimulatedDevice first = bolk(0, firstId);
    first.tag = QStringLiteral("LEVEL-A");
    first.longTag = QStringLiteral("FIRST TANK");
    first.descriptor = QStringLiteral("FIRST");
    first.message = QStringLiteral("FIRST MESSAGE");
    first.finalAssembly = 111;
    first.damping = 2.5f;
    first.upperRange = 3000.0f;
    line.add(first);
    SimulatedDevice second = bolk(1, secondId);
    second.tag = QStringLiteral("LEVEL-B");
    second.longTag = QStringLiteral("SECOND TANK");
    second.descriptor = QStringLiteral("SECOND");
    second.message = QStringLiteral("SECOND MESSAGE");
    second.finalAssembly = 222;
    second.day = 9;
    line.add(second);
    QVERIFY(line.search());
    QCOMPARE(line.devices().size(), 2);
    auto *source = line.device<DeviceBolkA>(0);
    auto *target = line.device<DeviceBolkA>(1);
    QVERIFY(source && target);

    const QString path = m_dir.filePath(QStringLiteral("first.pelconf"));
    QVERIFY(save(line, source, path));
    QVERIFY(line.readAll(target));
    QVERIFY(load(line, target, path));
    QCOMPARE(line.value(target->infoCommon.device_address, target), QVariant(1));
    QCOMPARE(line.value(target->infoCommon.info_tag, target), QVariant(QStringLiteral("LEVEL-B")));
    QVERIFY(line.writeChanged(target));

    const SimulatedDevice written = line.sim.device(1);
    QCOMPARE(written.damping, 2.5f);
    QCOMPARE(written.upperRange, 3000.0f);
    QCOMPARE(written.pollingAddress, 1);
    QCOMPARE(written.tag, QStringLiteral("LEVEL-B"));
    QCOMPARE(written.longTag, QStringLiteral("SECOND TANK"));
    QCOMPARE(written.descriptor, QStringLiteral("SECOND"));
    QCOMPARE(written.message, QStringLiteral("SECOND MESSAGE"));
    QCOMPARE(written.finalAssembly, quint32(222));
    QCOMPARE(int(written.day), 9);
    QCOMPARE(line.sim.device(0).pollingAddress, 0);
    QCOMPARE(line.sim.device(0).tag, QStringLiteral("LEVEL-A"));
}

void TestDeviceConfigFilesEndToEnd::fileOfSameDeviceRestoresEverything()
{
    ModelLine line;
    SimulatedDevice meter = bolk(0, firstId);
    meter.tag = QStringLiteral("LEVEL-A");
    line.add(meter);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBolkA>();
    const QString path = m_dir.filePath(QStringLiteral("same.pelconf"));
    QVERIFY(save(line, device, path));

    line.sim.updateDevice(0, [](SimulatedDevice &d) {
        d.tag = QStringLiteral("CHANGED");
        d.message = QStringLiteral("SOMEBODY CHANGED IT");
        d.damping = 7.5f;
    });
    QVERIFY(line.readAll(device));
    QVERIFY(load(line, device, path));
    QVERIFY(line.writeChanged(device));
    QCOMPARE(line.sim.device(0).tag, QStringLiteral("LEVEL-A"));
    QCOMPARE(line.sim.device(0).message, QStringLiteral("HART SIMULATOR"));
    QCOMPARE(line.sim.device(0).damping, 1.0f);
}

void TestDeviceConfigFilesEndToEnd::unchangedDeviceRoundTrip_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    SimulatedDevice meter = bolk(1, firstId);
    meter.longTag = paddedLongTag;
    meter.tag = QStringLiteral("  LT 1  ");
    meter.descriptor = QStringLiteral(" LEVEL ");
    QTest::newRow("БОЛК-А, texts with blanks") << meter;
    // Served by the generic device: its maker is one byte of command 0.
    QTest::newRow("HART 5 at address 1") << SimulatedDevice::hart5(1, 0x26, 0x18, secondId);
    SimulatedDevice lacking = SimulatedDevice::other(0, 0x26, 0x2618, secondId);
    lacking.lackingCommands = {16, 20};
    QTest::newRow("lacking commands") << lacking;
}

// Saved and loaded back at once, a device has nothing that "Записать" would write.
void TestDeviceConfigFilesEndToEnd::unchangedDeviceRoundTrip()
{
    QFETCH(SimulatedDevice, device);
    ModelLine line;
    line.add(device);
    QVERIFY(line.search());
    HartDevice *found = line.device();
    const QString path = m_dir.filePath(QStringLiteral("unchanged.pelconf"));
    QVERIFY(save(line, found, path));
    // A HART 5 device never tells its response preamble count: that value is the program's own.
    const QStringList before = changedKeys(line, found);
    QVERIFY(before.isEmpty() || before == QStringList(QStringLiteral("infoCommon.info_prb_response")));
    QVERIFY2(load(line, found, path), qPrintable(line.log.texts().join('\n')));
    QCOMPARE(changedKeys(line, found), before);
}

void TestDeviceConfigFilesEndToEnd::valueOutsideLimitsRefusesFile_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("problem");
    QTest::newRow("polling address") << QByteArray("infoCommon.device_address=200")
                                     << QStringLiteral(
                                            "Значение параметра «Адрес опроса» вне пределов от 0 до 63");
    // A code its 8-bit field cannot hold would reach the device as another.
    QTest::newRow("range units wider than the field")
        << QByteArray("infoCommon.info_pv_range_units=999")
        << QStringLiteral("Значение параметра «Единицы диапазона» не помещается в поле команды записи");
    QTest::newRow("tag longer than its field")
        << QByteArray("infoCommon.info_tag=ABCDEFGHIJKLMNOPQRSTUVWXYZ") << QStringLiteral("длиннее 8 знаков");
    QTest::newRow("letters packed ASCII lacks")
        << QByteArray("infoCommon.info_message=lower case") << QStringLiteral("содержит знаки");
    QTest::newRow("NUL byte") << QByteArray("infoCommon.info_message=AB\0CD", 29)
                              << QStringLiteral("содержит нулевой байт");
    QTest::newRow("no number") << QByteArray("conf_hold_time=soon") << QStringLiteral("Файл повреждён");
}

// One value the parameter cannot take refuses the whole file, names the key and the value, and
// leaves every value as the device gave it: the good values before it are not taken either.
void TestDeviceConfigFilesEndToEnd::valueOutsideLimitsRefusesFile()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, problem);
    ModelLine bus;
    bus.add(bolk(0, firstId));
    QVERIFY(bus.search());
    auto *device = bus.device<DeviceBolkA>();
    const QString path = m_dir.filePath(QStringLiteral("limits.pelconf"));
    QVERIFY(save(bus, device, path));
    QByteArray text =
        withLine(readFileBytes(path), "infoCommon.info_descriptor", "infoCommon.info_descriptor=TAKEN");
    // Several lines: the last is the one refused.
    for (const QByteArray &each : line.split('\n'))
        text = withLine(text, each.left(each.indexOf('=')), each);
    line = line.mid(line.lastIndexOf('\n') + 1);
    QVERIFY(writeFileBytes(path, text));

    bus.log.clear();
    QVERIFY(!load(bus, device, path));
    QString shown = QString::fromUtf8(line);
    shown.replace(QChar(0), QStringLiteral("\\0"));
    const QStringList texts = bus.log.texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().contains(problem), qPrintable(texts.first()));
    QVERIFY2(texts.first().endsWith(QStringLiteral(": ") + shown), qPrintable(texts.first()));
    QCOMPARE(changedKeys(bus, device), QStringList());
}

void TestDeviceConfigFilesEndToEnd::valueOutsideLimitsTakenAsItStands_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("held"); // the simulator's value it goes to: 0 damping, 1 upper range, 2 range unit; -1 none
    QTest::addColumn<int>("kind"); // 0 БОЛК-А, 1 a HART 5 device, 2 a device lacking 14 and 16
    QTest::newRow("damping 6000") << QByteArray("infoCommon.info_pv_damping=6000")
                                  << QStringLiteral("Значение параметра «Демпфирование» вне пределов от 0 до 5000") << 0 << 0;
    QTest::newRow("damping 1e9") << QByteArray("infoCommon.info_pv_damping=1e9")
                                 << QStringLiteral("Значение параметра «Демпфирование» вне пределов от 0 до 5000") << 0 << 0;
    for (int kind : {1, 2})
        QTest::newRow(kind == 1 ? "damping 6000, HART 5" : "damping 6000, lacking commands")
            << QByteArray("infoCommon.info_pv_damping=6000")
            << QStringLiteral("Значение параметра «Демпфирование» вне пределов от 0 до 5000") << 0 << kind;
    QTest::newRow("upper range beyond the sensor")
        << QByteArray("infoCommon.info_pv_range_val_hi=1e30")
        << QStringLiteral("Значение параметра «Максимум преобразования PV» вне пределов от 0 до 6000") << 1 << 0;
    // The sensor limits are in millimetres: 6000 mm are 6 m.
    QTest::newRow("upper range in metres beyond the sensor")
        << QByteArray("infoCommon.info_pv_range_units=45\ninfoCommon.info_pv_range_val_hi=1e6")
        << QStringLiteral("Значение параметра «Максимум преобразования PV» вне пределов от 0 до 6") << 1 << 0;
    QTest::newRow("negative hold time") << QByteArray("conf_hold_time=-100")
                                        << QStringLiteral("Значение параметра «Время удержания» вне пределов от 0 до 3.402823e+38") << -1 << 0;
    // kPa is a unit of another quantity than the level's.
    QTest::newRow("range unit of another quantity")
        << QByteArray("infoCommon.info_pv_range_units=12")
        << QStringLiteral("Значения параметра «Единицы диапазона» нет в его списке") << 2 << 0;
}

// A file of another device of the type holding a number outside the program's limits or a code its
// list lacks (another program or wider firmware put it there): the file loads, the value is the
// like device's edit as it stands, never bounded into another number, and the log says so. Written,
// the device gets that very number, or refuses it and the edit stays.
void TestDeviceConfigFilesEndToEnd::valueOutsideLimitsTakenAsItStands()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, notice);
    QFETCH(int, held);
    QFETCH(int, kind);
    const auto make = [kind](int address, quint32 id) {
        if (kind == 1)
            return SimulatedDevice::hart5(address, 0x26, 0x18, id);
        if (kind == 0)
            return bolk(address, id);
        SimulatedDevice lacking = SimulatedDevice::other(address, 0x26, 0x2618, id);
        lacking.lackingCommands = {14, 16};
        return lacking;
    };
    ModelLine bus;
    bus.add(make(0, firstId));
    bus.add(make(1, secondId));
    QVERIFY(bus.search());
    HartDevice *source = bus.device(0);
    HartDevice *device = bus.device(1);
    QVERIFY(source && device);
    const QString path = m_dir.filePath(QStringLiteral("outside.pelconf"));
    QVERIFY(save(bus, source, path));
    QByteArray text = readFileBytes(path);
    for (const QByteArray &each : line.split('\n'))
        text = withLine(text, each.left(each.indexOf('=')), each);
    QVERIFY(writeFileBytes(path, text));
    line = line.mid(line.lastIndexOf('\n') + 1);
    const QByteArray key = line.left(line.indexOf('='));
    const double number = line.mid(line.indexOf('=') + 1).toDouble();
    QVERIFY(bus.readAll(device));

    bus.log.clear();
    QVERIFY2(load(bus, device, path), qPrintable(bus.log.texts().join('\n')));
    const QString noticed = bus.log.texts().join('\n');
    QVERIFY2(noticed.contains(notice + QStringLiteral(": ") + QString::fromLatin1(line) +
                              QStringLiteral("; взято из файла как есть")),
             qPrintable(noticed));
    QList<HParameter *> all;
    QList<HParameter *> unread;
    QVERIFY(collectDeviceParameters(device, all, unread));
    const auto found = std::find_if(all.cbegin(), all.cend(), [&key](const HParameter *p) { return p->key == key; });
    QVERIFY(found != all.cend());
    HParameter *parameter = *found;
    const bool isFloat = parameter->type() == HParameter::TypeFloat;
    const auto asLoaded = [isFloat](double value) { return isFloat ? double(float(value)) : value; };
    QCOMPARE(bus.value(parameter, device).toDouble(), asLoaded(number));
    QVERIFY(changedKeys(bus, device).contains(QString::fromLatin1(key)));

    const SimulatedDevice before = bus.sim.device(1);
    const auto simValue = [held](const SimulatedDevice &d) {
        return held == 0 ? double(d.damping) : held == 1 ? double(d.upperRange) : double(d.rangeUnits);
    };
    const bool written = bus.writeChanged(device);
    if (held < 0)
        return;
    // The meter's word decides: it holds the file's number, or it refused and the edit waits.
    const double now = simValue(bus.sim.device(1));
    if (now == asLoaded(number))
        return;
    QVERIFY2(!written, qPrintable(QString::number(now)));
    QCOMPARE(now, simValue(before));
    QVERIFY(changedKeys(bus, device).contains(QString::fromLatin1(key)));
    QCOMPARE(bus.value(parameter, device).toDouble(), asLoaded(number));
}

// A misspelt key (or one of another version) in the device's section: the rest of the file is
// taken and written, the line is named in the log with its value, which the device never gets.
void TestDeviceConfigFilesEndToEnd::unknownKeyIsNamedAndNotTaken_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    QTest::newRow("БОЛК-А") << bolk(0, firstId);
    QTest::newRow("HART 5") << SimulatedDevice::hart5(0, 0x26, 0x18, secondId);
    SimulatedDevice lacking = SimulatedDevice::other(0, 0x26, 0x2618, secondId);
    lacking.lackingCommands = {14, 16};
    QTest::newRow("lacking commands") << lacking;
}

void TestDeviceConfigFilesEndToEnd::unknownKeyIsNamedAndNotTaken()
{
    QFETCH(SimulatedDevice, device);
    ModelLine bus;
    bus.add(device);
    QVERIFY(bus.search());
    HartDevice *found = bus.device();
    const QString path = m_dir.filePath(QStringLiteral("misspelt.pelconf"));
    QVERIFY(save(bus, found, path));
    const float damping = bus.sim.device(0).damping;
    QByteArray text = withLine(readFileBytes(path), "infoCommon.info_descriptor", "infoCommon.info_descriptor=TAKEN");
    QVERIFY(text.contains("\ninfoCommon.info_pv_damping="));
    text = withLine(text, "infoCommon.info_pv_damping", "infoCommon.info_pv_dampnig=4");
    QVERIFY(writeFileBytes(path, text));

    bus.log.clear();
    QVERIFY(load(bus, found, path));
    const QStringList texts = bus.log.texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().contains(QStringLiteral("не взяты")) &&
                 texts.first().contains(QStringLiteral("другой версии программы")) &&
                 texts.first().contains(QStringLiteral("«infoCommon.info_pv_dampnig=4»")),
             qPrintable(texts.first()));
    QCOMPARE(bus.log.entries().first().level, 0);
    QVERIFY(bus.writeChanged(found));
    QCOMPARE(bus.sim.device(0).descriptor, QStringLiteral("TAKEN"));
    QCOMPARE(bus.sim.device(0).damping, damping);
}

// A digital output's variable is checked against the list its type in the file selects: the
// device's own file with a pulse output on forward volume loads after the output became a
// frequency output (whose list lacks that variable), and brings the pulse output back.
void TestDeviceConfigFilesEndToEnd::listOfAnotherValueOfTheFile()
{
    ModelLine bus;
    bus.add(SimModels::make(SimMoldR::dalmType, 0, firstId));
    const auto setOutput = [&bus](quint8 type, quint8 variable) {
        bus.sim.updateDevice(0, [=](SimulatedDevice &d) {
            QByteArray &block = d.memory[SimMoldR::output(1)];
            block[1] = char(type);
            block[2] = char(variable);
        });
    };
    setOutput(DeviceMoldR::OutputPulse, 2);
    QVERIFY(bus.search());
    auto *device = bus.device<DeviceMoldR>();
    QVERIFY(device);
    const QString path = m_dir.filePath(QStringLiteral("output.pelconf"));
    QVERIFY(save(bus, device, path));
    QVERIFY(readFileBytes(path).contains("1digitalOut.variable_index=2\n"));

    setOutput(DeviceMoldR::OutputFrequency, 0);
    QVERIFY(bus.readAll(device));
    DeviceMoldRDigitalOutput &o = device->outputs[1];
    QCOMPARE(bus.read<int>([&o] { return int(o.output_type->value()); }, device), int(DeviceMoldR::OutputFrequency));

    bus.log.clear();
    QVERIFY2(load(bus, device, path), qPrintable(bus.log.texts().join('\n')));
    QCOMPARE(bus.read<int>([&o] { return int(o.output_type->value()); }, device), int(DeviceMoldR::OutputPulse));
    QCOMPARE(bus.read<int>([&o] { return int(o.variable_index->value()); }, device), 2);
    QVERIFY(changedKeys(bus, device).contains(QStringLiteral("1digitalOut.variable_index")));

    // A variable the file's own type cannot follow is taken as it stands, with a word in the log:
    // the meter judges it when it is written.
    QVERIFY(writeFileBytes(path, withLine(readFileBytes(path), "1digitalOut.variable_index",
                                          "1digitalOut.variable_index=0")));
    bus.log.clear();
    QVERIFY(load(bus, device, path));
    QVERIFY2(bus.log.texts().join('\n').contains(
                 QStringLiteral("нет в его списке: 1digitalOut.variable_index=0; взято из файла как есть")),
             qPrintable(bus.log.texts().join('\n')));
    QCOMPARE(bus.read<int>([&o] { return int(o.variable_index->value()); }, device), 0);
}

void TestDeviceConfigFilesEndToEnd::unitsOfTheFilesQuantity_data()
{
    QTest::addColumn<bool>("pressureAtLoad"); // else the flow stays PV, its unit then "-"
    QTest::addColumn<QByteArray>("line");     // put into the file; empty for none
    QTest::addColumn<QString>("notice");      // what the log says of a code the file's list lacks
    // The file's flow PV in % loads after the PV became the pressure, whose units lack %.
    QTest::newRow("flow PV after the PV became pressure") << true << QByteArray() << QString();
    // The PV is the pressure in the file: % is none of its units, though the device's flow has it.
    QTest::newRow("pressure PV in percent")
        << false << QByteArray("measure_pv_mode=0")
        << QStringLiteral("Значения параметра «Единица» нет в его списке: 246varData.prUnits=57");
    // The file's PV is the flow; kPa is the pressure's unit, though the device's PV unit is kPa by now.
    QTest::newRow("flow PV in kPa")
        << true << QByteArray("246varData.prUnits=12")
        << QStringLiteral("Значения параметра «Единица» нет в его списке: 246varData.prUnits=12");
    QTest::newRow("flow range in kPa")
        << true << QByteArray("infoCommon.info_pv_range_units=12")
        << QStringLiteral(
               "Значения параметра «Единицы диапазона» нет в его списке: infoCommon.info_pv_range_units=12");
}

// ОСТРА-В's PV is the pressure, the flow or the level, and its units (the range's too) are those of
// the quantity: a file is checked against the units of the quantity the file itself chooses, and a
// unit of another is taken as it stands with a word in the log.
void TestDeviceConfigFilesEndToEnd::unitsOfTheFilesQuantity()
{
    QFETCH(bool, pressureAtLoad);
    QFETCH(QByteArray, line);
    QFETCH(QString, notice);
    ModelLine bus;
    bus.add(SimModels::make(SimOstraC::deviceType, 0, firstId));
    QVERIFY(bus.search());
    auto *device = bus.device<DeviceOstraC>();
    QVERIFY(device);
    ParameterEnum *pvMode = device->shared.measure_pv_mode;
    ParameterEnum *pvUnit = device->variableByCode(246).prUnits;
    QVERIFY(bus.readAll(device));
    QVERIFY2(bus.write(pvMode, 1), qPrintable(bus.log.texts().join('\n')));
    QCOMPARE(bus.readBack(pvUnit), QVariant(57));
    const QString path = m_dir.filePath(QStringLiteral("flow.pelconf"));
    QVERIFY(save(bus, device, path));
    QByteArray text = readFileBytes(path);
    QVERIFY(text.contains("\n246varData.prUnits=57\n"));
    QVERIFY(text.contains("\ninfoCommon.info_pv_range_units=57\n"));
    if (!line.isEmpty())
        QVERIFY(writeFileBytes(path, withLine(text, line.left(line.indexOf('=')), line)));

    if (pressureAtLoad)
        QVERIFY(bus.write(pvMode, 0));
    else
        QVERIFY(bus.write(pvUnit, 240));
    QVERIFY(bus.readAll(device));
    QCOMPARE(bus.value(pvUnit, device), QVariant(pressureAtLoad ? 12 : 240));

    bus.log.clear();
    const bool loaded = load(bus, device, path);
    const QString log = bus.log.texts().join('\n');
    QVERIFY2(loaded, qPrintable(log));
    if (notice.isEmpty()) {
        QVERIFY2(!log.contains(QStringLiteral("как есть")), qPrintable(log));
        QCOMPARE(bus.value(pvMode, device), QVariant(1));
        QCOMPARE(bus.value(pvUnit, device), QVariant(57));
        const QStringList changed = changedKeys(bus, device);
        QVERIFY2(changed.contains(QStringLiteral("246varData.prUnits")), qPrintable(changed.join(' ')));
        return;
    }
    // Taken as it stands, never another code in its place; the log says which.
    QVERIFY2(log.contains(notice + QStringLiteral("; взято из файла как есть")), qPrintable(log));
    const QByteArray key = line.left(line.indexOf('='));
    const int code = line.mid(line.indexOf('=') + 1).toInt();
    const QList<HParameter *> all = {pvMode, pvUnit, device->infoCommon.info_pv_range_units};
    for (const HParameter *p : all) {
        if (p->key == key)
            QCOMPARE(bus.value(p, device), QVariant(code));
    }
}

// A write of a polling address at which another device of the line answers would put two
// instruments on one address; it is refused and both are named.
void TestDeviceConfigFilesEndToEnd::pollingAddressOfAnotherDeviceRefused_data()
{
    QTest::addColumn<SimulatedDevice>("first");
    QTest::addColumn<SimulatedDevice>("second");
    QTest::newRow("БОЛК-А") << bolk(0, firstId) << bolk(1, secondId);
    // Command 6 carries the address alone.
    QTest::newRow("HART 5") << SimulatedDevice::hart5(0, 0x26, 0x18, firstId)
                            << SimulatedDevice::hart5(1, 0x26, 0x18, secondId);
}

void TestDeviceConfigFilesEndToEnd::pollingAddressOfAnotherDeviceRefused()
{
    QFETCH(SimulatedDevice, first);
    QFETCH(SimulatedDevice, second);
    ModelLine line;
    line.add(first);
    line.add(second);
    QVERIFY(line.search());
    auto *device = line.device<HartDeviceCommon>(1);
    QVERIFY(device);
    QVERIFY(line.readAll(device));
    line.clear();
    QVERIFY(!line.write(device->infoCommon.device_address, 0, device));
    QVERIFY(!line.commands().contains(6));
    QCOMPARE(line.sim.device(1).pollingAddress, 1);
    const QString text =
        QStringLiteral("Адрес опроса 0 не записан в устройство «%1» (адрес 1, ID %2): по этому адресу "
                       "отвечает устройство «%1» (адрес 0, ID %3)")
            .arg(device->modelName)
            .arg(secondId)
            .arg(firstId);
    QVERIFY2(line.log.count(text) == 1, qPrintable(line.log.texts().join('\n')));

    // A free address is taken.
    QVERIFY(line.write(device->infoCommon.device_address, 2, device));
    QCOMPARE(line.sim.device(1).pollingAddress, 2);
}

void TestDeviceConfigFilesEndToEnd::refusedWriteOfLoadedFileStaysPending_data()
{
    QTest::addColumn<SimulatedDevice>("first");
    QTest::addColumn<SimulatedDevice>("second");
    const SimulatedDevice generic = SimulatedDevice::other(0, 0x26, 0x2601, 0x0C0001);
    SimulatedDevice lacking = generic;
    lacking.lackingCommands = {14, 16};
    const auto at1 = [](SimulatedDevice d, quint32 id) {
        d.pollingAddress = 1;
        d.deviceId = id;
        return d;
    };
    QTest::newRow("generic") << generic << at1(generic, 0x0C0002);
    QTest::newRow("lacking 14 and 16") << lacking << at1(lacking, 0x0C0003);
    QTest::newRow("HART 5") << SimulatedDevice::hart5(0, 0x26, 0x18, 0x0C0004)
                            << SimulatedDevice::hart5(1, 0x26, 0x18, 0x0C0005);
    QTest::newRow("ОСТРА-А2") << SimModels::make(SimOstraA2::deviceType, 0, 0x0C0006)
                              << SimModels::make(SimOstraA2::deviceType, 1, 0x0C0007);
}

// A file loaded into a device is an edit of it until the device takes it: a refused "Записать"
// leaves the device's value as its value and the file's as the edit, and a file saved meanwhile
// holds the device's value.
void TestDeviceConfigFilesEndToEnd::refusedWriteOfLoadedFileStaysPending()
{
    QFETCH(SimulatedDevice, first);
    QFETCH(SimulatedDevice, second);
    first.damping = 2.5f;
    second.damping = 1.25f;
    ModelLine line;
    line.add(first);
    line.add(second);
    QVERIFY(line.search());
    auto *source = line.device<HartDeviceCommon>(0);
    auto *device = line.device<HartDeviceCommon>(1);
    QVERIFY(source && device);
    const QString path = m_dir.filePath(QStringLiteral("loaded-%1.pelconf").arg(QTest::currentDataTag()));
    QVERIFY(save(line, source, path));
    QVERIFY(line.readAll(device));
    QVERIFY(load(line, device, path));

    Failure refusal = Failure::code(7, 34);
    refusal.pollingAddress = 1;
    line.sim.setFailure(refusal);
    QVERIFY(!line.writeChanged(device));
    QCOMPARE(line.sim.device(1).damping, 1.25f);
    ParameterFloat *damping = device->infoCommon.info_pv_damping;
    const QVariantList shown = line.read<QVariantList>(
        [damping] { return QVariantList{ModelLine::valueOf(damping, true), ModelLine::valueOf(damping), damping->isChanged()}; },
        device);
    QCOMPARE(shown.at(0).toDouble(), 1.25);
    QCOMPARE(shown.at(1).toDouble(), 2.5);
    QVERIFY(shown.at(2).toBool());

    const QString own = m_dir.filePath(QStringLiteral("own-%1.pelconf").arg(QTest::currentDataTag()));
    bool saved = false;
    QVERIFY(line.onPort([&](HartHandler &) { saved = saveDeviceConfigFile(device, own); }));
    QVERIFY(saved);
    QFile file(own);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("\ninfoCommon.info_pv_damping=1.25\n"), text.constData());

    line.sim.clearFailures();
    QVERIFY(line.writeChanged(device));
    QCOMPARE(line.sim.device(1).damping, 2.5f);
    QVERIFY(!line.read<bool>([damping] { return damping->isChanged(); }, device));
}

// A HART 5 device's own file loaded back: the address command carries no loop-current mode, so the
// mode the device sets by itself never becomes an edit nobody can write, and a polling address typed
// afterwards is written alone and leaves no other edit dropped or made.
void TestDeviceConfigFilesEndToEnd::hart5OwnFileThenAddressKeepsEdits()
{
    ModelLine line;
    line.add(SimulatedDevice::hart5(0, 0x26, 0x18, firstId));
    QVERIFY(line.search());
    auto *device = line.device<HartDeviceCommon>();
    QVERIFY(device);
    const QString path = m_dir.filePath(QStringLiteral("hart5-own.pelconf"));
    QVERIFY(save(line, device, path));
    QVERIFY2(load(line, device, path), qPrintable(line.log.texts().join('\n')));
    ParameterEnum *mode = device->infoCommon.conf_out_current_mode;
    QVERIFY(!line.read<bool>([mode] { return mode->isChanged(); }, device));

    QVERIFY(line.edit(device->infoCommon.device_address, 3, device));
    QVERIFY(!line.read<bool>([mode] { return mode->isChanged(); }, device));
    QVERIFY2(line.writeChanged(device), qPrintable(line.log.texts().join('\n')));
    QCOMPARE(line.sim.device(0).pollingAddress, 3);
    QCOMPARE(int(device->pollingAddress()), 3);
    QVERIFY(line.read<bool>([mode] { return !mode->isChanged(); }, device));
}

// The source drives its loop current, the like device at another address does not: the file's
// mode wins over the one the address derives, and it is the like device's edit until written.
void TestDeviceConfigFilesEndToEnd::loopCurrentModeOfLikeFileIsAnEdit()
{
    ModelLine line;
    line.add(bolk(0, firstId));
    SimulatedDevice second = bolk(1, secondId);
    second.loopCurrentMode = 0;
    line.add(second);
    QVERIFY(line.search());
    QCOMPARE(line.devices().size(), 2);
    auto *source = line.device<DeviceBolkA>(0);
    auto *target = line.device<DeviceBolkA>(1);
    QVERIFY(source && target);

    const QString path = m_dir.filePath(QStringLiteral("loop-mode.pelconf"));
    QVERIFY(save(line, source, path));
    QVERIFY(line.readAll(target));
    QVERIFY2(load(line, target, path), qPrintable(line.log.texts().join('\n')));
    QCOMPARE(line.value(target->infoCommon.conf_out_current_mode, target), QVariant(1));
    QVERIFY(changedKeys(line, target).contains(QStringLiteral("infoCommon.conf_out_current_mode")));
    QVERIFY2(line.writeChanged(target), qPrintable(line.log.texts().join('\n')));
    QCOMPARE(int(line.sim.device(1).loopCurrentMode), 1);
    QCOMPARE(line.sim.device(1).pollingAddress, 1);
    QVERIFY(changedKeys(line, target).isEmpty());
}

QTEST_MAIN(TestDeviceConfigFilesEndToEnd)
#include "tst_deviceconfigfiles_e2e.moc"
