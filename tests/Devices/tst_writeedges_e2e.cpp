// Against simulated devices: a value the device told and still holds stays the device's after it
// refused a write of it; a like device's pending loop-current mode outlives an address typed.
#include "deviceconfigfile.h"
#include "hartdevicecommon.h"
#include "harthandler.h"
#include "parameterenum.h"
#include "parameterint.h"

#include "modelline.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

class TestWriteEdges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedPreamblesStayTheDevices_data();
    void refusedPreamblesStayTheDevices();
    void pendingLoopModeOutlivesTheAddress_data();
    void pendingLoopModeOutlivesTheAddress();

private:
    QTemporaryDir m_dir;
};

void TestWriteEdges::initTestCase()
{
    ModelLine::setUpProgram();
    QVERIFY(m_dir.isValid());
}

void TestWriteEdges::refusedPreamblesStayTheDevices_data()
{
    // Whether the user types the device's value back after the refusal (no edit left).
    QTest::addColumn<bool>("typedBack");
    // What follows the refusal: 0 a file saved, 1 a copy into the like device, 2 a rewrite of all.
    QTest::addColumn<int>("step");
    for (bool typedBack : {false, true}) {
        for (int step = 0; step < 3; ++step) {
            if (step < 2 || typedBack)
                QTest::addRow("%s, %s", typedBack ? "typed back" : "edit pending",
                              step == 0 ? "file" : step == 1 ? "copy" : "rewrite")
                    << typedBack << step;
        }
    }
}

// A HART 7 device tells its reply preambles in command 0. The user's edit of them is refused (59,
// code 7): the device still holds the value it told, and the program still shows it as the
// device's. A file saved from it, a copy into a like device and "Перезаписать все данные" carry
// that value as they do before the refusal; no line says the device does not tell it.
void TestWriteEdges::refusedPreamblesStayTheDevices()
{
    QFETCH(bool, typedBack);
    QFETCH(int, step);
    SimulatedDevice first = SimulatedDevice::other(0, 0x26, 0x2601, 0x030360);
    first.replyPreambles = 7;
    SimulatedDevice second = SimulatedDevice::other(1, 0x26, 0x2601, 0x030361);
    second.replyPreambles = 9;
    ModelLine line;
    QVERIFY(line.searchPair(first, second, true));
    auto *selected = line.device<HartDeviceCommon>(0);
    ParameterInt *preambles = selected->infoCommon.info_prb_response;
    const QByteArray key = QByteArray(preambles->key.constData()) + '=';

    Failure refusal = Failure::code(7, 59);
    refusal.pollingAddress = 0;
    line.sim.setFailure(refusal);
    QVERIFY(line.edit(preambles, 12, selected));
    QVERIFY(!line.writeChanged(selected));
    line.sim.clearFailures();
    QCOMPARE(int(line.sim.device(0).replyPreambles), 7);
    // The program itself shows 7 as the device's value.
    QCOMPARE(line.read<int>([preambles] { return ModelLine::valueOf(preambles, true).toInt(); }, selected), 7);
    if (typedBack) {
        QVERIFY(line.edit(preambles, 7, selected));
        QVERIFY(!line.read<bool>([preambles] { return preambles->isChanged(); }, selected));
    }

    const QString path = m_dir.filePath(QStringLiteral("refused59-%1.pelconf").arg(QTest::currentDataTag()));
    bool done = false;
    if (step == 0) {
        // The file holds what the device holds.
        QVERIFY(line.onPort([&](HartHandler &) { done = saveDeviceConfigFile(selected, path); }));
        QVERIFY(done);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("\n" + key + "7"), text.constData());
    } else if (step == 1) {
        // A copy into the like device carries it, as it does before any refusal.
        line.clear();
        QVERIFY2(line.writeIntoLikeDevices(selected), qPrintable(line.log.texts().join(QLatin1Char('\n'))));
        QCOMPARE(int(line.sim.device(1).replyPreambles), 7);
    } else {
        // "Перезаписать все данные" rewrites it as the device holds it, without a word that the
        // device does not tell it.
        line.clear();
        QVERIFY(line.onPort([&](HartHandler &handler) { done = handler.rewriteAll(selected); }));
        QVERIFY2(done, qPrintable(line.log.texts().join(QLatin1Char('\n'))));
        const QStringList texts = line.log.texts();
        QVERIFY2(std::none_of(texts.cbegin(), texts.cend(),
                              [](const QString &t) { return t.contains(QStringLiteral("не сообщает")); }),
                 qPrintable(texts.join(QLatin1Char('\n'))));
        QVERIFY(line.commands().contains(59));
    }
}

void TestWriteEdges::pendingLoopModeOutlivesTheAddress_data()
{
    // Whether the source's settings come by "Запись выбранных настроек" (refused) or by its file.
    QTest::addColumn<bool>("copy");
    QTest::newRow("refused copy") << true;
    QTest::newRow("file") << false;
}

// HART 7: the loop-current mode of the device at address 0 (on) goes into a like device at address
// 1 (off) and stays its pending edit. The user then types another polling address for the like
// device: no address derives a mode over that pending one, and "Записать" sends it.
void TestWriteEdges::pendingLoopModeOutlivesTheAddress()
{
    QFETCH(bool, copy);
    SimulatedDevice first = SimulatedDevice::other(0, 0x26, 0x2601, 0x030380);
    first.loopCurrentMode = 1;
    SimulatedDevice second = SimulatedDevice::other(1, 0x26, 0x2601, 0x030381);
    second.loopCurrentMode = 0;
    ModelLine line;
    QVERIFY(line.searchPair(first, second, true));
    auto *selected = line.device<HartDeviceCommon>(0);
    auto *like = line.device<HartDeviceCommon>(1);
    ParameterEnum *mode = like->infoCommon.conf_out_current_mode;
    if (copy) {
        Failure refusal = Failure::code(7, 6);
        refusal.pollingAddress = 1;
        line.sim.setFailure(refusal);
        QVERIFY(!line.writeIntoLikeDevices(selected));
        line.sim.clearFailures();
    } else {
        const QString path = m_dir.filePath(QStringLiteral("loopmode.pelconf"));
        bool done = false;
        QVERIFY(line.onPort([&](HartHandler &) { done = saveDeviceConfigFile(selected, path); }));
        QVERIFY(done);
        QVERIFY(line.onPort([&](HartHandler &) { done = loadDeviceConfigFile(like, path); }));
        QVERIFY2(done, qPrintable(line.log.texts().join(QLatin1Char('\n'))));
    }
    QCOMPARE(int(line.sim.device(1).loopCurrentMode), 0);
    QCOMPARE(line.value(mode, like), QVariant(1));
    QVERIFY(line.read<bool>([mode] { return mode->isChanged(); }, like));

    QVERIFY(line.edit(like->infoCommon.device_address, 2, like));
    QCOMPARE(line.value(mode, like), QVariant(1));
    line.writeChanged(like);
    QCOMPARE(line.sim.device(1).pollingAddress, 2);
    QCOMPARE(int(line.sim.device(1).loopCurrentMode), 1);
}

QTEST_GUILESS_MAIN(TestWriteEdges)
#include "tst_writeedges_e2e.moc"
