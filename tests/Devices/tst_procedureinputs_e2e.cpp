// The inputs of procedure windows on a simulated line: a number typed into an input that writes a
// value of the device is bounded as that value is on the device page, and what the device holds
// goes back as it is unless the user types another.
#include "hartactioninput.h"
#include "hartdevicecommon.h"
#include "parameterfloat.h"

#include "modelline.h"
#include "simfailure.h"
#include "simostraa1.h"
#include "simostraa2.h"
#include "simostrac.h"

#include <QtTest>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

using User = ScriptedActionWindow;

// The PAR block byte where the transmitters keep their damping (table order, after the block number).
constexpr int parDampingByte = 41;

void setParDamping(ModelLine &line, float damping)
{
    line.sim.updateDevice(0, [damping](SimulatedDevice &d) {
        QByteArray par = d.memory.value(SimOstraA1::par);
        SimOstraA1::setBlockFloat(par, parDampingByte, damping);
        par[52] = char(SimOstraA1::inverseSum(par, 0, 52));
        d.memory.insert(SimOstraA1::par, par);
    });
}

float parDamping(const ModelLine &line)
{
    return SimOstraA1::blockFloat(line.sim.device(0).memory.value(SimOstraA1::par), parDampingByte);
}

HParameter *rowOf(const HartActionInput &record, const QByteArray &key)
{
    for (HParameter *parameter : record.parameters) {
        if (parameter && parameter->key == key)
            return parameter;
    }
    return nullptr;
}

} // namespace

class TestProcedureInputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void serviceWindowDamping_data();
    void serviceWindowDamping();
};

void TestProcedureInputs::serviceWindowDamping_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<float>("held");  // the damping the transmitter holds before
    QTest::addColumn<float>("typed"); // NaN: nothing typed
    QTest::addColumn<float>("sent");
    QTest::addColumn<int>("failure"); // of the block write: 0 none, 7 refused, -1 silent
    const struct
    {
        const char *name;
        quint16 type;
    } models[] = {{"ОСТРА-А1", SimOstraA1::deviceType},
                  {"ОСТРА-А2", SimOstraA2::deviceType},
                  {"ОСТРА-В", SimOstraC::deviceType}};
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (const auto &m : models) {
        const QString name = QString::fromUtf8(m.name);
        QTest::newRow(qPrintable(name + "; -236 typed")) << m.type << 2.0f << -236.0f << 0.0f << 0;
        QTest::newRow(qPrintable(name + "; 6000 typed")) << m.type << 2.0f << 6000.0f << 5000.0f << 0;
        QTest::newRow(qPrintable(name + "; 12.5 typed")) << m.type << 2.0f << 12.5f << 12.5f << 0;
        QTest::newRow(qPrintable(name + "; 6000 held, nothing typed")) << m.type << 6000.0f << none << 6000.0f << 0;
        QTest::newRow(qPrintable(name + "; -236 typed, write refused")) << m.type << 2.0f << -236.0f << 0.0f << 7;
        QTest::newRow(qPrintable(name + "; -236 typed, silent to the write")) << m.type << 2.0f << -236.0f << 0.0f
                                                                              << -1;
    }
}

// «Время демпфирования» of «Запись сервисных параметров» writes the transmitter's damping: typed,
// it takes the limits of the page's «Демпфирование»; the value the transmitter holds goes back
// unchanged, even outside them. The user's pending damping edit on the page stays the user's.
void TestProcedureInputs::serviceWindowDamping()
{
    QFETCH(quint16, type);
    QFETCH(float, held);
    QFETCH(float, typed);
    QFETCH(float, sent);
    QFETCH(int, failure);
    ModelLine line;
    line.addModel(type);
    setParDamping(line, held);
    QVERIFY(line.search());
    auto *device = line.device<HartDeviceCommon>();
    ParameterFloat *pageDamping = device->infoCommon.info_pv_damping;
    QVERIFY(line.edit(pageDamping, 7.0));

    // The steps run on a thread of their own: what they saw is looked at afterwards.
    float shown = std::numeric_limits<float>::quiet_NaN();
    bool row = false;
    line.user().add([&shown, &row, typed](HartActionInput &record) {
        HParameter *damping = rowOf(record, "calib_par_fDamp");
        row = damping != nullptr;
        if (!row)
            return;
        std::lock_guard<std::mutex> values(*record.valueMutex);
        shown = static_cast<ParameterFloat *>(damping)->value;
        if (!std::isnan(typed))
            ModelLine::setAsEditor(damping, typed);
    });
    line.user().add([&line, failure](HartActionInput &) {
        if (failure > 0) {
            line.sim.setFailure(Failure::code(quint8(failure), 126));
        } else if (failure < 0) {
            Failure silent;
            silent.mode = FailureMode::Silence;
            silent.command = 126;
            line.sim.setFailure(silent);
        }
    });
    line.user().add(User::press(HartActionInput::KeyWrite));
    QCOMPARE(line.run(QStringLiteral("Запись сервисных параметров")), failure == 0);
    line.sim.clearFailures();
    // What went out and was not taken is nobody's: the transmitter keeps its damping.
    const float kept = failure == 0 ? sent : held;

    QVERIFY(row);
    QCOMPARE(shown, held);
    QList<QByteArray> writes;
    for (const ModelLine::Sent &request : line.sent()) {
        if (request.command == 126)
            writes << request.data;
    }
    QVERIFY(!writes.isEmpty());
    for (const QByteArray &write : writes)
        QCOMPARE(SimOstraA1::blockFloat(write.mid(1), parDampingByte), sent);
    QCOMPARE(parDamping(line), kept);

    // The page's damping edit is still the user's: the window's value went to the device only.
    QCOMPARE(line.value(pageDamping), QVariant(7.0));
    QVERIFY(line.read<bool>([pageDamping] { return pageDamping->isChanged(); }));
    if (type == SimOstraA1::deviceType) {
        // The transmitter reports its block's damping: read again, the page shows what it holds.
        QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));
        QCOMPARE(line.read<float>([pageDamping] { return pageDamping->deviceValue(); }), kept);
    }
}

QTEST_GUILESS_MAIN(TestProcedureInputs)
#include "tst_procedureinputs_e2e.moc"
