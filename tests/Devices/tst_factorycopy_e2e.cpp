// The factory save (123) and restore (136) of every model that has them, taken up by the device with
// a delayed response (code 33): one rule of the device base makes that a notice, and a notice's
// reply has no data to load, so every family ends the procedure as a success with nothing in the
// log at the error level, and the simulated device has done the work. The two-input transmitters
// and the flowmeters restore with command 164, which is no delayed request: only their save is here.
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "parameterint.h"

#include "modelline.h"
#include "simbolka.h"
#include "simbrek.h"
#include "simdualinput.h"
#include "simmoldr.h"
#include "simostraa1.h"
#include "simostraa2.h"
#include "simostrab.h"
#include "simostrac.h"
#include "simtrelax.h"

#include <QtTest>
#include <memory>

namespace {

using User = ScriptedActionWindow;

const QString done = QStringLiteral("test.done");
const QString started = QStringLiteral("test.started");

// The user types the device's code into every code field of the window and presses the key.
User::Step typeCodeAndPress(quint8 key, int typed)
{
    return [key, typed](HartActionInput &record) {
        User::edit([&record, typed] {
            for (HParameter *p : qAsConst(record.parameters)) {
                auto *code = dynamic_cast<ParameterInt *>(p);
                if (code && code->isMasked())
                    code->setValue(typed);
            }
        })(record);
        User::press(key)(record);
    };
}

} // namespace

class TestFactoryCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }
    void delayedResponseIsANoticeOnEveryModel();
    void delayedSaveAndRestore_data();
    void delayedSaveAndRestore();
};

// Whatever a model's own list says of code 33, on its factory save and restore it is a notice; on
// any other command (a write 136 of another model too) the lists decide as before.
void TestFactoryCopy::delayedResponseIsANoticeOnEveryModel()
{
    int checked = 0;
    for (const HartDeviceBuilder::DeviceKey &key : HartDeviceBuilder::registeredTypes()) {
        const std::unique_ptr<HartDevice> device(
            HartDeviceBuilder::createDevice(key.manufacturerId, key.deviceType));
        device->build();
        const QString label = QStringLiteral("%1 0x%2").arg(device->modelName).arg(key.deviceType, 0, 16);
        for (HartCommand *command : qAsConst(device->commands)) {
            if (command->number != 123 && command->number != 136)
                continue;
            device->responseCode = 33;
            const bool failed = device->checkResponseCode(*command);
            if (command->kind != HartCommand::Action)
                continue;
            ++checked;
            QVERIFY2(!failed, qPrintable(label));
            QCOMPARE(int(device->responseCodeKind), int(HartResponseCode::Warning));
            QVERIFY2(device->responseText.startsWith(
                         QStringLiteral("Команда %1 - ошибка 33 «").arg(command->number)),
                     qPrintable(label + ": " + device->responseText));
        }
    }
    QVERIFY(checked >= 14);
}

void TestFactoryCopy::delayedSaveAndRestore_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("simDelays"); // the simulated model answers 33 first by itself
    QTest::addColumn<int>("code");       // what the user types as the device's code

    const struct
    {
        const char *name;
        quint16 type;
        bool delays;
        bool restores; // the restore is command 136
        int code;
    } models[] = {
        {"ОСТРА-А1", SimOstraA1::deviceType, false, true, 1234},
        {"ОСТРА-А2", SimOstraA2::deviceType, true, true, 1234},
        {"ОСТРА-Б2", SimOstraB::deviceTypeB2, true, true, 1234},
        {"ВЕКСОР-К", SimOstraB::deviceTypeK, true, true, 1234},
        {"ОСТРА-В", SimOstraC::deviceType, true, true, 1234},
        {"ТРЕЛ А-H", SimTrelAX::deviceTypeA, true, true, 1234},
        {"ТРЕЛ К", SimTrelAX::deviceTypeK, true, true, 1234},
        {"БОЛК-А", SimBolkA::deviceType, true, true, 1234},
        {"БРЕК-А", SimBrek::deviceTypeA, false, true, 1234},
        {"БРЕК-Б", SimBrek::deviceTypeB, true, true, 1234},
        {"ТРЕЛ В-H", SimDualInput::trelC, true, false, 0},
        {"ГАЛД В", SimDualInput::galdV, true, false, 0},
        {"КАВТОН-ФЕНН Б-Ex", SimDualInput::fennB, true, false, 0},
        {"КАВТОН-ДАЛМ", SimMoldR::dalmType, true, false, 1234},
        {"КАВТОН-ТЕСК", SimMoldR::teskType, true, false, 1234},
    };
    for (const auto &model : models) {
        for (int command : {123, 136}) {
            if (command == 136 && !model.restores)
                continue;
            QTest::newRow(
                QStringLiteral("%1 %2").arg(QString::fromUtf8(model.name)).arg(command).toUtf8().constData())
                << model.type << command << model.delays << model.code;
        }
    }
}

void TestFactoryCopy::delayedSaveAndRestore()
{
    QFETCH(quint16, type);
    QFETCH(int, command);
    QFETCH(bool, simDelays);
    QFETCH(int, code);

    ModelLine line;
    line.addModel(type);
    QVERIFY(line.search());
    const bool save = command == 123;
    if (!save) {
        // A restore needs a saved copy.
        line.user().add(typeCodeAndPress(HartActionInput::KeySave, code));
        QVERIFY(line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
        line.newUser();
        line.clear();
    }
    // The device's own handler, watched: it answers 33 first where the model does not by itself,
    // and counts the requests it carried out.
    const SimHandler own = line.sim.device(0).handlers.value(command);
    QVERIFY(own);
    line.sim.setDeviceHandler(0, command, [own, simDelays](SimulatedDevice &d, const QByteArray &data) {
        if (!simDelays && d.memory.value(started).isEmpty()) {
            d.memory.insert(started, "1");
            return SimReply::fail(33);
        }
        const SimReply reply = own(d, data);
        if (reply.responseCode == 0)
            d.memory.insert(done, QByteArray::number(d.memory.value(done).toInt() + 1));
        return reply;
    });

    const quint8 key = save ? HartActionInput::KeySave : HartActionInput::KeyRestore;
    // Some restores ask twice.
    line.user().add(typeCodeAndPress(key, code));
    line.user().add(typeCodeAndPress(key, code));
    QVERIFY(line.run(save ? QStringLiteral("Сохранить заводскую конфигурацию")
                          : QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.commands().count(command), 2);
    QCOMPARE(line.sim.device(0).memory.value(done).toInt(), 1);

    int notices = 0;
    for (const LogRecorder::Entry &entry : line.log.entries()) {
        QVERIFY2(entry.level != 0, qPrintable(entry.text));
        if (entry.text.startsWith(QStringLiteral("Команда %1 - ошибка 33 «").arg(command))) {
            QCOMPARE(entry.level, 4);
            ++notices;
        }
    }
    QCOMPARE(notices, 1);
}

QTEST_GUILESS_MAIN(TestFactoryCopy)
#include "tst_factorycopy_e2e.moc"
