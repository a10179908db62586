// What leaves a device for like devices or a file is what the device holds, against simulated
// devices: damping typed on the selected device and not written goes nowhere and stays pending.
// What a copy or a file puts into a device is an edit of that device until the device takes it; a
// value the device holds goes on as it is, also past the program's limits.
#include "deviceconfigfile.h"
#include "hartdevicecommon.h"
#include "harthandler.h"
#include "hartportactions.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "modelline.h"
#include "simmodels.h"
#include "simostraa1.h"
#include "simostraa2.h"
#include "simtrelb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two like devices of each kind: the selected one at address 0, the like one at 1.
void addPairs()
{
    QTest::addColumn<SimulatedDevice>("first");
    QTest::addColumn<SimulatedDevice>("second");
}

struct Pair
{
    const char *name;
    SimulatedDevice first;
    SimulatedDevice second;
};

QList<Pair> likePairs()
{
    const SimulatedDevice generic = SimulatedDevice::other(0, 0x26, 0x2601, 0x030301);
    SimulatedDevice lacking = generic;
    lacking.lackingCommands = {14, 16};
    const auto at1 = [](SimulatedDevice d, quint32 id) {
        d.pollingAddress = 1;
        d.deviceId = id;
        return d;
    };
    return {{"generic", generic, at1(generic, 0x030302)},
            {"lacking 14 and 16", lacking, at1(lacking, 0x030303)},
            {"HART 5", SimulatedDevice::hart5(0, 0x26, 0x18, 0x030304), SimulatedDevice::hart5(1, 0x26, 0x18, 0x030305)},
            {"ОСТРА-А2", SimModels::make(SimOstraA2::deviceType, 0, 0x030308),
             SimModels::make(SimOstraA2::deviceType, 1, 0x030309)}};
}

void addPairRows()
{
    addPairs();
    for (const Pair &pair : likePairs())
        QTest::newRow(pair.name) << pair.first << pair.second;
}

QString named(const HartDevice *device)
{
    return QStringLiteral("Настройки не записаны в устройство «%1» (адрес %2)")
        .arg(device->modelName)
        .arg(device->pollingAddress());
}

} // namespace

class TestPendingCopies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copiesHoldWhatTheDeviceHolds_data();
    void copiesHoldWhatTheDeviceHolds();
    void refusedCopyStaysAnEdit_data();
    void refusedCopyStaysAnEdit();
    void unreadLikeDeviceIsReadFirst();
    void heldValuePastLimitsGoesOnAsItIs_data();
    void heldValuePastLimitsGoesOnAsItIs();
    void copyFaults_data();
    void copyFaults();
    void middleLikeDeviceSilent();
    void staleOwnValuesStay_data();
    void staleOwnValuesStay();
    void menuReadKeepsEdit_data();
    void menuReadKeepsEdit();
    void untoldValuesStayUnsent_data();
    void untoldValuesStayUnsent();
    void untoldValueChosenIsEdit_data();
    void untoldValueChosenIsEdit();

private:
    QTemporaryDir m_dir;
};

void TestPendingCopies::initTestCase()
{
    ModelLine::setUpProgram();
    QVERIFY(m_dir.isValid());
}

void TestPendingCopies::copiesHoldWhatTheDeviceHolds_data()
{
    QTest::addColumn<SimulatedDevice>("first");
    QTest::addColumn<SimulatedDevice>("second");
    const SimulatedDevice generic = SimulatedDevice::other(0, 0x26, 0x2601, 0x030301);
    SimulatedDevice lacking = generic;
    lacking.lackingCommands = {14, 16};
    const auto at1 = [](SimulatedDevice d, quint32 id) {
        d.pollingAddress = 1;
        d.deviceId = id;
        return d;
    };
    QTest::newRow("generic") << generic << at1(generic, 0x030302);
    QTest::newRow("lacking 14 and 16") << lacking << at1(lacking, 0x030303);
    QTest::newRow("HART 5") << SimulatedDevice::hart5(0, 0x26, 0x18, 0x030304)
                            << SimulatedDevice::hart5(1, 0x26, 0x18, 0x030305);
    QTest::newRow("КИВА Б-H") << SimModels::make(SimTrelB::deviceType, 0, 0x030306)
                              << SimModels::make(SimTrelB::deviceType, 1, 0x030307);
}

