// Every model's factory save and restore against a device that takes the request up with a delayed
// response (code 33). The 33 to the first 123 or 136 is a notice that carries no data: the request
// goes again after the device's second, and the answer to that one is the outcome. A device that
// answers 33 to the repeat as well has not done the work: the procedure fails with an error line.
// Where 33 is no delayed start (the single-input models' save 137, the restores by 164 and 143) it
// is the device's error at once.
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "parameterint.h"

#include "modelline.h"
#include "simbolka.h"
#include "simbrek.h"
#include "simdualinput.h"
#include "simfenna.h"
#include "simmodels.h"
#include "simmoldr.h"
#include "simostraa1.h"
#include "simostraa2.h"
#include "simostrab.h"
#include "simostrac.h"
#include "simtrelax.h"
#include "simtrelb.h"
#include "simzild.h"
#include "simzolt.h"

#include <QtTest>
#include <memory>

namespace {

using User = ScriptedActionWindow;

const QString done = QStringLiteral("test.done");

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
    QTest::addColumn<int>("sends");      // how often the procedure sends the command when nothing is delayed
    QTest::addColumn<bool>("saveFirst"); // a restore needs a saved copy
    QTest::addColumn<bool>("always");    // the device answers 33 to every request of the command
    QTest::addColumn<bool>("lacking");

    const struct
    {
        const char *name;
        quint16 type;
        int save;    // the save's command; 0: none
        int restore; // the restore's command; 0: none
        bool delays; // the simulated model answers 33 first to its 123 and 136
        int code;
        int sends;
    } models[] = {
        {"ОСТРА-А1", SimOstraA1::deviceType, 123, 136, false, 1234, 1},
        {"ОСТРА-А2", SimOstraA2::deviceType, 123, 136, true, 1234, 1},
        {"ОСТРА-Б2", SimOstraB::deviceTypeB2, 123, 136, true, 1234, 1},
        {"КВЕНТ-К", SimOstraB::deviceTypeK, 123, 136, true, 1234, 1},
        {"ОСТРА-В", SimOstraC::deviceType, 123, 136, true, 1234, 1},
        {"ТРЕЛ А-H", SimTrelAX::deviceTypeA, 123, 136, true, 1234, 1},
        {"ТРЕЛ К", SimTrelAX::deviceTypeK, 123, 136, true, 1234, 1},
        {"БОЛК-А", SimBolkA::deviceType, 123, 136, true, 1234, 1},
        {"БРЕК-А", SimBrek::deviceTypeA, 123, 136, false, 1234, 1},
        {"БРЕК-Б", SimBrek::deviceTypeB, 123, 136, true, 1234, 1},
        {"ТРЕЛ В-H", SimDualInput::trelC, 123, 164, true, 0, 1},
        {"ГАЛД В", SimDualInput::galdV, 123, 164, true, 0, 1},
        {"КАВТОН-ФЕНН Б-Ex", SimDualInput::fennB, 123, 164, true, 0, 1},
        {"КАВТОН-ДАЛМ", SimMoldR::dalmType, 123, 164, true, 1234, 1},
        {"КАВТОН-ТЕСК", SimMoldR::teskType, 123, 164, true, 1234, 1},
        {"КИВА Б-H", SimTrelB::deviceType, 137, 136, false, 0, 1},
        {"КАВТОН-ФЕНН А-Ex", SimFennA::deviceType, 137, 136, false, 0, 1},
        {"ЗИЛД А-H", SimZild::deviceTypeA, 137, 136, false, 0, 2},
        {"ЗИЛД Б-H", SimZild::deviceTypeB, 137, 136, false, 0, 2},
        {"ЗОЛТ-А", SimZolt::deviceTypeA, 0, 143, false, 0, 1},
        {"ЗОЛТ-Б", SimZolt::deviceTypeB, 0, 143, false, 0, 1},
    };
    // The same on a device whose firmware lacks the optional commands.
    const QVector<QByteArray> older{"ОСТРА-Б2", "БРЕК-Б", "КИВА Б-H", "ЗИЛД А-H", "КАВТОН-ДАЛМ"};
    for (const auto &model : models) {
        for (int command : {model.save, model.restore}) {
            if (!command)
                continue;
            const bool restore = command == model.restore;
            const QString procedure = restore ? QStringLiteral("restore") : QStringLiteral("save");
            for (bool lacking : {false, true}) {
                if (lacking && !older.contains(model.name))
                    continue;
                for (bool always : {false, true}) {
                    QTest::newRow(QStringLiteral("%1 %2 %3%4 %5")
                                      .arg(QString::fromUtf8(model.name), procedure)
                                      .arg(command)
                                      .arg(lacking ? QStringLiteral(" lacking") : QString())
                                      .arg(always ? QStringLiteral("33 again") : QStringLiteral("33 once"))
                                      .toUtf8()
                                      .constData())
                        << model.type << command << (model.delays && command != 164) << model.code
                        << model.sends << (restore && model.save != 0) << always << lacking;
                }
            }
        }
    }
}

