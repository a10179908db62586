/*
 * Checks the response code tables: the default list, the kind derived from a code, and the lists
 * looked up per command number. Table-driven tests compare single rows with literal expected
 * values, while two sweeps walk the whole 16-bit command range to check the form of the lists and
 * which commands have one. The default list is shared by the whole process and must still be empty
 * when the first test begins, so that test depends on Qt Test running slots in declaration order.
 * The last test repeats lookups from several threads.
 */
#include "hartresponsecode.h"

#include <QSet>
#include <QTest>

#include <thread>
#include <vector>

class TestResponseCodes : public QObject
{
    Q_OBJECT

private slots:
    void defaultListIsFilledOnce();
    void kindFollowsCode_data();
    void kindFollowsCode();
    void everyListIsOrderedAndKindsFollowTheRule();
    void commandsWithLists();
    void listContents_data();
    void listContents();
    void concurrentLookupsAgree();
};

// Keeps order and duplicates, so comparing the result with a literal list checks the sequence as
// well as the membership.
static QList<int> codesOf(const QList<HartResponseCode> &list)
{
    QList<int> codes;
    for (const HartResponseCode &rc : list)
        codes.append(rc.code);
    return codes;
}

void TestResponseCodes::defaultListIsFilledOnce()
{
    // Holds only while nothing in the process has filled the list, so a slot that calls
    // initDefaultResponseCodes() must not be declared before this one.
    QVERIFY(defaultResponseCodes().isEmpty());
    initDefaultResponseCodes();
    const QList<HartResponseCode> &list = defaultResponseCodes();
    const QList<int> expected{0,  1,  2,  3,  4,  5,  6,  7,  16, 17, 18, 19, 20,
                              21, 22, 23, 32, 33, 34, 35, 36, 60, 61, 62, 63, 64};
    QCOMPARE(codesOf(list), expected);
    QCOMPARE(list.first().kind, quint8(HartResponseCode::Success));
    QCOMPARE(list.first().text, QStringLiteral("Команда успешно выполнена"));
    // Position equals code only up to 7. After that the codes jump, so position 8 holds code 16.
    QCOMPARE(list.at(7).text, QStringLiteral("Устройство в режиме защиты от записи"));
    QCOMPARE(list.last().text, QStringLiteral("Команда не поддерживается"));
    for (int i = 1; i < list.size(); ++i)
        QCOMPARE(list.at(i).kind, quint8(HartResponseCode::Error));

    // This copy also keeps the text's data alive, so a rebuilt string could not land at the same
    // address and pass for the old one.
    const QString firstText = list.first().text;
    initDefaultResponseCodes();
    // 26 is 8 codes from 0 to 7, 8 from 16 to 23, 5 from 32 to 36 and 5 from 60 to 64.
    QCOMPARE(defaultResponseCodes().size(), 26);
    QCOMPARE(codesOf(defaultResponseCodes()), expected);
    // The same list object, not rebuilt: its texts still share their data.
    QVERIFY(defaultResponseCodes().first().text.isSharedWith(firstText));

    // Filling replaces whatever the list held before.
    QList<HartResponseCode> other{{99, 1, QStringLiteral("x")}};
    fillDefaultResponseCodes(other);
    QCOMPARE(codesOf(other), expected);
}

void TestResponseCodes::kindFollowsCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kind");
    QTest::newRow("0 success") << 0 << 0;
    // The three warning codes 8, 14 and 30 are each tested with both neighbours, which must be
    // errors, so a rule that treats a whole range as warnings fails here.
    QTest::newRow("8 warning") << 8 << 2;
    QTest::newRow("14 warning") << 14 << 2;
    QTest::newRow("30 warning") << 30 << 2;
    QTest::newRow("1 error") << 1 << 1;
    QTest::newRow("7 error") << 7 << 1;
    QTest::newRow("9 error") << 9 << 1;
    QTest::newRow("13 error") << 13 << 1;
    QTest::newRow("15 error") << 15 << 1;
    QTest::newRow("29 error") << 29 << 1;
    QTest::newRow("31 error") << 31 << 1;
    QTest::newRow("64 error") << 64 << 1;
    QTest::newRow("255 error") << 255 << 1;
}