void TestPendingCopies::copiesHoldWhatTheDeviceHolds()
{
    QFETCH(SimulatedDevice, first);
    QFETCH(SimulatedDevice, second);
    ModelLine line;
    QVERIFY(line.searchPair(first, second, true));
    auto *selected = line.device<HartDeviceCommon>(0);
    const float held = line.sim.device(0).damping;
    ParameterFloat *damping = selected->infoCommon.info_pv_damping;
    QVERIFY(line.edit(damping, 7.0, selected));

    // A tag typed on the like device and not written is that device's own edit: no copy sends it.
    auto *like = line.device<HartDeviceCommon>(1);
    QVERIFY(like);
    ParameterString *tag = like->infoCommon.info_tag;
    const QString likeTag = line.sim.device(1).tag;
    QVERIFY(line.edit(tag, QStringLiteral("MINE"), like));

    // Into like devices: the second takes what the first holds; the first keeps its edit.
    line.sim.updateDevice(1, [](SimulatedDevice &d) { d.damping = 3.25f; });
    QVERIFY(line.writeIntoLikeDevices(selected));
    QCOMPARE(line.sim.device(1).damping, held);
    QCOMPARE(line.sim.device(0).damping, held);
    QCOMPARE(line.value(damping, selected).toDouble(), 7.0);
    QVERIFY(line.read<bool>([damping] { return damping->isChanged(); }, selected));
    QCOMPARE(line.sim.device(1).tag, likeTag);
    QCOMPARE(line.value(tag, like).toString(), QStringLiteral("MINE"));
    QVERIFY(line.read<bool>([tag] { return tag->isChanged(); }, like));

    // Into a file: the device's value, and a word that the edit is not in it.
    const QString path = m_dir.filePath(QStringLiteral("pending.pelconf"));
    line.log.clear();
    bool saved = false;
    QVERIFY(line.onPort([&](HartHandler &) { saved = saveDeviceConfigFile(selected, path); }));
    QVERIFY(saved);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("infoCommon.info_pv_damping=" + QByteArray::number(double(held))), text.constData());
    QCOMPARE(line.log.count(QStringLiteral("Изменения, не записанные в устройство, в файл не сохранены: "
                                           "«Демпфирование»; файл содержит значения устройства")),
             1);
    QCOMPARE(line.value(damping, selected).toDouble(), 7.0);
}

void TestPendingCopies::refusedCopyStaysAnEdit_data()
{
    addPairs();
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("silent");
    for (const Pair &pair : likePairs()) {
        // Each way on the generic device, one of each on the others.
        const bool every = QByteArray(pair.name) == "generic";
        for (int command : {34, 35}) {
            for (bool silent : {false, true}) {
                if (every || silent == (command == 35))
                    QTest::addRow("%s, %d %s", pair.name, command, silent ? "unanswered" : "refused")
                        << pair.first << pair.second << command << silent;
            }
        }
    }
}

