/*
 * Checks how pressure units are listed, looked up and converted, from the bare tables up to a unit
 * change on a built device. Two numberings run through it: the unit code a device holds, such as
 * 12 for кПа, and the position in the factor table, 1 for the same unit; pressureUnitIndex leads
 * from the first to the second. Tests with a _data slot run once for each of its rows. The last
 * test joins the parts: readRange prepares the device, a unit is chosen, the user-change rules
 * run, and the range limits are compared with the converted values.
 */
#include "Ostra/deviceostraa1.h"
#include "Ostra/pressureunits.h"
#include "commontexts.h"
#include "hartrule.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "settings.h"

#include <QtTest>

namespace {

// Pascals in one unit of each table position.
const double pascals[pressureUnitCount] = {1,         1000, 1e6,    98066.5, 9.80665,
                                           133.322,   9.80665,      100000, 100, 101325};

// Names a table position in failure messages; the position must lie within the index list.
QString unitText(int position)
{
    return pressureUnitIndexList().at(position).text;
}

} // namespace

class TestPressureUnits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void lists();
    void unitIndex_data();
    void unitIndex();
    void everyFactor();
    void factorLookup_data();
    void factorLookup();
    void unitChange_data();
    void unitChange();

private:
    // A built transmitter whose range command 15 has read as given.
    static void readRange(DeviceOstraA1 &device, qint16 units, float high, float low);
};

void TestPressureUnits::initTestCase()
{
    // No main program runs here, so the test creates these shared objects itself, once, before the
    // first test.
    CommonTexts::create();
    Settings::create();
}

void TestPressureUnits::lists()
{
    QStringList offered;
    QList<int> codes;
    for (const ListItem &item : pressureUnitList()) {
        offered << item.text;
        codes << item.code;
    }
    // Texts and codes are compared in the order offered, so the two lists must match place by
    // place: the fifth entry is мбар with code 8.
    QCOMPARE(offered, (QStringList{"Па", "кПа", "МПа", "бар", "мбар", "атм", "кгс/см²", "кгс/м²", "мм рт. ст.",
                                   "мм вод. ст."}));
    QCOMPARE(codes, (QList<int>{11, 12, 237, 7, 8, 14, 10, 176, 5, 239}));

    const QList<ListItem> indexes = pressureUnitIndexList();
    QCOMPARE(indexes.size(), pressureUnitCount);
    // In this list an item's code is its own position, so it can serve directly as an index into
    // the factor table.
    for (int position = 0; position < pressureUnitCount; ++position)
        QCOMPARE(int(indexes[position].code), position);
    // Two samples tie the texts to the order of the factors: position 3 is the unit of 98066.5 Pa,
    // position 6 one of 9.80665 Pa.
    QCOMPARE(indexes[3].text, QString("кгс/см²"));
    QCOMPARE(indexes[6].text, QString("мм вод. ст."));
}

void TestPressureUnits::unitIndex_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("position");
    QTest::newRow("Па") << 11 << 0;
    QTest::newRow("МПа") << 237 << 2;
    QTest::newRow("мм рт. ст.") << 5 << 5;
    QTest::newRow("мм вод. ст.") << 239 << 6;
    QTest::newRow("атм") << 14 << 9;
    // A unit with a code but no place in the table gives -1, the same as no unit at all.
    QTest::newRow("psi") << 6 << -1;
    QTest::newRow("no unit") << 0 << -1;
    // 1 is the position of кПа, whose code is 12, so mixing up the two numberings shows here.
    QTest::newRow("a table position is no code") << 1 << -1;
}

void TestPressureUnits::unitIndex()
{
    QFETCH(int, code);
    QFETCH(int, position);
    QCOMPARE(pressureUnitIndex(quint16(code)), position);
}

// Each entry is the ratio of the two units in pascals, to ten significant digits.
void TestPressureUnits::everyFactor()
{
    for (int from = 0; from < pressureUnitCount; ++from) {
        for (int to = 0; to < pressureUnitCount; ++to) {
            // A value in the first unit times the factor gives the value in the second: кПа to МПа
            // is 1000 / 1e6 = 0.001.
            const double expected = pascals[from] / pascals[to];
            const double factor = pressureUnitFactors[from][to];
            // The tolerance is relative because the factors run from 1e-6 to 1e6. Rounding to ten
            // significant digits shifts a value by at most 5e-10 of itself.
            if (qAbs(factor - expected) > 5e-10 * expected)
                QFAIL(qPrintable(QString("%1 -> %2: %3, not %4")
                                     .arg(unitText(from), unitText(to))
                                     .arg(factor, 0, 'g', 12)
                                     .arg(expected, 0, 'g', 12)));
        }
    }
}

void TestPressureUnits::factorLookup_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("factor");
    QTest::newRow("кПа to МПа") << 1 << 2 << 0.001;
    // Written with the table's ten digits: QCOMPARE allows doubles to differ by only about 1e-12
    // of their size, so the unrounded ratio 133.322 / 101325 would not match.
    QTest::newRow("мм рт. ст. to атм") << 5 << 9 << 0.001315785838;
    QTest::newRow("кгс/м² to мм вод. ст.") << 4 << 6 << 1.0;
    QTest::newRow("мм вод. ст. to кгс/м²") << 6 << 4 << 1.0;
    QTest::newRow("same unit") << 3 << 3 << 1.0;
    // Valid positions are 0 to 9. Outside them the factor is 1.0, which leaves a value as it was;
    // the -1 from a failed pressureUnitIndex can therefore be passed straight in.
    QTest::newRow("from past the table") << 10 << 2 << 1.0;
    QTest::newRow("to past the table") << 2 << 10 << 1.0;
    QTest::newRow("no unit from") << -1 << 2 << 1.0;
    QTest::newRow("no unit to") << 2 << -1 << 1.0;
    QTest::newRow("far outside") << -2147483647 << 1000000 << 1.0;
}

