/*
 * Checks a table of 16-bit device types with their names, and the function that looks a name up in
 * it. The table is first walked as a whole to pin its size and the types listed twice. Data-driven
 * tests then compare single lookups, among them types without a row of their own name, which come
 * back as a generated text with the hex number. The last test runs lookups from four threads at
 * once and compares the results after joining them.
 */
#include "hartdevicetypeentry.h"

#include <QHash>
#include <QTest>

#include <thread>
#include <vector>

class TestDeviceTypes : public QObject
{
    Q_OBJECT

private slots:
    void tableCounts();
    void doubledTypesKeepTheirFirstRow_data();
    void doubledTypesKeepTheirFirstRow();
    void names_data();
    void names();
    void concurrentLookupsAgree();
};

void TestDeviceTypes::tableCounts()
{
    const std::vector<HartDeviceTypeEntry> table = hartDeviceTypeTable();
    // The counts belong together: 1706 different types, five of them with two rows, give 1706 + 5
    // = 1711 rows. Adding or removing a row means changing the numbers here as well.
    QCOMPARE(int(table.size()), 1711);
    QHash<quint16, int> rowsPerType;
    for (const HartDeviceTypeEntry &entry : table) {
        // The pointer is tested before it is read, so a null text fails the test instead of
        // crashing it.
        QVERIFY(entry.text && *entry.text);
        ++rowsPerType[entry.deviceType];
    }
    QCOMPARE(rowsPerType.size(), 1706);
    QList<quint16> doubled;
    for (auto it = rowsPerType.cbegin(); it != rowsPerType.cend(); ++it) {
        QVERIFY(it.value() <= 2);
        if (it.value() == 2)
            doubled.append(it.key());
    }
    // QHash iterates in no fixed order, so the keys are sorted before the comparison with the
    // ascending list.
    std::sort(doubled.begin(), doubled.end());
    QCOMPARE(doubled, (QList<quint16>{0x142E, 0x1433, 0x1A8D, 0x1F24, 0x5BEB}));
}

void TestDeviceTypes::doubledTypesKeepTheirFirstRow_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("142E") << 0x142E << "IA Series Schneider Electric Systems USA, Inc."
                          << "I/A Pressure Schneider Electric Systems USA, Inc.";
    QTest::newRow("1433") << 0x1433 << "Vortex 83 Schneider Electric Systems USA, Inc."
                          << "ITVORTEX Schneider Electric Systems USA, Inc.";
    QTest::newRow("1A8D") << 0x1A8D << "EDP300 HART5 ABB"
                          << "EDP300 ABB";
    QTest::newRow("1F24") << 0x1F24 << "MVD Series 2000 Config I/O Micro Motion"
                          << "2700 Configurable IO Micro Motion";
    QTest::newRow("5BEB") << 0x5BEB << "C520/R520 INOR"
                          << "IPAQ C520/R520 (X) INOR";
}

void TestDeviceTypes::doubledTypesKeepTheirFirstRow()
{
    QFETCH(int, type);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QStringList rows;
    for (const HartDeviceTypeEntry &entry : hartDeviceTypeTable()) {
        if (entry.deviceType == type)
            rows.append(QString::fromUtf8(entry.text));
    }
    // Both texts must stand in this order in the table, because the lookup is expected to answer
    // with the earlier row.
    QCOMPARE(rows, (QStringList{first, second}));
    QCOMPARE(hartDeviceTypeName(quint16(type)), first);
}

void TestDeviceTypes::names_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("0x1103") << 0x1103 << "FMU860 Endress+Hauser";
    QTest::newRow("0x0304") << 0x0304 << "NEWTHERMOX Ametek";
    QTest::newRow("0x0402 added") << 0x0402 << "DEMO-AD5700 Analog Devices";
    QTest::newRow("0x1207 en dash") << 0x1207 << "50XM2000 ABB – Bailey Fischer and Porter";
    QTest::newRow("0x3002 umlaut") << 0x3002 << "Kämmer C2100 Flowserve";
    QTest::newRow("0x56DD registered sign")
        << 0x56DD << "Model R86 Pulsar® Pulse Burst Radar Level Transmitter Magnetrol";
    // The fallback text carries the type as four upper-case hex digits, padded with zeros, so
    // 0x00AB gives "0x00AB" and not "0xAB".
    QTest::newRow("0x26FF none") << 0x26FF << "Устройство (0x26FF)";
    QTest::newRow("0xEB1B cyrillic") << 0xEB1B << "ЗОЛТ-А KAVTON";
    QTest::newRow("0xEB15") << 0xEB15 << "DALM KAVTON";
    QTest::newRow("0xF9FD last line") << 0xF9FD << "HART-IP FlowDevice FieldComm Group";
    QTest::newRow("0x00AB fallback") << 0x00AB << "Устройство (0x00AB)";
    QTest::newRow("0x0000 fallback") << 0x0000 << "Устройство (0x0000)";
    QTest::newRow("0xFFFF fallback") << 0xFFFF << "Устройство (0xFFFF)";
    QTest::newRow("0x0ABC fallback") << 0x0ABC << "Устройство (0x0ABC)";
}

void TestDeviceTypes::names()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(hartDeviceTypeName(quint16(type)), name);
}

void TestDeviceTypes::concurrentLookupsAgree()
{
    std::vector<std::thread> threads;
    // One counter per thread, so the threads write to different elements and need no lock. The
    // vector must not be resized while they run.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &mismatches] {
            for (int i = 0; i < 200; ++i) {
                if (hartDeviceTypeName(0x1103) != QLatin1String("FMU860 Endress+Hauser"))
                    ++mismatches[t];
                // The fallback for 0x00AB to 0x00AE has 19 characters: 10 letters, a space and the
                // 8 of "(0x00AB)".
                if (hartDeviceTypeName(quint16(0x00AB + t)).size() != 19)
                    ++mismatches[t];
            }
        });
    }
    // The counters may be read after the joins, which order the threads' writes before the
    // comparison.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(mismatches, std::vector<int>(4, 0));
}

QTEST_GUILESS_MAIN(TestDeviceTypes)
#include "tst_devicetypes.moc"