// The like device refuses one write of the copy (7, write-protected) or does not answer it: what it
// holds stays its value, the source's value stays on it as a pending edit, and the action fails
// naming the device. The other write of the copy is taken and becomes the device's.
void TestPendingCopies::refusedCopyStaysAnEdit()
{
    QFETCH(SimulatedDevice, first);
    QFETCH(SimulatedDevice, second);
    QFETCH(int, command);
    QFETCH(bool, silent);
    first.damping = 2.5f;
    first.upperRange = 80.0f;
    second.damping = 1.25f;
    second.upperRange = 90.0f;
    PortRunner::Options options;
    options.resend = 0;
    ModelLine line(options);
    QVERIFY(line.searchPair(first, second, true));
    auto *selected = line.device<HartDeviceCommon>(0);
    auto *like = line.device<HartDeviceCommon>(1);

    Failure failure = silent ? Failure::silentOnce(command) : Failure::code(7, command);
    failure.pollingAddress = 1;
    line.sim.setFailure(failure);
    QVERIFY(!line.writeIntoLikeDevices(selected));
    QCOMPARE(line.log.count(named(like)), 1);

    ParameterFloat *damping = like->infoCommon.info_pv_damping;
    ParameterFloat *upper = like->infoCommon.info_pv_range_val_hi;
    ParameterFloat *refused = command == 34 ? damping : upper;
    ParameterFloat *taken = command == 34 ? upper : damping;
    const float kept = command == 34 ? 1.25f : 90.0f;
    const float copied = command == 34 ? 2.5f : 80.0f;
    const float other = command == 34 ? 80.0f : 2.5f;
    const SimulatedDevice device = line.sim.device(1);
    QCOMPARE(command == 34 ? device.damping : device.upperRange, kept);
    QCOMPARE(command == 34 ? device.upperRange : device.damping, other);
    // Under one lock: the device's value, the value shown and whether it is an edit, of both.
    const QVariantList shown = line.read<QVariantList>([&] {
        return QVariantList{ModelLine::valueOf(refused, true), ModelLine::valueOf(refused), refused->isChanged(),
                            ModelLine::valueOf(taken, true), taken->isChanged()};
    }, like);
    QCOMPARE(shown.at(0).toDouble(), double(kept));
    QCOMPARE(shown.at(1).toDouble(), double(copied));
    QVERIFY(shown.at(2).toBool());
    QCOMPARE(shown.at(3).toDouble(), double(other));
    QVERIFY(!shown.at(4).toBool());

    // A file saved from the like device now holds what it holds, not what the copy brought.
    const QString path = m_dir.filePath(QStringLiteral("refused-%1.pelconf").arg(QTest::currentDataTag()));
    bool saved = false;
    QVERIFY(line.onPort([&](HartHandler &) { saved = saveDeviceConfigFile(like, path); }));
    QVERIFY(saved);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray key = QByteArray(refused->key.constData()) + '=';
    const QByteArray text = file.readAll();
    const int at = text.indexOf("\n" + key);
    QVERIFY2(at >= 0, text.constData());
    const QByteArray stored = text.mid(at + 1 + key.size(), text.indexOf('\n', at + 1) - at - 1 - key.size());
    QCOMPARE(stored.trimmed().toDouble(), double(kept));

    // The pending edit is the user's now: "Записать" sends it, and the device takes it.
    line.sim.clearFailures();
    QVERIFY(line.writeChanged(like));
    QCOMPARE(command == 34 ? line.sim.device(1).damping : line.sim.device(1).upperRange, copied);
    QVERIFY(!line.read<bool>([refused] { return refused->isChanged(); }, like));
}

// A like device never read is read before the copy goes into it; one that does not answer that
// read gets nothing, and the action names it.
void TestPendingCopies::unreadLikeDeviceIsReadFirst()
{
    SimulatedDevice first = SimulatedDevice::other(0, 0x26, 0x2601, 0x03030A);
    SimulatedDevice second = SimulatedDevice::other(1, 0x26, 0x2601, 0x03030B);
    first.damping = 2.5f;
    second.damping = 1.25f;
    PortRunner::Options options;
    options.resend = 0;
    ModelLine line(options);
    line.add(first);
    line.add(second);
    QVERIFY(line.search());
    auto *selected = line.device<HartDeviceCommon>(0);
    auto *like = line.device<HartDeviceCommon>(1);
    QVERIFY(selected && like);
    QVERIFY(line.readAll(selected));

    Failure silence;
    silence.mode = FailureMode::Silence;
    silence.command = 15;
    silence.pollingAddress = 1;
    line.sim.setFailure(silence);
    const QByteArray before = line.sim.device(1).stateImage();
    QVERIFY(!line.writeIntoLikeDevices(selected));
    QCOMPARE(line.log.count(named(like)), 1);
    QCOMPARE(line.sim.device(1).stateImage(), before);
    QCOMPARE(line.sim.device(1).damping, 1.25f);
    ParameterFloat *damping = like->infoCommon.info_pv_damping;
    QVERIFY(!line.read<bool>([damping] { return damping->isChanged() || damping->isInitialized(); }, like));

    // Answered, the read comes first and the copy follows.
    line.sim.clearFailures();
    QVERIFY(line.writeIntoLikeDevices(selected));
    QCOMPARE(line.sim.device(1).damping, 2.5f);
    QCOMPARE(line.read<double>([damping] { return ModelLine::valueOf(damping, true).toDouble(); }, like), 2.5);
}

void TestPendingCopies::heldValuePastLimitsGoesOnAsItIs_data()
{
    addPairRows();
}

