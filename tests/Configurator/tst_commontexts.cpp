/*
 * Checks the shared captions, the option lists and the text forms of numbers, bytes and durations
 * against fixed expectations. The tests work on two process-wide objects, CommonTexts and
 * Settings, which must both exist before init() puts the decimal mark and number form back. A
 * _data function fills a table whose rows the test of the same name fetches one at a time. The
 * last test lets several threads format numbers while the locale is being changed.
 */
#include "commontexts.h"
#include "settings.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

class TestCommonTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void createTwiceKeepsFirst();
    void texts();
    void optionLists();
    void findListItemFallsBackToFirst();
    void formats();

    void decimalSeparatorFollowsSetting_data();
    void decimalSeparatorFollowsSetting();
    void formatNumber_data();
    void formatNumber();
    void formatFixedTrimmed_data();
    void formatFixedTrimmed();
    void hex16Text_data();
    void hex16Text();
    void bytesToHexText_data();
    void bytesToHexText();
    void timeToDurationText_data();
    void timeToDurationText();

    void localeSwapUnderConcurrentReaders();

private:
    static void setDecimalMode(uint mode);
};

void TestCommonTexts::initTestCase()
{
    CommonTexts::create();
    Settings::create();
    QVERIFY(CommonTexts::instance());
    QVERIFY(Settings::instance());
}

// Qt Test runs this before each row of a data table too, so a mode set by one row does not leak
// into the next.
void TestCommonTexts::init()
{
    // Decimal point locale and the default number form unless a test says otherwise.
    setDecimalMode(1);
    Settings::instance()->setValue(idFloatFormat, 0u);
}

// Stores the mode first and then has the shared locale rebuilt, so that the next formatFixed()
// call already shows the new decimal mark.
void TestCommonTexts::setDecimalMode(uint mode)
{
    Settings::instance()->setValue(idFloatDec, mode);
    CommonTexts::instance()->updateLocale();
}

// Compares addresses, not contents: a second create() must leave the object in place, because
// pointers into it may already have been handed out.
void TestCommonTexts::createTwiceKeepsFirst()
{
    CommonTexts *first = CommonTexts::instance();
    CommonTexts::create();
    QCOMPARE(CommonTexts::instance(), first);
}

void TestCommonTexts::texts()
{
    CommonTexts *t = CommonTexts::instance();
    QCOMPARE(*t->text(0), QStringLiteral("-"));
    QVERIFY(t->text(1)->isEmpty());
    QCOMPARE(*t->text(2), QStringLiteral("Название"));
    QCOMPARE(*t->text(11), QStringLiteral("Завершить поиск"));
    QCOMPARE(*t->text(12), QStringLiteral("мс"));
    QCOMPARE(*t->text(15), QStringLiteral("мА"));
    // Borrowed captions rely on the same object being handed out every time.
    QCOMPARE(t->text(3), t->text(3));
}

void TestCommonTexts::optionLists()
{
    CommonTexts *t = CommonTexts::instance();
    const QList<ListItem> &rts = *t->list(3);
    // The codes run 0, 1, 3, so a code is not a row index: code 3 sits in row 2.
    QCOMPARE(rts.size(), 3);
    QCOMPARE(rts.at(0).code, qint16(0));
    QCOMPARE(rts.at(1).code, qint16(1));
    QCOMPARE(rts.at(2).code, qint16(3));
    QCOMPARE(rts.at(2).text, QStringLiteral("Установка RTS с паузой"));

    // Row n shows n digits after the point and carries n as its code, from "#X" to nine X's.
    const QList<ListItem> &decimals = *t->list(7);
    QCOMPARE(decimals.size(), 10);
    QCOMPARE(decimals.at(0).text, QStringLiteral("#X"));
    QCOMPARE(decimals.at(3).text, QStringLiteral("#X.XXX"));
    QCOMPARE(decimals.at(9).text, QStringLiteral("#X.XXXXXXXXX"));
    QCOMPARE(decimals.at(9).code, qint16(9));

    QCOMPARE(t->list(6)->size(), 6);
    QCOMPARE(t->list(6)->at(5).text, QStringLiteral("график 5"));
    QCOMPARE(t->list(8)->at(2).text, QStringLiteral("Модель, серийный №, переменные"));
}

void TestCommonTexts::findListItemFallsBackToFirst()
{
    // A reference, not a copy, because the second check compares the returned pointer with the
    // address of a row in this very list. Code 2 is in no row, so the search gives the first one.
    QList<ListItem> &rts = *CommonTexts::instance()->list(3);
    QCOMPARE(findListItem(rts, 2)->text, QStringLiteral("нет"));
    QCOMPARE(findListItem(rts, 3), &rts[2]);
}