void TestResponseCodes::kindFollowsCode()
{
    QFETCH(int, code);
    QFETCH(int, kind);
    // The cast to quint8 wraps, so a row's code must stay within 0 to 255; 256 would be tested as
    // 0.
    QCOMPARE(int(hartResponseCodeKind(quint8(code))), kind);
}

void TestResponseCodes::everyListIsOrderedAndKindsFollowTheRule()
{
    // The counter is an int because a quint16 could never exceed 0xFFFF and the loop would not
    // end. An empty list passes here unchecked; commandsWithLists() pins down which commands have
    // one.
    for (int command = 0; command <= 0xFFFF; ++command) {
        for (const auto &list : {universalResponseCodeList(quint16(command)),
                                 commonPracticeResponseCodeList(quint16(command))}) {
            for (int i = 0; i < list.size(); ++i) {
                const HartResponseCode &rc = list.at(i);
                QVERIFY2(!rc.text.isEmpty(), qPrintable(QString::number(command)));
                QCOMPARE(rc.kind, hartResponseCodeKind(rc.code));
                // Strictly less, so a duplicate code fails as well as a wrong order.
                if (i > 0)
                    QVERIFY2(list.at(i - 1).code < rc.code, qPrintable(QString::number(command)));
            }
        }
    }
}

// Both ends are included: range(2, 22) holds 21 numbers. It is empty when from is greater than to.
static QSet<int> range(int from, int to)
{
    QSet<int> set;
    for (int i = from; i <= to; ++i)
        set.insert(i);
    return set;
}

void TestResponseCodes::commandsWithLists()
{
    QSet<int> universal, commonPractice;
    for (int command = 0; command <= 0xFFFF; ++command) {
        if (!universalResponseCodeList(quint16(command)).isEmpty())
            universal.insert(command);
        if (!commonPracticeResponseCodeList(quint16(command)).isEmpty())
            commonPractice.insert(command);
    }
    // The operators apply from left to right: 21 numbers less 3 plus 3 gives 21 commands, namely
    // 2, 3, 6 to 9, 11 to 22, 38, 40 and 48.
    const QSet<int> expectedUniversal = range(2, 22) - QSet<int>{4, 5, 10} + QSet<int>{38, 40, 48};
    // Command 40 stays in this set although the universal one has it too, while 38 and 48 are
    // taken out and belong to the universal set alone.
    const QSet<int> expectedCommonPractice = range(33, 119) - QSet<int>{38, 48, 111, 112} + range(512, 547) -
                                             QSet<int>{528} + range(1024, 1027) + range(1152, 1157) -
                                             QSet<int>{1153};
    QCOMPARE(universal, expectedUniversal);
    QCOMPARE(commonPractice, expectedCommonPractice);
}