// The device holds a damping above what the program lets a user type: a copy sends it as it is,
// and the device's own file brings it back as it is, which is no edit at all.
void TestPendingCopies::heldValuePastLimitsGoesOnAsItIs()
{
    QFETCH(SimulatedDevice, first);
    QFETCH(SimulatedDevice, second);
    ModelLine line;
    QVERIFY(line.searchPair(first, second, false));
    auto *selected = line.device<HartDeviceCommon>(0);
    auto *like = line.device<HartDeviceCommon>(1);
    const float past = selected->infoCommon.info_pv_damping->maximum + 1000.0f;
    line.sim.updateDevice(0, [past](SimulatedDevice &d) { d.damping = past; });
    for (HartDevice *device : line.devices())
        QVERIFY(line.readAll(device));
    QCOMPARE(line.value(selected->infoCommon.info_pv_damping, selected).toDouble(), double(past));

    QVERIFY(line.writeIntoLikeDevices(selected));
    QCOMPARE(line.sim.device(1).damping, past);
    ParameterFloat *copied = like->infoCommon.info_pv_damping;
    QCOMPARE(line.read<double>([copied] { return ModelLine::valueOf(copied, true).toDouble(); }, like), double(past));
    QVERIFY(!line.read<bool>([copied] { return copied->isChanged(); }, like));

    const QString path = m_dir.filePath(QStringLiteral("past-%1.pelconf").arg(QTest::currentDataTag()));
    bool done = false;
    QVERIFY(line.onPort([&](HartHandler &) { done = saveDeviceConfigFile(selected, path); }));
    QVERIFY(done);
    done = false;
    QVERIFY(line.onPort([&](HartHandler &) { done = loadDeviceConfigFile(selected, path); }));
    QVERIFY2(done, qPrintable(line.log.texts().join(QLatin1Char('\n'))));
    ParameterFloat *damping = selected->infoCommon.info_pv_damping;
    QCOMPARE(line.value(damping, selected).toDouble(), double(past));
    QVERIFY(!line.read<bool>([damping] { return damping->isChanged(); }, selected));
    line.sim.clearRequests();
    line.writeChanged(selected);
    QVERIFY(!line.commands().contains(34));
    QCOMPARE(line.sim.device(0).damping, past);
}

void TestPendingCopies::copyFaults_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::newRow("33 again to 34") << Failure::delayedAgain(34, 20);
    QTest::newRow("64 to 34") << Failure::code(64, 34);
    QTest::newRow("16 to 34") << Failure::code(16, 34);
    QTest::newRow("32 to 34") << Failure::code(32, 34);
    QTest::newRow("silent 34") << Failure::silentOnce(34);
}

// A copy the like device does not take, whatever the way: the device keeps its value, the copy
// stays an edit over it, the action fails naming it; a read of the device afterwards keeps the edit.
void TestPendingCopies::copyFaults()
{
    QFETCH(Failure, failure);
    SimulatedDevice first = SimulatedDevice::other(0, 0x26, 0x2601, 0x030321);
    SimulatedDevice second = SimulatedDevice::other(1, 0x26, 0x2601, 0x030322);
    first.damping = 2.5f;
    second.damping = 1.25f;
    PortRunner::Options options;
    options.resend = 0;
    ModelLine line(options);
    line.add(first);
    line.add(second);
    QVERIFY(line.search());
    auto *selected = line.device<HartDeviceCommon>(0);
    auto *like = line.device<HartDeviceCommon>(1);
    QVERIFY(selected && like);
    for (HartDevice *device : line.devices())
        QVERIFY(line.readAll(device));
    failure.pollingAddress = 1;
    line.sim.setFailure(failure);
    QVERIFY(!line.writeIntoLikeDevices(selected));
    QCOMPARE(line.log.count(named(like)), 1);
    QCOMPARE(line.sim.device(1).damping, 1.25f);
    ParameterFloat *damping = like->infoCommon.info_pv_damping;
    auto state = [&] {
        return line.read<QVariantList>([&] {
            return QVariantList{ModelLine::valueOf(damping, true), ModelLine::valueOf(damping), damping->isChanged()};
        }, like);
    };
    QVariantList shown = state();
    QCOMPARE(shown.at(0).toDouble(), 1.25);
    QCOMPARE(shown.at(1).toDouble(), 2.5);
    QVERIFY(shown.at(2).toBool());
    line.sim.clearFailures();
    QVERIFY(line.readAll(like));
    shown = state();
    QCOMPARE(shown.at(0).toDouble(), 1.25);
    QCOMPARE(shown.at(1).toDouble(), 2.5);
    QVERIFY(shown.at(2).toBool());
}