void TestPressureUnits::factorLookup()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, factor);
    QCOMPARE(pressureUnitFactor(from, to), factor);
}

void TestPressureUnits::readRange(DeviceOstraA1 &device, qint16 units, float high, float low)
{
    DeviceParameterInfoCommon &info = device.infoCommon;
    info.info_pv_range_units->setValue(units);
    info.info_pv_range_units->commit();
    info.info_pv_range_units->readState = HParameter::StateRead;
    info.info_pv_range_units->setInitialized(true);
    info.info_pv_range_val_hi->setValue(high);
    info.info_pv_range_val_hi->commit();
    info.info_pv_range_val_lo->setValue(low);
    info.info_pv_range_val_lo->commit();
    // The rules run last, when the unit and both limits are in place. Only those bound to the
    // range unit are run, and a rule may have no function. qAsConst keeps the loop from detaching
    // a shared Qt container.
    for (const HartRule *rule : qAsConst(device.referenceRules)) {
        if (rule->parameter == info.info_pv_range_units && rule->function)
            rule->function();
    }
}

void TestPressureUnits::unitChange_data()
{
    QTest::addColumn<bool>("rangeRead");
    QTest::addColumn<int>("rangeUnits");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<float>("high");
    QTest::addColumn<float>("low");
    QTest::addColumn<int>("expectedUnits");

    // 100 кПа times 0.001 is 0.1 МПа; the zero limit stays zero.
    QTest::newRow("кПа to МПа") << true << 12 << 237 << 0.1f << 0.0f << 237;
    // The range -1 to 100 бар times 1000 becomes -1000 to 100000 мбар, so a negative limit is
    // covered as well.
    QTest::newRow("бар to мбар") << true << 7 << 8 << 100000.0f << -1000.0f << 8;
    // Without a read range there is nothing to convert: limits and range unit keep their values.
    QTest::newRow("range never read") << false << 12 << 237 << 100.0f << 0.0f << 12;
    // Code 6 has no table position, so the range stays in its own unit although the pressure unit
    // changes.
    QTest::newRow("range in psi") << true << 6 << 237 << 100.0f << 0.0f << 6;
    QTest::newRow("same unit") << true << 12 << 12 << 100.0f << 0.0f << 12;
}

void TestPressureUnits::unitChange()
{
    QFETCH(bool, rangeRead);
    QFETCH(int, rangeUnits);
    QFETCH(int, chosen);
    QFETCH(float, high);
    QFETCH(float, low);
    QFETCH(int, expectedUnits);

    DeviceOstraA1 device;
    device.build();
    // Only the бар row, code 7, starts with a lower limit below zero.
    readRange(device, qint16(rangeUnits), 100.0f, rangeUnits == 7 ? -1.0f : 0.0f);
    DeviceParameterInfoCommon &info = device.infoCommon;
    // Must follow readRange, which marks the unit as read. The limits stay filled in, so the read
    // state alone holds back the conversion.
    if (!rangeRead)
        info.info_pv_range_units->readState = HParameter::StateNotRead;
    ParameterEnum *unit = device.pressure().prUnits;
    // The pressure unit has to start out equal to the range unit and unedited, or the checks after
    // the change would prove nothing.
    QCOMPARE(int(unit->value()), rangeUnits);
    QVERIFY(!unit->isChanged());

    // The device page sets the value, then runs the parameter's user-change rules.
    unit->setValue(qint16(chosen));
    device.runUserChangeRules(unit);

    QCOMPARE(info.info_pv_range_val_hi->value, high);
    QCOMPARE(info.info_pv_range_val_lo->value, low);
    // The two units may part here: with a range in psi the range keeps 6 while the pressure unit
    // holds the chosen 237.
    QCOMPARE(int(info.info_pv_range_units->value()), expectedUnits);
    QCOMPARE(int(unit->value()), chosen);
    // The range values show the range's unit; a converted unit waits to be written.
    if (pressureUnitIndex(quint16(expectedUnits)) >= 0) {
        // The unit text is reached through a pointer, so it is tested before the comparison reads
        // it.
        QVERIFY(info.info_pv_range_val_hi->unitText);
        QCOMPARE(*info.info_pv_range_val_hi->unitText,
                 findListItem(device.pressureUnitList, qint16(expectedUnits))->text);
    }
    // Choosing the unit already held, as in the last row, leaves nothing to write.
    QCOMPARE(unit->isChanged(), chosen != rangeUnits);
    // What the device holds stays a unit code, never a position in the table.
    QCOMPARE(int(unit->deviceValue()), rangeUnits);
}

// Needs only a core application, as no widgets are shown.
QTEST_GUILESS_MAIN(TestPressureUnits)
#include "tst_pressureunits.moc"
