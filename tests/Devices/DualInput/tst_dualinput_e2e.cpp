// The two-input temperature transmitters end to end: found by a search on a simulated line, every
// read command answered and decoded, and a changed value of every write command of their own
// written and read back.
#include "Fenn/devicefennb.h"
#include "Gald/devicegaldv.h"
#include "Trel/devicetrelc.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "modelline.h"
#include "simdualinput.h"

#include <QtTest>

namespace {

// The device must be one of the three models. The first two casts are tested, and whatever is left
// is taken for a DeviceFennB, so a fourth model needs a branch of its own here.
DualInputParameters &dual(HartDevice *device)
{
    if (auto *trel = dynamic_cast<DeviceTrelC *>(device))
        return trel->dual;
    if (auto *gald = dynamic_cast<DeviceGaldV *>(device))
        return gald->dual;
    return dynamic_cast<DeviceFennB *>(device)->dual;
}

// Goes through the models in the same order as dual(), because findVariable is reached through the
// concrete class.
DeviceParameterVariable &variable(HartDevice *device, int code)
{
    if (auto *trel = dynamic_cast<DeviceTrelC *>(device))
        return trel->findVariable(code);
    if (auto *gald = dynamic_cast<DeviceGaldV *>(device))
        return gald->findVariable(code);
    return dynamic_cast<DeviceFennB *>(device)->findVariable(code);
}

const char *className(quint16 type)
{
    // A type other than trelC and galdV gives DeviceFennB. The result is searched for inside the
    // typeid name, which compilers decorate in their own ways, so it has to be the bare class
    // name.
    return type == SimDualInput::trelC ? "DeviceTrelC" : type == SimDualInput::galdV ? "DeviceGaldV" : "DeviceFennB";
}

// A value other than the one the parameter holds, as the user would type it.
QVariant changed(const HParameter *parameter, const QVariant &current)
{
    // An invalid QVariant means no other value could be made: an unsupported parameter type, or a
    // list with nothing but the current code. The caller tests isValid() and fails there, naming
    // the command.
    switch (parameter->type()) {
    case HParameter::TypeEnum: {
        const auto *choice = static_cast<const ParameterEnum *>(parameter);
        for (const ListItem &item : *choice->items()) {
            if (item.code != current.toInt())
                return int(item.code);
        }
        return QVariant();
    }
    case HParameter::TypeFloat:
        // The step is exact in binary, so a held 100.0 becomes 101.25 without rounding of its own.
        return current.toDouble() + 1.25;
    case HParameter::TypeInt:
        return current.toInt() + 1;
    default:
        return QVariant();
    }
}

} // namespace

// Both tests run once per model and build a fresh ModelLine for the row, so nothing written for
// one model is seen by the next. The model is found by the search, not constructed by the test.
class TestDualInputEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void readAll_data();
    void readAll();
    void writeAndReadBack_data();
    void writeAndReadBack();
};

void TestDualInputEndToEnd::readAll_data()
{
    QTest::addColumn<quint16>("type");
    QTest::newRow("ТРЕЛ В-H") << SimDualInput::trelC;
    QTest::newRow("ГАЛД В") << SimDualInput::galdV;
    QTest::newRow("ФЕНН Б") << SimDualInput::fennB;
}