// Three like devices, the middle one silent: the others still get the copy.
void TestPendingCopies::middleLikeDeviceSilent()
{
    PortRunner::Options options;
    options.resend = 0;
    ModelLine line(options);
    for (int i = 0; i < 3; ++i) {
        SimulatedDevice d = SimulatedDevice::other(i, 0x26, 0x2601, 0x030330 + i);
        d.damping = i == 0 ? 2.5f : 1.25f;
        line.add(d);
    }
    QVERIFY(line.search());
    QCOMPARE(line.devices().size(), 3);
    auto *selected = line.device<HartDeviceCommon>(0);
    for (HartDevice *device : line.devices())
        QVERIFY(line.readAll(device));
    Failure silence;
    silence.mode = FailureMode::Silence;
    silence.pollingAddress = 1;
    line.sim.setFailure(silence);
    QVERIFY(!line.writeIntoLikeDevices(selected));
    QCOMPARE(line.log.count(named(line.devices().at(1))), 1);
    QCOMPARE(line.sim.device(1).damping, 1.25f);
    QCOMPARE(line.sim.device(2).damping, 2.5f);
}

void TestPendingCopies::staleOwnValuesStay_data()
{
    addPairRows();
}

// The like device was read a while ago; since then another master gave it another tag and
// message. A copy of settings into it leaves them as the device holds them now, not as it held
// them at that read.
void TestPendingCopies::staleOwnValuesStay()
{
    QFETCH(SimulatedDevice, first);
    QFETCH(SimulatedDevice, second);
    ModelLine line;
    QVERIFY(line.searchPair(first, second, true));
    auto *selected = line.device<HartDeviceCommon>(0);
    auto *like = line.device<HartDeviceCommon>(1);
    line.sim.updateDevice(1, [](SimulatedDevice &d) {
        d.tag = QStringLiteral("NEWTAG");
        d.message = QStringLiteral("NEW MESSAGE");
        d.damping = 3.25f;
    });
    QVERIFY(line.writeIntoLikeDevices(selected));
    const SimulatedDevice device = line.sim.device(1);
    QCOMPARE(device.tag, QStringLiteral("NEWTAG"));
    QCOMPARE(device.message, QStringLiteral("NEW MESSAGE"));
    QCOMPARE(device.damping, line.sim.device(0).damping);
    // And the page shows what it holds now.
    QCOMPARE(line.value(like->infoCommon.info_tag, like).toString(), QStringLiteral("NEWTAG"));
}

void TestPendingCopies::menuReadKeepsEdit_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    QTest::addColumn<QString>("menu");
    QTest::newRow("generic") << SimulatedDevice::other(0, 0x26, 0x2601, 0x030340) << QString();
    QTest::newRow("ОСТРА-А1") << SimModels::make(SimOstraA1::deviceType, 0, 0x030341) << QStringLiteral("Конфигурация");
}

// A read of a menu (the task the page's automatic read starts) keeps the user's pending damping
// edit on top of the device's value it brings.
void TestPendingCopies::menuReadKeepsEdit()
{
    QFETCH(SimulatedDevice, device);
    QFETCH(QString, menu);
    device.damping = 1.5f;
    ModelLine line;
    line.add(device);
    QVERIFY(line.search());
    auto *d = line.device<HartDeviceCommon>(0);
    QVERIFY(d);
    if (menu.isEmpty())
        QVERIFY(line.readAll(d));
    else
        QVERIFY(line.readMenu(menu, d));
    ParameterFloat *damping = d->infoCommon.info_pv_damping;
    QVERIFY(line.edit(damping, 7.0, d));
    const double held = line.read<double>([&] { return ModelLine::valueOf(damping, true).toDouble(); }, d);
    if (menu.isEmpty())
        QVERIFY(line.readAll(d));
    else
        QVERIFY(line.readMenu(menu, d));
    const QVariantList shown = line.read<QVariantList>([&] {
        return QVariantList{ModelLine::valueOf(damping, true), ModelLine::valueOf(damping), damping->isChanged()};
    }, d);
    QCOMPARE(shown.at(0).toDouble(), held);
    QCOMPARE(shown.at(1).toDouble(), 7.0);
    QVERIFY(shown.at(2).toBool());
}