void TestResponseCodes::listContents_data()
{
    QTest::addColumn<bool>("universal");
    QTest::addColumn<int>("command");
    QTest::addColumn<QList<int>>("codes");
    // A zero-based position in codes, not a code: in the first row 2 selects code 8.
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("text");

    QTest::newRow("universal 3") << true << 3 << QList<int>{0, 6, 8, 16} << 2 << "Ошибка обновления";
    QTest::newRow("universal 6") << true << 6 << QList<int>{0, 2, 5, 6, 7, 12, 16, 32} << 1
                                 << "Invalid Poll Address Selection";
    QTest::newRow("universal 48") << true << 48 << QList<int>{0, 5, 6, 8, 14, 16} << 3
                                  << "Update In Progress";
    QTest::newRow("universal 40") << true << 40 << QList<int>{3, 4, 5, 6, 7, 11, 16, 32} << 5
                                  << "Loop Current Not Active (Device in Multidrop Mode)";
    // Same codes and text as the universal row for command 40, so both lookups must agree on it.
    QTest::newRow("common 40") << false << 40 << QList<int>{3, 4, 5, 6, 7, 11, 16, 32} << 5
                               << "Loop Current Not Active (Device in Multidrop Mode)";
    QTest::newRow("common 35 units 18a")
        << false << 35 << QList<int>{2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 29, 32} << 12
        << "Неверный код единиц";
    // The text of the previous row again, but here under code 12 instead of 18: the same meaning
    // may have different codes in different commands.
    QTest::newRow("common 53 units 12a")
        << false << 53 << QList<int>{5, 6, 7, 11, 12, 16, 32} << 4 << "Неверный код единиц";
    // The blank at the end is part of the expected text, since the comparison is exact.
    QTest::newRow("common 45 trailing blank")
        << false << 45 << QList<int>{3, 4, 5, 6, 7, 9, 11, 16, 32} << 8 << "Busy ";
    QTest::newRow("common 73") << false << 73 << QList<int>{38} << 0 << "Device Not Armed Error";
    QTest::newRow("common 113 quotes")
        << false << 113 << QList<int>{5, 6, 8, 10, 11, 12, 16, 17, 19, 32, 33, 34, 35, 36} << 2
        << "Capture Mode Code set to \"Catch data from BACK message\".";
    QTest::newRow("common 119 quotes")
        << false << 119 << QList<int>{2, 5, 6, 8, 16} << 1
        << "Too Few Data Bytes Received. This shall NOT be generated if only the \"Event number\" is "
           "included in the request data.";
    QTest::newRow("common 533 trailing blank") << false << 533 << QList<int>{5, 9, 16, 32, 33, 34, 35, 36, 65}
                                               << 1 << "Individual Subscription Not Allowed ";
    QTest::newRow("common 1026") << false << 1026 << QList<int>{2, 5, 6, 16, 17, 19} << 5
                                 << "Device Variable index not allowed for this command";
    QTest::newRow("common 1157") << false << 1157
                                 << QList<int>{2, 5, 6, 7, 9, 10, 11, 12, 16, 17, 19, 32, 33, 34, 35, 36} << 4
                                 << "Coefficient A Invalid";
    QTest::newRow("common 512") << false << 512 << QList<int>{6} << 0 << "Device-Specific Command Error";
}

void TestResponseCodes::listContents()
{
    QFETCH(bool, universal);
    QFETCH(int, command);
    QFETCH(QList<int>, codes);
    QFETCH(int, at);
    QFETCH(QString, text);
    const QList<HartResponseCode> list = universal ? universalResponseCodeList(quint16(command))
                                                   : commonPracticeResponseCodeList(quint16(command));
    // Comes before the text check because a failed comparison leaves the function, so at() is
    // reached only with a list as long as expected.
    QCOMPARE(codesOf(list), codes);
    QCOMPARE(list.at(at).text, text);
}

void TestResponseCodes::concurrentLookupsAgree()
{
    // Taken before the threads start, as their reference. Command 82 has a list, which last()
    // below relies on.
    const QList<HartResponseCode> expected = commonPracticeResponseCodeList(82);
    std::vector<std::thread> threads;
    // One counter per thread, sized in advance, so threads write to separate elements and the
    // vector never reallocates under them.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &expected, &mismatches] {
            for (int i = 0; i < 500; ++i) {
                const QList<HartResponseCode> list = commonPracticeResponseCodeList(82);
                // Counted rather than compared with QCOMPARE, which on failure would only return
                // from the lambda and not from the test.
                if (list.size() != expected.size() || list.last().text != expected.last().text)
                    ++mismatches[t];
                // The result is dropped; the call only mixes lookups of the other table, commands
                // 0 to 499, into the run.
                universalResponseCodeList(quint16(i));
            }
        });
    }
    // The threads hold references to locals of this function, and the counters may be read only
    // once all have finished.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(mismatches, std::vector<int>(4, 0));
}

QTEST_GUILESS_MAIN(TestResponseCodes)
#include "tst_responsecodes.moc"