void TestCommonTexts::formats()
{
    QCOMPARE(CommonTexts::programTitle(), QStringLiteral("HART Pelmix 0.59"));
    QCOMPARE(CommonTexts::dateTimeFormat(), QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    QCOMPARE(CommonTexts::dateFormat(), QStringLiteral("yyyy.MM.dd"));
    QCOMPARE(CommonTexts::timeFormat(), QStringLiteral("hh:mm:ss"));

    // The format follows the setting at the time of the call, so it changes without creating
    // CommonTexts anew.
    Settings::instance()->setValue(idLogShowMsec, true);
    QCOMPARE(CommonTexts::logTimeFormat(), QStringLiteral("hh:mm:ss.zzz"));
    Settings::instance()->setValue(idLogShowMsec, false);
    QCOMPARE(CommonTexts::logTimeFormat(), QStringLiteral("hh:mm:ss"));
}

void TestCommonTexts::decimalSeparatorFollowsSetting_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<QString>("expected");
    // The system gives the decimal mark only: never a group separator ("1,234,567.50" in English).
    const QString system = QLatin1String("1234567") + QLocale::system().decimalPoint() + QLatin1String("50");
    QTest::newRow("point") << 1u << QStringLiteral("1234567.50");
    QTest::newRow("comma") << 2u << QStringLiteral("1234567,50");
    QTest::newRow("system") << 0u << system;
    // 7 is no known mode and must act like 0, not fail.
    QTest::newRow("unknown is system") << 7u << system;
}

void TestCommonTexts::decimalSeparatorFollowsSetting()
{
    QFETCH(uint, mode);
    QFETCH(QString, expected);
    setDecimalMode(mode);
    // The value has seven integer digits, enough for two group separators to show up if the locale
    // were to insert them.
    QCOMPARE(formatFixed(1234567.5, 2), expected);
}

void TestCommonTexts::formatNumber_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("expected");

    // The program's own format: an ASCII minus whatever the locale behind the decimal mark.
    const QString minus = QStringLiteral("-");
    // In mode 0 the size of the value picks the form: 1e-7 lies below the threshold of 1e-6 and
    // gets an exponent, while 1e-6 itself is written out with its six decimals.
    QTest::newRow("tiny goes general")
        << 0u << 1e-7 << 6 << QStringLiteral("1E") + minus + QStringLiteral("07");
    QTest::newRow("zero goes general") << 0u << 0.0 << 6 << QStringLiteral("0");
    QTest::newRow("quarter") << 0u << 0.25 << 6 << QStringLiteral("0.25");
    QTest::newRow("whole number loses its zeros") << 0u << 12.0 << 6 << QStringLiteral("12");
    QTest::newRow("at the threshold goes fixed") << 0u << 1e-6 << 6 << QStringLiteral("0.000001");
    QTest::newRow("negative") << 0u << -2.5 << 3 << minus + QStringLiteral("2.5");
    // Zeros are cut only behind a decimal mark; otherwise 100 would shrink to 1.
    QTest::newRow("precision 0 keeps integer zeros") << 0u << 100.0 << 0 << QStringLiteral("100");
    QTest::newRow("nan goes fixed") << 0u << std::nan("") << 6 << QStringLiteral("nan");
    // Modes 1 and 2 ignore the precision argument: with precision 2 the results still have six and
    // ten significant digits.
    QTest::newRow("mode 1: six digits") << 1u << 3.14159265 << 2 << QStringLiteral("3.14159");
    QTest::newRow("mode 1: tiny") << 1u << 1e-7 << 2 << QStringLiteral("1E") + minus + QStringLiteral("07");
    QTest::newRow("mode 2: ten digits") << 2u << 3.14159265358979 << 2 << QStringLiteral("3.141592654");
    QTest::newRow("other mode as 0") << 9u << 12.0 << 6 << QStringLiteral("12");
}

void TestCommonTexts::formatNumber()
{
    QFETCH(uint, mode);
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(QString, expected);
    Settings::instance()->setValue(idFloatFormat, mode);
    // The leading :: is needed, since inside the class the plain name finds the test slot instead
    // of the function under test. The tests below do the same.
    QCOMPARE(::formatNumber(value, precision), expected);
}