void TestPendingCopies::untoldValuesStayUnsent_data()
{
    QTest::addColumn<SimulatedDevice>("first");
    QTest::addColumn<SimulatedDevice>("second");
    // 59 writes the reply preambles, 49 the transducer serial number.
    QTest::addColumn<int>("command");
    // Whether the device tells the value (command 0 of revision 6 on, command 14). Where it does not,
    // 49 is a write the program leaves out (only the read the device lacks brings its value), 59
    // one it may still send with the user's own edit.
    QTest::addColumn<bool>("told");
    SimulatedDevice generic = SimulatedDevice::other(0, 0x26, 0x2601, 0x030350);
    generic.replyPreambles = 7;
    generic.transducerSerial = 0x001234;
    SimulatedDevice likeGeneric = SimulatedDevice::other(1, 0x26, 0x2601, 0x030351);
    likeGeneric.replyPreambles = 9;
    likeGeneric.transducerSerial = 0x005678;
    SimulatedDevice hart5 = SimulatedDevice::hart5(0, 0x26, 0x18, 0x030352);
    hart5.replyPreambles = 7;
    SimulatedDevice likeHart5 = SimulatedDevice::hart5(1, 0x26, 0x18, 0x030353);
    likeHart5.replyPreambles = 9;
    SimulatedDevice lacking = generic;
    SimulatedDevice likeLacking = likeGeneric;
    lacking.lackingCommands = likeLacking.lackingCommands = {14, 16};
    SimulatedDevice hart5Lacking = hart5;
    SimulatedDevice likeHart5Lacking = likeHart5;
    hart5Lacking.lackingCommands += 59;
    likeHart5Lacking.lackingCommands += 59;
    QTest::newRow("HART 5, reply preambles") << hart5 << likeHart5 << 59 << false;
    QTest::newRow("HART 5 lacking 59, reply preambles") << hart5Lacking << likeHart5Lacking << 59 << false;
    QTest::newRow("lacking 14 and 16, transducer serial") << lacking << likeLacking << 49 << false;
    QTest::newRow("generic, reply preambles") << generic << likeGeneric << 59 << true;
}

