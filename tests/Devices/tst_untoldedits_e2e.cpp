// A value the device never tells, chosen by the user also as the number shown: a pending edit of the
// user's, end to end against the simulated devices, through a procedure that forces the value.

#include "configurator.h"
#include "deviceconfigfile.h"
#include "hartdevicecommon.h"
#include "hartportactions.h"
#include "hparameter.h"
#include "parameterdate.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "logrecorder.h"
#include "modelline.h"

#include <QtTest>

namespace {

bool changed(ModelLine &line, HParameter *parameter)
{
    return line.read<bool>([parameter] { return parameter->isChanged(); });
}

// What the program holds as the device's.
int deviceValue(ModelLine &line, HParameter *parameter)
{
    return line.read<int>([parameter] { return static_cast<ParameterInt *>(parameter)->deviceValue(); });
}

} // namespace

class TestUntoldEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void factoryFileLeavesTheUntoldEdit_data();
    void factoryFileLeavesTheUntoldEdit();
    void copyLeavesTheLikeDevicesUntoldEdit_data();
    void copyLeavesTheLikeDevicesUntoldEdit();
    void resentWriteEndsWithoutResent_data();
    void resentWriteEndsWithoutResent();
};

void TestUntoldEdits::factoryFileLeavesTheUntoldEdit_data()
{
    QTest::addColumn<int>("chosen"); // the reply preambles the user's file holds, -1 for no file
    QTest::addColumn<bool>("refuse59"); // the device refuses the factory's reply preambles (7)
    // A HART 5 device never tells its reply preambles: the program shows 5 and never learns more.
    QTest::newRow("the number shown, taken") << 5 << false;
    QTest::newRow("the number shown, 59 refused") << 5 << true;
    QTest::newRow("another number, taken") << 8 << false;
    QTest::newRow("another number, 59 refused") << 8 << true;
    QTest::newRow("no edit, taken") << -1 << false;
    QTest::newRow("no edit, 59 refused") << -1 << true;
}

// A HART 5 device, a file loaded with reply preambles (5 as shown, or 8): the number is the user's
// pending edit. "Записать заводские параметры из файла" then forces the factory file's 12: it goes
// out (the procedure fails where the device refuses it). Afterwards the user's choice is pending on
// top as it was, whatever the device did with the factory's number; the factory's number is never
// left as the user's edit, and the next "Записать" sends the user's choice.
void TestUntoldEdits::factoryFileLeavesTheUntoldEdit()
{
    QFETCH(int, chosen);
    QFETCH(bool, refuse59);
    QTemporaryDir documents;
    QVERIFY(documents.isValid());
    Configurator::setDocumentsFolder(documents.path());
    Configurator configurator;
    const QString userFile = documents.filePath(QStringLiteral("mine.cfg"));

    ModelLine line;
    SimulatedDevice hart5 = SimulatedDevice::hart5(0, 0x26, 0x01, 0x030381);
    hart5.replyPreambles = 6;
    line.add(hart5);
    QVERIFY(line.search());
    auto *device = line.device<HartDeviceCommon>();
    QVERIFY(device);
    QVERIFY(line.readAll());
    HParameter *preambles = device->infoCommon.info_prb_response;
    QCOMPARE(line.value(preambles).toInt(), 5);

    // The device's own file holds no reply preambles; the user's and the factory's name them (as one
    // saved from a like device that tells them would).
    const QString factoryFile =
        HartPortActions::factoryConfigPath(device->manufacturerId(), device->expandedDeviceType());
    QVERIFY(QDir().mkpath(QFileInfo(factoryFile).path()));
    for (const auto &file : {qMakePair(userFile, chosen), qMakePair(factoryFile, 12)}) {
        QVERIFY(saveDeviceConfigFile(device, file.first));
        QFile text(file.first);
        QVERIFY(text.open(QIODevice::ReadOnly));
        QByteArray bytes = text.readAll();
        text.close();
        QVERIFY(!bytes.contains("info_prb_response"));
        bytes.replace("infoCommon.info_asm_number=", "infoCommon.info_prb_response=" + QByteArray::number(file.second) +
                                                         "\ninfoCommon.info_asm_number=");
        QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(text.write(bytes), qint64(bytes.size()));
    }

    if (chosen >= 0) {
        bool loaded = false;
        LogRecorder log;
        QVERIFY(line.onPort([&](HartHandler &) { loaded = loadDeviceConfigFile(device, userFile); }));
        QVERIFY2(loaded, qPrintable(log.texts().join(QLatin1Char('\n'))));
        QCOMPARE(line.value(preambles).toInt(), chosen);
        QVERIFY(changed(line, preambles));
    }

    if (refuse59)
        line.sim.setDeviceHandler(0, 59, [](SimulatedDevice &, const QByteArray &) { return SimReply::fail(7); });
    line.clear();
    const bool done = line.run(QStringLiteral("Записать заводские параметры из файла"));
    const auto sent59 = [&] { return line.commands().contains(59) ? "59 sent" : "no 59"; };
    // What the procedure did, what the page shows afterwards, what "Записать" then does.
    QString seen = QStringLiteral("%1, %2, the device holds %3")
                       .arg(sent59())
                       .arg(done ? "done" : "failed")
                       .arg(line.sim.device(0).replyPreambles);
    seen += QStringLiteral("; shows %1, %2, the device's %3")
                .arg(line.value(preambles).toInt())
                .arg(changed(line, preambles) ? "pending" : "no edit")
                .arg(deviceValue(line, preambles));
    line.sim.setDeviceHandler(0, 59, nullptr);
    line.clear();
    line.writeChanged();
    seen += QStringLiteral("; Записать: %1, the device holds %2").arg(sent59()).arg(line.sim.device(0).replyPreambles);

    // The factory's number goes out, and the procedure is done only where the device took it. The
    // user's choice is pending on top as before; the device's is the factory's number once taken.
    // "Записать" then sends the user's choice, and nothing where the user chose nothing.
    const int held = refuse59 ? 6 : 12;
    QString expected = QStringLiteral("59 sent, %1, the device holds %2").arg(refuse59 ? "failed" : "done").arg(held);
    expected += QStringLiteral("; shows %1, %2, the device's %3")
                    .arg(chosen >= 0 ? chosen : (refuse59 ? 5 : 12))
                    .arg(chosen >= 0 ? "pending" : "no edit")
                    .arg(refuse59 ? 5 : 12);
    expected += chosen >= 0 ? QStringLiteral("; Записать: 59 sent, the device holds %1").arg(chosen)
                            : QStringLiteral("; Записать: no 59, the device holds %1").arg(held);
    QCOMPARE(seen, expected);
}