void TestDualInputEndToEnd::readAll()
{
    QFETCH(quint16, type);
    ModelLine line;
    line.addModel(type);
    // Bit 0 is raised in two status bytes before the search; further down status_break_k1k2 and
    // status_simulation_on are expected to read 1.
    line.sim.updateDevice(0, [](SimulatedDevice &d) {
        d.additionalStatus[1] = char(0x01);
        d.additionalStatus[9] = char(0x01);
    });
    QVERIFY(line.search());
    HartDevice *device = line.device();
    // The name is searched, not compared, since typeid may add a length or a keyword around the
    // class name.
    QVERIFY2(QByteArray(typeid(*device).name()).contains(className(type)), typeid(*device).name());

    QVERIFY(line.readAll());
    // Level 0 is the error level, so a single logged error fails the row and its text becomes the
    // failure message.
    for (const LogRecorder::Entry &entry : line.log.entries())
        QVERIFY2(entry.level != 0, qPrintable(entry.text));
    QList<int> reads;
    // The expected reads come from the device's own command list, so a read command added to a
    // model is covered without a change here.
    for (const HartCommand *command : device->commands) {
        if (command->kind == HartCommand::Read)
            reads << command->number;
    }
    for (int number : reads)
        QVERIFY2(line.commands().contains(number), qPrintable(QString::number(number)));

    // The models differ in the code held by measure_qv_mode, 9 or 11. The same code picks the
    // variable checked below, which reads 24.5 or 25.5.
    const bool fenn = type == SimDualInput::fennB;
    const bool gald = type == SimDualInput::galdV;
    const DualInputParameters &p = dual(device);
    QCOMPARE(line.value(p.measure_qv_mode), QVariant(fenn ? 9 : 11));
    QCOMPARE(line.value(p.statistic_count_stx), QVariant(100));
    QCOMPARE(line.value(p.chstat_count_adc), QVariant(7));
    QCOMPARE(line.value(p.chstat_resistance_k3k4), QVariant(101.25));
    QCOMPARE(line.value(p.info_out_alarm_delay), QVariant(0.5));
    QCOMPARE(line.value(p.conf_mask_function_check), QVariant(0));
    QCOMPARE(line.value(p.conf_mask_sensor_error), QVariant(1));
    QCOMPARE(line.value(p.profile_mversion), QVariant("1.02.3"));
    QCOMPARE(line.value(p.profile_date), QVariant(QDate(2024, 3, 15)));
    QCOMPARE(line.value(p.conf_probe_type), QVariant(gald ? 1 : 12));
    QCOMPARE(line.value(p.conf_tem_standart), QVariant(2));
    QCOMPARE(line.value(p.conf_wire_r2), QVariant(0.75));
    QCOMPARE(line.value(p.conf_cvd_r0), QVariant(100.0));
    QCOMPARE(line.value(p.status_break_k1k2), QVariant(1));
    QCOMPARE(line.value(p.status_simulation_on), QVariant(1));
    QCOMPARE(line.value(variable(device, fenn ? 9 : 11).prValue), QVariant(fenn ? 24.5 : 25.5));
    QCOMPARE(line.value(variable(device, 1).prPresicion), QVariant(2));
    QCOMPARE(line.value(variable(device, 1).prUtl), QVariant(850.0));
    if (!gald) {
        QCOMPARE(line.value(p.conf_comp_value), QVariant(25.0));
        QCOMPARE(line.value(p.conf_wire_cjc), QVariant(0.25));
    }
    if (fenn) {
        QCOMPARE(line.value(p.relay_setpoint_func), QVariant(1));
        QCOMPARE(line.value(p.chstat_resistance_k1k3), QVariant(103.0));
    } else {
        QCOMPARE(line.value(p.trim[7].output), QVariant(8.0));
        QCOMPARE(line.value(p.trim_count), QVariant(2));
        QCOMPARE(line.value(p.conf_adc_rate), QVariant(0));
    }
    // The procedure commands stay for the procedures.
    for (int number : {123, 124, 125, 126, 162, 163, 164})
        QVERIFY(!line.commands().contains(number));
}

void TestDualInputEndToEnd::writeAndReadBack_data()
{
    // The same three rows serve both tests, so a model added to readAll_data is written to as
    // well.
    readAll_data();
}

void TestDualInputEndToEnd::writeAndReadBack()
{
    QFETCH(quint16, type);
    ModelLine line;
    line.addModel(type);
    QVERIFY(line.search());
    HartDevice *device = line.device();
    // The parameters must hold the device's values first: the changed value is worked out from the
    // current one.
    QVERIFY(line.readAll());

    int written = 0;
    for (HartCommand *command : device->commands) {
        // The model's own writes and the per-variable damping.
        if (command->kind != HartCommand::Write || command->number < 50)
            continue;
        HParameter *target = nullptr;
        // A command is driven through the first request item that carries a parameter; items
        // without one are passed over. A write command with no parameter at all fails the check
        // below.
        for (const HartCommandData *item : command->requestItems) {
            if (item->parameter) {
                target = item->parameter;
                break;
            }
        }
        QVERIFY(target);
        const QVariant before = line.value(target);
        const QVariant after = changed(target, before);
        // Number and key together tell which of the many writes in this loop failed.
        const QString what = QStringLiteral("%1 %2").arg(command->number).arg(QString::fromLatin1(target->key));
        QVERIFY2(after.isValid(), qPrintable(what));
        QVERIFY2(line.write(target, after), qPrintable(what));
        // A successful write() is not enough: the command under test itself must have been on the
        // line.
        QVERIFY2(line.commands().contains(command->number), qPrintable(what));
        const QVariant back = line.readBack(target);
        // The new value is computed in double but travels as a 32-bit float. A sum such as 1.35
        // has no exact float, so both sides are narrowed before they are compared.
        if (target->type() == HParameter::TypeFloat)
            QCOMPARE(back.toFloat(), after.toFloat());
        else
            QCOMPARE(back, after);
        ++written;
    }
    // The count keeps the loop from passing by skipping commands. It has to follow when a model
    // gains or loses a write command numbered 50 or higher.
    QCOMPARE(written, type == SimDualInput::fennB ? 38 : type == SimDualInput::galdV ? 27 : 30);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestDualInputEndToEnd)
#include "tst_dualinput_e2e.moc"