// A value the device never told (a HART 5 device's reply preambles, which its command 0 does not
// carry; the transducer serial number of a device without command 14) is not the device's: its
// file leaves it out, a copy or a rewrite of all data does not send the program's starting value
// in its place, and a file that holds that value (saved by an older version) does not make it the
// device's: it is the user's edit, sent only by the user's write.
void TestPendingCopies::untoldValuesStayUnsent()
{
    QFETCH(SimulatedDevice, first);
    QFETCH(SimulatedDevice, second);
    QFETCH(int, command);
    QFETCH(bool, told);
    const auto held = [command](const SimulatedDevice &d) {
        return command == 59 ? int(d.replyPreambles) : int(d.transducerSerial);
    };
    const int own = held(first);
    const int likeOwn = held(second);
    ModelLine line;
    QVERIFY(line.searchPair(first, second, true));
    auto *selected = line.device<HartDeviceCommon>(0);
    auto *like = line.device<HartDeviceCommon>(1);
    const HParameter *parameter =
        command == 59 ? static_cast<HParameter *>(selected->infoCommon.info_prb_response) : selected->infoCommon.conf_pv_serial_num;
    const QByteArray key = parameter->key + '=';
    const auto sentTo = [&line, command](int address) {
        for (const SimRequest &request : line.sim.requests()) {
            if (request.command == command && request.longFrame &&
                line.sim.device(address).matchesLongAddress(request.address))
                return true;
        }
        return false;
    };

    // The device's own file, loaded back, then copied into the like device.
    const QString path = m_dir.filePath(QStringLiteral("untold-%1.pelconf").arg(command * 10 + int(told)));
    bool done = false;
    QVERIFY(line.onPort([&](HartHandler &) { done = saveDeviceConfigFile(selected, path); }));
    QVERIFY(done);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    QCOMPARE(text.contains("\n" + key), told);
    done = false;
    QVERIFY(line.onPort([&](HartHandler &) { done = loadDeviceConfigFile(selected, path); }));
    QVERIFY(done);
    line.clear();
    QVERIFY2(line.writeIntoLikeDevices(selected), qPrintable(line.log.texts().join(QLatin1Char('\n'))));
    // A copied value that the source's device told goes on (not the transducer serial number,
    // each unit's own).
    const int copied = told && command == 59 ? own : likeOwn;
    QCOMPARE(held(line.sim.device(1)), copied);
    QCOMPARE(sentTo(1), told && command == 59);

    // "Перезаписать все данные" of the like device: what it told goes back as it holds it.
    line.clear();
    done = false;
    QVERIFY(line.onPort([&](HartHandler &handler) { done = handler.rewriteAll(like); }));
    QVERIFY2(done, qPrintable(line.log.texts().join(QLatin1Char('\n'))));
    QCOMPARE(held(line.sim.device(1)), copied);
    QCOMPARE(sentTo(1), told);
    if (!told && command == 59)
        QCOMPARE(line.log.count(QStringLiteral("Команда %1 не отправлена: устройство не сообщает значение «%2»")
                                    .arg(command)
                                    .arg(*parameter->name())),
                 1);
    if (told)
        return;

    // A file that holds the program's starting value for it, as older versions saved it.
    const int start = line.read<int>([parameter] { return ModelLine::valueOf(parameter).toInt(); }, selected);
    QVERIFY(start != own && start != likeOwn);
    const int at = text.indexOf('\n', text.indexOf("\n[") + 1);
    QVERIFY(at > 0);
    text.insert(at + 1, key + QByteArray::number(start) + '\n');
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    done = false;
    QVERIFY(line.onPort([&](HartHandler &) { done = loadDeviceConfigFile(selected, path); }));
    QVERIFY2(done, qPrintable(line.log.texts().join(QLatin1Char('\n'))));
    if (command != 59) {
        // No write of the program's carries it: the file's line is not taken.
        QVERIFY(!line.read<bool>([parameter] { return parameter->isChanged() || parameter->isInitialized(); }, selected));
        line.clear();
        QVERIFY(line.writeIntoLikeDevices(selected));
        done = false;
        QVERIFY(line.onPort([&](HartHandler &handler) { done = handler.rewriteAll(selected); }));
        QVERIFY(done);
        QVERIFY(!sentTo(0));
        QVERIFY(!sentTo(1));
        QCOMPARE(held(line.sim.device(0)), own);
        QCOMPARE(held(line.sim.device(1)), likeOwn);
        return;
    }
    // The number the program shows is not the device's: the file's is an edit, also where it is
    // that number, and never the device's. A copy leaves it out; the user's rewrite sends it, and
    // the device takes it or refuses it.
    QVERIFY(line.read<bool>(
        [&] { return parameter->isChanged() && !HartPortActions::isToldByDevice(*selected, parameter); }, selected));
    line.clear();
    QVERIFY(line.writeIntoLikeDevices(selected));
    QVERIFY(!sentTo(1));
    QCOMPARE(held(line.sim.device(1)), likeOwn);
    const bool taken = !first.lackingCommands.contains(command);
    done = false;
    QVERIFY(line.onPort([&](HartHandler &handler) { done = handler.rewriteAll(selected); }));
    QCOMPARE(done, taken);
    QVERIFY(sentTo(0));
    QCOMPARE(held(line.sim.device(0)), taken ? start : own);
    QCOMPARE(line.read<bool>([parameter] { return parameter->isChanged(); }, selected), !taken);

    // Another value in the file is an edit of the like device; typed back to the number shown
    // before, it is still an edit: that number was never the device's.
    HParameter *likeParameter = like->infoCommon.info_prb_response;
    text.replace("\n" + key + QByteArray::number(start), "\n" + key + "12");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    done = false;
    QVERIFY(line.onPort([&](HartHandler &) { done = loadDeviceConfigFile(like, path); }));
    QVERIFY2(done, qPrintable(line.log.texts().join(QLatin1Char('\n'))));
    QVERIFY(line.read<bool>([likeParameter] { return likeParameter->isChanged(); }, like));
    QVERIFY(line.edit(likeParameter, start, like));
    QVERIFY(line.read<bool>(
        [&] { return likeParameter->isChanged() && !HartPortActions::isToldByDevice(*like, likeParameter); }, like));
    QCOMPARE(held(line.sim.device(1)), likeOwn);
}

