// The visual search and the peak reset of the pressure and level transmitters, every model that has
// them, end to end. The visual search has no outcome of its own: however the user leaves it, it ends
// as a failure. A peak reset on a firmware without user peaks (the optional command 177 answered
// with 64) has nothing to reset and is done.
#include "hartactioninput.h"
#include "parameterint.h"

#include "modelline.h"
#include "simbrek.h"
#include "simmodels.h"
#include "simostraa2.h"
#include "simostrab.h"
#include "simostrac.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;

// One indication asked for, or none.
User::Step startOnce()
{
    return [](HartActionInput &record) {
        User::edit([&record] {
            for (HParameter *p : qAsConst(record.parameters)) {
                if (auto *count = dynamic_cast<ParameterInt *>(p))
                    count->setValue(1);
            }
        })(record);
        User::press(HartActionInput::KeySet)(record);
    };
}

} // namespace

class TestSquawkPeaks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }
    void visualSearchEndsAsAFailure_data();
    void visualSearchEndsAsAFailure();
    void peakResetWithoutUserPeaksIsDone_data();
    void peakResetWithoutUserPeaksIsDone();
};

void TestSquawkPeaks::visualSearchEndsAsAFailure_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<int>("squawk");
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("indicated"); // one indication before the user leaves

    const struct
    {
        const char *name;
        quint16 type;
        int squawk;
    } models[] = {
        {"ОСТРА-А2", SimOstraA2::deviceType, 189}, {"ОСТРА-Б2", SimOstraB::deviceTypeB2, 72},
        {"КВЕНТ-К", SimOstraB::deviceTypeK, 72},   {"ОСТРА-В", SimOstraC::deviceType, 72},
        {"БРЕК-Б", SimBrek::deviceTypeB, 72},
    };
    const char *ways[] = {"Отмена", "title bar", "stop button"};
    for (const auto &model : models) {
        for (int way = 0; way < 3; ++way) {
            for (bool indicated : {false, true}) {
                QTest::newRow(QStringLiteral("%1 %2%3")
                                  .arg(QString::fromUtf8(model.name), QString::fromUtf8(ways[way]),
                                       indicated ? QStringLiteral(" after an indication") : QString())
                                  .toUtf8()
                                  .constData())
                    << model.type << model.squawk << way << indicated;
            }
        }
    }
}

void TestSquawkPeaks::visualSearchEndsAsAFailure()
{
    QFETCH(quint16, type);
    QFETCH(int, squawk);
    QFETCH(int, way);
    QFETCH(bool, indicated);

    ModelLine line;
    line.addModel(type);
    QVERIFY(line.search());
    if (indicated)
        line.user().add(startOnce());
    line.user().add(way == 0 ? User::press(HartActionInput::KeyCancel)
                    : way == 1 ? User::closeByTitleBar()
                               : line.user().stopButton());
    QVERIFY(!line.run(QStringLiteral("Визуальный поиск")));
    QCOMPARE(line.commands(), indicated ? QList<int>{squawk} : QList<int>());
    QCOMPARE(line.sim.device(0).memory.value(SimOstraA2::squawks).toInt(), indicated ? 1 : 0);
    QCOMPARE(line.user().opens(), indicated ? 2 : 1);
}

void TestSquawkPeaks::peakResetWithoutUserPeaksIsDone_data()
{
    QTest::addColumn<quint16>("type");
    QTest::newRow("ОСТРА-Б2") << SimOstraB::deviceTypeB2;
    QTest::newRow("КВЕНТ-К") << SimOstraB::deviceTypeK;
    QTest::newRow("БРЕК-Б") << SimBrek::deviceTypeB;
}

void TestSquawkPeaks::peakResetWithoutUserPeaksIsDone()
{
    QFETCH(quint16, type);

    ModelLine line;
    SimulatedDevice older = SimModels::make(type, 0, 0);
    older.lackingCommands = {54, 174, 175, 176, 177, 180};
    line.add(older);
    QVERIFY(line.search());
    const QByteArray peaks = line.sim.device(0).memory.value(SimOstraA2::peaks);
    // The code does not matter to a firmware that lacks the command.
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Сбросить пользовательские пиковые значения")));
    QCOMPARE(line.commands(), QList<int>{177});
    QCOMPARE(line.sim.device(0).memory.value(SimOstraA2::peaks), peaks);
    QCOMPARE(line.log.count(
                 QStringLiteral("Команда 177 - в текущей версии прошивки устройства команда не поддерживается!")),
             1);
    for (const LogRecorder::Entry &entry : line.log.entries())
        QVERIFY2(entry.level != 0, qPrintable(entry.text));
}

QTEST_GUILESS_MAIN(TestSquawkPeaks)
#include "tst_squawkpeaks_e2e.moc"
