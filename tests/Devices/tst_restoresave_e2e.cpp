// A value with an edit pending over a factory restore: the restore may have changed what the
// device holds, so the value the program held before is no longer the device's. A file saved
// afterwards ("what the device holds") must not carry that old value as the device's.

#include "Zild/devicezild.h"
#include "configurator.h"
#include "hartactiontarget.h"
#include "hartdevicekey.h"
#include "harthandler.h"
#include "hartportactions.h"
#include "hartactioninput.h"
#include "hparameter.h"
#include "parameterenum.h"
#include "parameterfloat.h"

#include "logrecorder.h"
#include "modelline.h"
#include "simmodels.h"
#include "simzild.h"
#include "simfailure.h"

#include <QtTest>

class TestRestoreSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }
    void fileAfterRestoreHoldsNoOldValue();
    void restoreUnconfirmedLeavesNothingStale_data();
    void restoreUnconfirmedLeavesNothingStale();
    void readFirstFailsThenWrites_data();
    void readFirstFailsThenWrites();
    void copyAfterRestoreTakesWhatTheSourceHolds();
    void fileAfterFailedRestartHoldsDeviceValue_data();
    void fileAfterFailedRestartHoldsDeviceValue();
};

void TestRestoreSave::fileAfterRestoreHoldsNoOldValue()
{
    QTemporaryDir documents;
    QVERIFY(documents.isValid());
    Configurator::setDocumentsFolder(documents.path());
    Configurator configurator;
    const QString file = documents.filePath(QStringLiteral("after-restore.cfg"));

    ModelLine line;
    line.addModel(SimZild::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZild>();
    QVERIFY(device);
    QVERIFY(line.readAll());
    HParameter *high = device->core.info_out_alarm_value_hi;
    // The device comes to hold 23.0; the user then types 21.0 and does not write it.
    QVERIFY(line.write(high, 23.0));
    QVERIFY(line.edit(high, 21.0));
    QVERIFY(line.read<bool>([high] { return high->isChanged(); }));

    line.user().add(ScriptedActionWindow::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    line.newUser();

    bool saved = false;
    // As the page's save does it: what is unread is read first, then the file is written.
    QVERIFY(line.onPort([&](HartHandler &handler) {
        const HartActionTargetPtr target = HartActionTargetPtr::create(HartDeviceKey::of(*device), file);
        handler.setActionTarget(target);
        saved = HartPortActions::readAndSave(handler, target);
        handler.setActionTarget(HartActionTargetPtr());
    }));
    QVERIFY2(saved, qPrintable(line.log.texts().join(QLatin1Char('\n'))));
    QFile text(file);
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QByteArray bytes = text.readAll();
    QByteArray highLine;
    for (const QByteArray &l : bytes.split('\n')) {
        if (l.startsWith(high->key + '='))
            highLine = l;
    }
    // Neither the device's value before the restore (23) nor the unwritten edit (21): what the
    // device holds now (22), or no line at all.
    const QByteArray value = highLine.mid(high->key.size() + 1);
    // The oracle: the device's reply to a read now.
    QVERIFY(line.readBack(high).isValid());
    const QString held = line.read<QString>([high] { return ModelLine::valueOf(high, true).toString(); });
    QCOMPARE(held.toDouble(), 22.0);
    QVERIFY2(highLine.isEmpty() || value.toDouble() == 22.0,
             qPrintable(QStringLiteral("the file holds %1 as the device's; the device holds %2; log: %3")
                            .arg(QString::fromLatin1(highLine))
                            .arg(held)
                            .arg(line.log.texts().join(QStringLiteral(" | ")))));
}

// The device carried out the restore, but its last reply never came (the reply to the second
// step lost, or command 0 unanswered afterwards while it starts again): the procedure fails, yet
// the device may hold its factory values now. What the program held before is no longer known as
// the device's: not shown as read, and a later «Записать» of another value in the same command
// does not send it back.
void TestRestoreSave::restoreUnconfirmedLeavesNothingStale_data()
{
    QTest::addColumn<int>("silentCommand");
    QTest::addColumn<QByteArray>("silentData"); // empty: every request of that command
    QTest::addColumn<int>("code"); // the reply in place of the lost one: 0 none, else this code
    QTest::newRow("second step's reply lost") << 136 << QByteArray::fromHex("01") << 0;
    QTest::newRow("command 0 after the restore unanswered") << 0 << QByteArray() << 0;
    // The device has taken the second step up (33) and carries it out, and says 33 to every ask.
    QTest::newRow("second step 33 again") << 136 << QByteArray::fromHex("01") << 33;
}

void TestRestoreSave::restoreUnconfirmedLeavesNothingStale()
{
    QFETCH(int, silentCommand);
    QFETCH(QByteArray, silentData);
    QFETCH(int, code);

    ModelLine line;
    line.addModel(SimZild::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZild>();
    QVERIFY(device);
    QVERIFY(line.readAll());
    HParameter *high = device->core.info_out_alarm_value_hi;
    HParameter *low = device->core.info_out_alarm_value_lo;
    QVERIFY(line.write(high, 23.0));

    const SimulatedDevice before = line.sim.device(0);
    // The output block as the device tells it (command 128) with the user's 23.
    const SimReply written23 = line.sim.answer(0, 128, QByteArray());
    QCOMPARE(written23.responseCode, quint8(0));
    // The device does what it is asked; only its reply is lost.
    const SimHandler own = line.sim.device(0).handlers.value(silentCommand);
    line.sim.setDeviceHandler(0, silentCommand, [own, silentData, code](SimulatedDevice &d, const QByteArray &data) {
        SimReply reply = own ? own(d, data) : SimReply();
        if (silentData.isEmpty() || data == silentData) {
            if (code)
                reply = SimReply::fail(quint8(code));
            else
                reply.silent = true;
        }
        return reply;
    });
    if (!own) {
        // Command 0 is the built-in one: silence it by a failure instead.
        line.sim.setDeviceHandler(0, silentCommand, nullptr);
        Failure silence;
        silence.mode = FailureMode::Silence;
        silence.command = silentCommand;
        line.sim.setFailure(silence);
    }
    line.clear();
    line.user().add(ScriptedActionWindow::press(HartActionInput::KeyRestore));
    const bool done = line.run(QStringLiteral("Восстановить заводскую конфигурацию"));
    line.sim.clearFailures();
    line.sim.setDeviceHandler(0, silentCommand, own);
    line.newUser();
    QVERIFY(!done);
    const QStringList procedureLog = line.log.texts();

    // The simulated device's memory: the restore took place.
    QVERIFY(line.sim.device(0).stateImage() != before.stateImage());
    QVERIFY(line.sim.answer(0, 128, QByteArray()).data != written23.data);
    const bool shownRead = line.read<bool>([high] { return high->readState == HParameter::StateRead; });
    const double shown = line.value(high).toDouble();

    // The user changes the low alarm current only and writes.
    QVERIFY(line.edit(low, 3.7));
    line.clear();
    const bool written = line.writeChanged();
    QVERIFY(line.readBack(high).isValid());
    const double held = line.read<double>([high] { return ModelLine::valueOf(high, true).toDouble(); });
    QVERIFY2(held == 22.0 && !(shownRead && shown == 23.0),
             qPrintable(QStringLiteral("after the unconfirmed restore the page shows %1 as %2; after «Записать» "
                                       "of the low alarm current alone (%5) the device holds %3 (the restore gave 22); "
"commands %4; the procedure's log: %6")
                            .arg(shown)
                            .arg(shownRead ? QStringLiteral("read") : QStringLiteral("unread"))
                            .arg(held)
                            .arg([&] {
                                QStringList l;
                                for (int c : line.commands())
                                    l << QString::number(c);
                                return l.join(QLatin1Char(' '));
                            }())
                            .arg(written ? QStringLiteral("done") : QStringLiteral("failed"))
                            .arg(procedureLog.join(QStringLiteral(" | ")))));
}

// After a restore the program knows none of the output block but the user's pending edit. The
// write reads the block first; that read fails once (silent, refused, or answered as a command the
// firmware lacks). Nothing goes out then, the edit stays pending, and the user is told. Once the
// device answers again, «Записать» sends the edit beside what the device holds now.
void TestRestoreSave::readFirstFailsThenWrites_data()
{
    QTest::addColumn<int>("mode"); // 0 silent, else the response code of the failed read
    QTest::newRow("128 silent") << 0;
    QTest::newRow("128 refused 7") << 7;
    QTest::newRow("128 refused 16") << 16;
    QTest::newRow("128 answered 64") << 64;
}

void TestRestoreSave::readFirstFailsThenWrites()
{
    QFETCH(int, mode);

    ModelLine line;
    line.addModel(SimZild::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZild>();
    QVERIFY(device);
    QVERIFY(line.readAll());
    HParameter *high = device->core.info_out_alarm_value_hi;
    HParameter *low = device->core.info_out_alarm_value_lo;
    QVERIFY(line.write(low, 3.72));
    QVERIFY(line.edit(high, 21.5));

    line.user().add(ScriptedActionWindow::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    line.newUser();
    const SimReply restored = line.sim.answer(0, 128, QByteArray());
    QCOMPARE(restored.responseCode, quint8(0));

    Failure failure;
    failure.mode = mode == 0 ? FailureMode::Silence : FailureMode::ResponseCode;
    failure.responseCode = quint8(mode);
    failure.command = 128;
    line.sim.setFailure(failure);
    line.clear();
    const bool first = line.writeChanged();
    line.sim.clearFailures();
    const QList<int> firstCommands = line.commands();
    const QStringList firstLog = line.log.texts();
    QByteArray sent129;
    for (const ModelLine::Sent &request : line.sent()) {
        if (request.command == 129)
            sent129 = request.data;
    }
    QVERIFY2(!first && !firstCommands.contains(129),
             qPrintable(QStringLiteral("first «Записать»: %1; 129 sent %2 (the block the restore left, as "
                                       "128 tells it: %3; now %4); log: %5")
                            .arg(first ? "done" : "failed")
                            .arg(QString::fromLatin1(sent129.toHex()))
                            .arg(QString::fromLatin1(restored.data.toHex()))
                            .arg(QString::fromLatin1(line.sim.answer(0, 128, QByteArray()).data.toHex()))
                            .arg(firstLog.join(QStringLiteral(" | ")))));
    QVERIFY(line.read<bool>([high] { return high->isChanged(); }));
    QVERIFY(line.sim.answer(0, 128, QByteArray()).data == restored.data);

    // 64: the firmware lacks the read, so nothing can tell the rest of the block; the write stays
    // held back, and the edit pending.
    if (mode == 64) {
        line.clear();
        QVERIFY(!line.writeChanged());
        QVERIFY(!line.commands().contains(129));
        QVERIFY(line.read<bool>([high] { return high->isChanged(); }));
        QVERIFY(line.sim.answer(0, 128, QByteArray()).data == restored.data);
        return;
    }
    // The device answers again: the edit goes out, the rest of the block as the device holds it.
    line.clear();
    const bool second = line.writeChanged();
    QVERIFY(line.readBack(low).isValid());
    const double lowHeld = line.read<double>([low] { return ModelLine::valueOf(low, true).toDouble(); });
    const double highHeld = line.read<double>([high] { return ModelLine::valueOf(high, true).toDouble(); });
    QVERIFY2(second && highHeld == 21.5 && qAbs(lowHeld - 3.72) > 1e-4,
             qPrintable(QStringLiteral("second «Записать»: %1; the device holds low %2, high %3 (the restore "
                                       "left low other than 3.72); first log: %4; second log: %5")
                            .arg(second ? "done" : "failed")
                            .arg(lowHeld)
                            .arg(highHeld)
                            .arg(firstLog.join(QStringLiteral(" | ")))
                            .arg(line.log.texts().join(QStringLiteral(" | ")))));
}

// The user has typed the whole output block (every value command 128 reads) and not written it;
// a factory restore then puts the block back. «Запись выбранных настроек» copies what the source
// device holds into a like device: the restored block, never what the source held before.
void TestRestoreSave::copyAfterRestoreTakesWhatTheSourceHolds()
{
    ModelLine line;
    QVERIFY(line.searchPair(SimModels::make(SimZild::deviceTypeA, 0, 0x000654),
                            SimModels::make(SimZild::deviceTypeA, 1, 0x000655), true));
    auto *source = line.device<DeviceZild>(0);
    auto *like = line.device<DeviceZild>(1);
    QVERIFY(source && like);
    SingleInputTemperature &c = source->core;
    QVERIFY(line.write(c.info_out_alarm_value_hi, 23.0, source));
    QVERIFY(line.write(c.info_out_alarm_value_lo, 3.72, source));
    const SimReply written = line.sim.answer(0, 128, QByteArray());
    QVERIFY(line.edit(c.info_out_alarm_value_hi, 21.5, source));
    QVERIFY(line.edit(c.info_out_alarm_value_lo, 3.8, source));
    QVERIFY(line.edit(c.iout_type, 0, source));
    QVERIFY(line.edit(c.loop_alarm_code, 0, source));

    line.user().add(ScriptedActionWindow::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию"), nullptr, source));
    line.newUser();
    const SimReply restored = line.sim.answer(0, 128, QByteArray());
    QVERIFY(restored.data != written.data);

    line.clear();
    const bool copied = line.writeIntoLikeDevices(source);
    const SimReply likeHolds = line.sim.answer(1, 128, QByteArray());
    QVERIFY2(likeHolds.data == restored.data,
             qPrintable(QStringLiteral("the copy (%1) left the like device's output block %2; the source holds %3 "
                                       "(before its restore %4); log: %5")
                            .arg(copied ? "done" : "failed")
                            .arg(QString::fromLatin1(likeHolds.data.toHex()))
                            .arg(QString::fromLatin1(restored.data.toHex()))
                            .arg(QString::fromLatin1(written.data.toHex()))
                            .arg(line.log.texts().join(QStringLiteral(" | ")))));
}

QTEST_GUILESS_MAIN(TestRestoreSave)
void TestRestoreSave::fileAfterFailedRestartHoldsDeviceValue_data()
{
    QTest::addColumn<int>("code"); // -1 silent
    QTest::newRow("refused 16") << 16;
    QTest::newRow("refused 7") << 7;
    QTest::newRow("silent") << -1;
}

// A restart the device refuses or never hears: the file saved afterwards holds what the device
// holds, the edit stays pending and is not in the file as the device's.
void TestRestoreSave::fileAfterFailedRestartHoldsDeviceValue()
{
    QFETCH(int, code);
    QTemporaryDir documents;
    QVERIFY(documents.isValid());
    Configurator::setDocumentsFolder(documents.path());
    Configurator configurator;
    const QString file = documents.filePath(QStringLiteral("after-restart.cfg"));

    ModelLine line;
    line.addModel(SimZild::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZild>();
    QVERIFY(device);
    QVERIFY(line.readAll());
    HParameter *high = device->core.info_out_alarm_value_hi;
    QVERIFY(line.write(high, 23.0));
    QVERIFY(line.edit(high, 21.0));
    const QByteArray image = line.sim.device(0).stateImage();

    Failure failure = code < 0 ? Failure::silentOnce(42) : Failure::code(quint8(code), 42);
    failure.count = -1;
    line.sim.setFailure(failure);
    line.user().add(ScriptedActionWindow::press(HartActionInput::KeyReboot));
    QVERIFY(!line.run(QStringLiteral("Перезагрузить устройство")));
    line.sim.clearFailures();
    line.newUser();
    QCOMPARE(line.sim.device(0).stateImage(), image);
    QVERIFY(line.read<bool>([high] { return high->isChanged(); }));
    QCOMPARE(line.value(high).toDouble(), 21.0);

    bool saved = false;
    line.clear();
    QVERIFY(line.onPort([&](HartHandler &handler) {
        const HartActionTargetPtr target = HartActionTargetPtr::create(HartDeviceKey::of(*device), file);
        handler.setActionTarget(target);
        saved = HartPortActions::readAndSave(handler, target);
        handler.setActionTarget(HartActionTargetPtr());
    }));
    QVERIFY2(saved, qPrintable(line.log.texts().join(QLatin1Char('\n'))));
    // Saving sends nothing that changes the device.
    QCOMPARE(line.sim.device(0).stateImage(), image);
    QFile text(file);
    QVERIFY(text.open(QIODevice::ReadOnly));
    QByteArray highLine;
    for (const QByteArray &l : text.readAll().split('\n')) {
        if (l.startsWith(high->key + '='))
            highLine = l;
    }
    QCOMPARE(highLine.mid(high->key.size() + 1).toDouble(), 23.0);
    QVERIFY(line.read<bool>([high] { return high->isChanged(); }));
    QCOMPARE(line.value(high).toDouble(), 21.0);
}

#include "tst_restoresave_e2e.moc"