void TestPendingCopies::untoldValueChosenIsEdit_data()
{
    // The device that gives the value (a file's source, a copy's selected device) and a HART 5
    // device that does not tell its reply preambles and holds another count than the program's
    // starting one.
    QTest::addColumn<SimulatedDevice>("first");
    QTest::addColumn<SimulatedDevice>("second");
    QTest::addColumn<QString>("how");
    // A file of a HART 7 device of the type, which tells the starting count as its own.
    SimulatedDevice hart7 = SimulatedDevice::other(0, 0x26, 0x2618, 0x030360);
    SimulatedDevice hart5 = SimulatedDevice::hart5(1, 0x26, 0x18, 0x030361);
    hart5.replyPreambles = 9;
    // A copy from a like HART 5 device that took the starting count from the user.
    SimulatedDevice likeHart5 = SimulatedDevice::hart5(0, 0x26, 0x18, 0x030362);
    likeHart5.replyPreambles = 7;
    for (bool lacking : {false, true}) {
        SimulatedDevice source = hart7;
        SimulatedDevice like = likeHart5;
        SimulatedDevice target = hart5;
        if (lacking) {
            source.lackingCommands = {14, 16};
            like.lackingCommands += {14, 16};
            target.lackingCommands += {14, 16};
        }
        const char *name = lacking ? "HART 5 lacking 14 and 16" : "HART 5";
        QTest::addRow("%s, file", name) << source << target << QStringLiteral("file");
        QTest::addRow("%s, copy", name) << like << target << QStringLiteral("copy");
        QTest::addRow("%s, typed", name) << source << target << QStringLiteral("typed");
    }
}

// The number shown for a value the device never told (a HART 5 device's reply preambles) is not
// the device's: a file's, a copy's or a typed value is the user's edit also when it is that number,
// and goes out with the user's write.
void TestPendingCopies::untoldValueChosenIsEdit()
{
    QFETCH(SimulatedDevice, first);
    QFETCH(SimulatedDevice, second);
    QFETCH(QString, how);
    ModelLine line;
    QVERIFY(line.searchPair(first, second, true));
    auto *source = line.device<HartDeviceCommon>(0);
    auto *target = line.device<HartDeviceCommon>(1);
    HParameter *parameter = target->infoCommon.info_prb_response;
    const int shown = line.read<int>([parameter] { return ModelLine::valueOf(parameter).toInt(); }, target);
    QVERIFY(shown != int(second.replyPreambles));
    if (how == QLatin1String("file"))
        QCOMPARE(int(first.replyPreambles), shown);
    QVERIFY(!line.read<bool>([&] { return HartPortActions::isToldByDevice(*target, parameter); }, target));
    const auto sent = [&line](int address) {
        for (const SimRequest &request : line.sim.requests()) {
            if (request.command == 59 && request.longFrame &&
                line.sim.device(address).matchesLongAddress(request.address))
                return true;
        }
        return false;
    };
    const auto changed = [&line, parameter, target] {
        return line.read<bool>([parameter] { return parameter->isChanged(); }, target);
    };
    line.clear();
    if (how == QLatin1String("file")) {
        const QString path = m_dir.filePath(QStringLiteral("told-%1.pelconf").arg(QTest::currentDataTag()));
        bool done = false;
        QVERIFY(line.onPort([&](HartHandler &) { done = saveDeviceConfigFile(source, path); }));
        QVERIFY(done);
        QVERIFY(line.onPort([&](HartHandler &) { done = loadDeviceConfigFile(target, path); }));
        QVERIFY2(done, qPrintable(line.log.texts().join(QLatin1Char('\n'))));
        QVERIFY(changed());
        QVERIFY(!sent(1));
        QVERIFY(line.writeChanged(target));
    } else if (how == QLatin1String("copy")) {
        // The user gives the selected device that count first: it is its own then.
        QVERIFY(line.write(source->infoCommon.info_prb_response, shown, source));
        QCOMPARE(int(line.sim.device(0).replyPreambles), shown);
        line.clear();
        QVERIFY2(line.writeIntoLikeDevices(source), qPrintable(line.log.texts().join(QLatin1Char('\n'))));
    } else {
        QVERIFY(line.edit(parameter, shown, target));
        QVERIFY(changed());
        QVERIFY(!sent(1));
        QVERIFY(line.writeChanged(target));
    }
    QVERIFY(sent(1));
    QVERIFY(!sent(0));
    QCOMPARE(int(line.sim.device(1).replyPreambles), shown);
    QCOMPARE(int(line.sim.device(0).replyPreambles), how == QLatin1String("copy") ? shown : int(first.replyPreambles));
    // Taken: the device's own now, no edit any more.
    QVERIFY(!changed());
    QVERIFY(line.read<bool>([&] { return HartPortActions::isToldByDevice(*target, parameter); }, target));
}

QTEST_GUILESS_MAIN(TestPendingCopies)
#include "tst_pendingcopies_e2e.moc"