void TestFactoryCopy::delayedSaveAndRestore()
{
    QFETCH(quint16, type);
    QFETCH(int, command);
    QFETCH(bool, simDelays);
    QFETCH(int, code);
    QFETCH(int, sends);
    QFETCH(bool, saveFirst);
    QFETCH(bool, always);
    QFETCH(bool, lacking);

    const QString saveName = QStringLiteral("Сохранить заводскую конфигурацию");
    const QString restoreName = QStringLiteral("Восстановить заводскую конфигурацию");
    const bool save = command == 123 || command == 137;
    const bool delayedStart = command == 123 || command == 136;

    ModelLine line;
    SimulatedDevice device = SimModels::make(type, 0, 0);
    if (lacking)
        device.lackingCommands = {54, 174, 175, 176, 177, 180};
    line.add(device);
    QVERIFY(line.search());
    if (saveFirst) {
        line.user().add(typeCodeAndPress(HartActionInput::KeySave, code));
        QVERIFY(line.run(saveName));
        line.newUser();
        line.clear();
    }
    // The device's own handler, watched: it counts the requests the device carried out.
    const SimHandler own = line.sim.device(0).handlers.value(command);
    QVERIFY(own);
    line.sim.setDeviceHandler(0, command, [own](SimulatedDevice &d, const QByteArray &data) {
        const SimReply reply = own(d, data);
        if (reply.responseCode == 0)
            d.memory.insert(done, QByteArray::number(d.memory.value(done).toInt() + 1));
        return reply;
    });
    // An error reply changes nothing in the simulated device: 33 there is a device that has only
    // taken the request up.
    if (always || !simDelays) {
        Failure delayed = Failure::code(33, command);
        delayed.count = always ? -1 : 1;
        line.sim.setFailure(delayed);
    }
    const auto before = line.sim.device(0).memory;

    const quint8 key = save ? HartActionInput::KeySave : HartActionInput::KeyRestore;
    // Some restores ask twice.
    line.user().add(typeCodeAndPress(key, code));
    line.user().add(typeCodeAndPress(key, code));
    const bool ok = line.run(save ? saveName : restoreName);
    line.sim.clearFailures();

    const bool done33Once = delayedStart && !always;
    QCOMPARE(ok, done33Once);
    QCOMPARE(line.commands().count(command), delayedStart ? (always ? 2 : sends + 1) : 1);
    QCOMPARE(line.sim.device(0).memory.value(done).toInt(), done33Once ? sends : 0);
    if (!done33Once)
        QVERIFY(line.sim.device(0).memory == before);

    int notices = 0;
    int errors = 0;
    for (const LogRecorder::Entry &entry : line.log.entries()) {
        const bool about33 = entry.text.startsWith(QStringLiteral("Команда %1 - ").arg(command)) &&
                             entry.text.contains(QStringLiteral("ошибк")) && entry.text.contains(QStringLiteral("33"));
        if (entry.level == 0) {
            QVERIFY2(about33, qPrintable(entry.text));
            ++errors;
        } else if (about33) {
            ++notices;
        }
    }
    QCOMPARE(notices, delayedStart ? 1 : 0);
    QCOMPARE(errors, done33Once ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestFactoryCopy)
#include "tst_factorycopy_e2e.moc"