void TestUntoldEdits::copyLeavesTheLikeDevicesUntoldEdit_data()
{
    QTest::addColumn<int>("typed"); // the reply preambles typed on the like device's page
    QTest::newRow("the number shown") << 5;
    QTest::newRow("another number") << 8;
}

// Two HART 5 devices of a type; on the second the user types reply preambles and does not write
// them. "Запись выбранных настроек" from the first copies no reply preambles (the first never told
// its own): the second's edit is no part of the copy, goes out with no write but its own
// "Записать", and stays pending.
void TestUntoldEdits::copyLeavesTheLikeDevicesUntoldEdit()
{
    QFETCH(int, typed);
    ModelLine line;
    SimulatedDevice first = SimulatedDevice::hart5(0, 0x26, 0x01, 0x030392);
    SimulatedDevice second = SimulatedDevice::hart5(1, 0x26, 0x01, 0x030393);
    first.replyPreambles = 7;
    second.replyPreambles = 6;
    QVERIFY(line.searchPair(first, second, true));
    HartDevice *source = line.devices().value(0);
    auto *like = line.device<HartDeviceCommon>(1);
    QCOMPARE(like->pollingAddress(), quint8(1));
    HParameter *preambles = like->infoCommon.info_prb_response;
    QVERIFY(line.edit(preambles, typed, like));
    QVERIFY(changed(line, preambles));

    line.clear();
    const bool copied = line.writeIntoLikeDevices(source);
    const QString seen = QStringLiteral("%1, the like device holds %2, %3")
                             .arg(copied ? "copied" : "copy failed")
                             .arg(line.sim.device(1).replyPreambles)
                             .arg(changed(line, preambles) ? "pending" : "no edit");
    QCOMPARE(seen, QStringLiteral("copied, the like device holds 6, pending"));
}

void TestUntoldEdits::resentWriteEndsWithoutResent_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    QTest::addColumn<int>("code"); // the reply to the resent write
    SimulatedDevice generic = SimulatedDevice::other(0, 0x26, 0x2601, 0x030390);
    SimulatedDevice lacking = generic;
    lacking.lackingCommands = {14, 16};
    const SimulatedDevice hart5 = SimulatedDevice::hart5(0, 0x26, 0x18, 0x030391);
    for (int code : {16, 33, 64}) {
        QTest::addRow("generic, %d", code) << generic << code;
        QTest::addRow("lacking 14 and 16, %d", code) << lacking << code;
        QTest::addRow("HART 5, %d", code) << hart5 << code;
    }
}

// A descriptor typed and written; the first request goes unanswered, the resend is refused: the
// device holds what it held, the descriptor stays pending, and neither it nor the tag and date the
// request carried as the device holds them shows as being resent once the write has ended.
void TestUntoldEdits::resentWriteEndsWithoutResent()
{
    QFETCH(SimulatedDevice, device);
    QFETCH(int, code);
    ModelLine line;
    line.add(device);
    QVERIFY(line.search());
    auto *common = line.device<HartDeviceCommon>();
    QVERIFY(common);
    QVERIFY(line.readAll());
    HParameter *descriptor = common->infoCommon.info_descriptor;
    const QList<HParameter *> carried{descriptor, static_cast<HParameter *>(common->infoCommon.info_tag),
                                      static_cast<HParameter *>(common->infoCommon.info_date)};
    const QString kept = line.sim.device(0).descriptor;
    line.sim.addFailure(Failure::silentOnce(18));
    line.sim.addFailure(Failure::code(quint8(code), 18));
    QVERIFY(line.edit(descriptor, QStringLiteral("REFUSED")));
    line.clear();
    const bool written = line.writeChanged();
    QCOMPARE(line.sim.device(0).descriptor, kept);
    QVERIFY(!written);
    QVERIFY(changed(line, descriptor));
    for (HParameter *parameter : carried) {
        const int state = line.read<int>([parameter] { return int(parameter->readState); });
        QVERIFY2(state != HParameter::StateRepeating, parameter->key.constData());
    }
}

QTEST_GUILESS_MAIN(TestUntoldEdits)
#include "tst_untoldedits_e2e.moc"