// The value is written with the given decimals, then trailing zeros go, and the mark with them if
// nothing is left behind it: 2.50 gives 2.5, but 3.0 gives 3. The comma rows show that the
// trimming follows the mark of the current locale.
void TestCommonTexts::formatFixedTrimmed_data()
{
    QTest::addColumn<uint>("decimalMode");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("2.50") << 1u << 2.5 << 2 << QStringLiteral("2.5");
    QTest::newRow("3.0") << 1u << 3.0 << 1 << QStringLiteral("3");
    QTest::newRow("no decimal point: zeros stay") << 1u << 100.0 << 0 << QStringLiteral("100");
    QTest::newRow("comma locale") << 2u << 0.5 << 3 << QStringLiteral("0,5");
    QTest::newRow("comma locale whole") << 2u << 20.0 << 3 << QStringLiteral("20");
}

void TestCommonTexts::formatFixedTrimmed()
{
    QFETCH(uint, decimalMode);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    setDecimalMode(decimalMode);
    QCOMPARE(::formatFixedTrimmed(value, decimals), expected);
}

// Four upper-case digits, padded with zeros on the left: 26 is 1A and becomes 001A.
void TestCommonTexts::hex16Text_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("26") << 26 << QStringLiteral("001A");
    QTest::newRow("0") << 0 << QStringLiteral("0000");
    QTest::newRow("max") << 0xFFFF << QStringLiteral("FFFF");
    QTest::newRow("maker") << 0x6C3B << QStringLiteral("6C3B");
}

void TestCommonTexts::hex16Text()
{
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(::hex16Text(quint16(value)), expected);
}

// Each byte gives two upper-case digits and a blank, the last one included, so two bytes make six
// characters and no bytes an empty text.
void TestCommonTexts::bytesToHexText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two bytes") << QByteArray::fromHex("01ab") << QStringLiteral("01 AB ");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("frame start") << QByteArray::fromHex("ffff820000") << QStringLiteral("FF FF 82 00 00 ");
}

void TestCommonTexts::bytesToHexText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(::bytesToHexText(bytes.constData(), bytes.size()), expected);
}

// Hours and minutes that are zero are left out, and seconds appear if they are not zero or nothing
// else does. Seconds are rounded without a carry, so 59.6 s reads as 60 and not as one minute. The
// blanks after the units are part of the expected text.
void TestCommonTexts::timeToDurationText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");
    QTest::newRow("invalid") << QTime() << QStringLiteral("-");
    QTest::newRow("zero") << QTime(0, 0) << QStringLiteral("0 с ");
    QTest::newRow("hour and a half") << QTime(1, 30) << QStringLiteral("1 час  30 мин  ");
    QTest::newRow("minutes and seconds") << QTime(0, 2, 5) << QStringLiteral("2 мин  5 с ");
    QTest::newRow("rounded seconds") << QTime(0, 0, 59, 600) << QStringLiteral("60 с ");
    QTest::newRow("hour and a second") << QTime(1, 0, 1) << QStringLiteral("1 час  1 с ");
    QTest::newRow("milliseconds only") << QTime(0, 0, 0, 200) << QStringLiteral("0 с ");
}

void TestCommonTexts::timeToDurationText()
{
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    QCOMPARE(::timeToDurationText(time), expected);
}

void TestCommonTexts::localeSwapUnderConcurrentReaders()
{
    // Port threads format numbers while the window changes the decimal setting.
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> formatted{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        // Mismatches are counted rather than checked here, because a failed QCOMPARE would merely
        // return from the lambda.
        readers.emplace_back([&] {
            while (!stop.load()) {
                const QString text = formatFixed(1.5, 2);
                if (text != QLatin1String("1.50") && text != QLatin1String("1,50"))
                    ++bad;
                const auto locale = CommonTexts::instance()->locale();
                if (locale->toString(0.5, 'f', 1).size() != 3)
                    ++bad;
                ++formatted;
            }
        });
    }
    // Swap only once the readers are running, so the two overlap.
    while (formatted.load() < 100)
        std::this_thread::yield();
    // Alternates between modes 1 and 2, point and comma. Mode 0 is left out because the system's
    // mark may be neither of the two that the readers accept.
    for (int i = 0; i < 400; ++i)
        setDecimalMode(1u + uint(i % 2));
    // Must come before the joins, or the readers would loop on and join() would wait forever.
    stop = true;
    for (std::thread &t : readers)
        t.join();
    // Checked after the joins: a failing check returns at once, and destroying a thread that is
    // still joinable ends the program.
    QCOMPARE(bad.load(), 0);
}

QTEST_GUILESS_MAIN(TestCommonTexts)
#include "tst_commontexts.moc"
