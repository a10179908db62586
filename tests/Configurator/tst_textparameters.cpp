/*
 * Checks the parameter types that hold texts, times, dates, addresses, paths and line styles,
 * without a device behind them. The usual path is the same: a value is set, the parameter cuts or
 * clamps it to its limits, and the test reads back the value, its display text or whether it
 * differs from the last commit. The string enums also record their texts in a SharedTextList that
 * the caller owns and several parameters may share, so those tests look at the list as well. The
 * common texts have to be created before the first test runs.
 */
#include "commontexts.h"
#include "parameters.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

// A slot ending in _data fills a table for the slot of the same name, and Qt Test runs that slot
// once for each row.
class TestTextParameters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void stringCut();
    void stringEnumFullListDropsLast();
    void stringEnumKnownTextMovesToFront();
    void stringEnumProposesTheStoredText();
    void stringEnumListOperations();
    void stringEnumSetList();
    void stringEnumSharedAcrossThreads();

    void timeClamping_data();
    void timeClamping();
    void dateClampingAndText();
    void dateTimeBytes();
    void dateTimeFromBadBytes();

    void hostAddress();
    void pathText_data();
    void pathText();

    void styleDefaults();
    void presetColor_data();
    void presetColor();
    void styleCopyAndCompare();
};

// Qt Test calls this once before the first test function, so the common texts exist before a
// parameter is built.
void TestTextParameters::initTestCase()
{
    CommonTexts::create();
}

// The limit is applied both when a text is set and when the limit itself changes.
void TestTextParameters::stringCut()
{
    ParameterString p(nullptr, 8, 1);
    p.setText(QStringLiteral("ABCDEFGHIJ"));
    QCOMPARE(p.value(), QStringLiteral("ABCDEFGH"));
    QCOMPARE(p.toString(), QStringLiteral("ABCDEFGH"));
    QVERIFY(p.differs());
    p.commit();
    QVERIFY(!p.differs());
    // The committed text is ABCDEFGH, so cutting the stored value to ABCD makes the parameter
    // differ again without a new setText().
    p.setMaxLength(4);
    QCOMPARE(p.value(), QStringLiteral("ABCD"));
    QVERIFY(p.differs());
    p.setText(QStringLiteral("AB  ")); // trailing blanks are kept
    QCOMPARE(p.value(), QStringLiteral("AB  "));
    p.setMaxLength(0);
    QVERIFY(p.value().isEmpty());
}

namespace {
QStringList texts(const SharedTextList &list)
{
    QStringList result;
    for (const ListItem &item : list.texts)
        result << item.text;
    return result;
}

// A failing QCOMPARE leaves only this helper, not the test that called it, so the callers keep
// this check as their last statement.
void checkCodesArePositions(const SharedTextList &list)
{
    for (int i = 0; i < list.texts.size(); ++i)
        QCOMPARE(list.texts.at(i).code, qint16(i));
}
} // namespace

// The newest text goes to the front. After 0 to 29 the list is full with 29 first and 0 last;
// "new" then pushes 0 out and leaves 1 at the end.
void TestTextParameters::stringEnumFullListDropsLast()
{
    SharedTextList list(16, 30);
    ParameterStringEnum p(nullptr, &list, 1);
    QCOMPARE(p.maxLength(), quint8(16));
    QCOMPARE(p.capacity(), quint8(30));
    for (int i = 0; i < 30; ++i)
        p.setText(QString::number(i));
    QCOMPARE(list.texts.size(), 30);
    QCOMPARE(list.texts.first().text, QStringLiteral("29"));
    QCOMPARE(list.texts.last().text, QStringLiteral("0"));

    p.setText(QStringLiteral("new"));
    QCOMPARE(list.texts.size(), 30);
    QCOMPARE(list.texts.first().text, QStringLiteral("new"));
    QCOMPARE(list.texts.last().text, QStringLiteral("1"));
    QVERIFY(!p.contains(QStringLiteral("0")));
    checkCodesArePositions(list);
}

// Setting a text that is already listed moves its entry instead of adding a second one: c, b, a
// becomes a, c, b, which puts b at position 2.
void TestTextParameters::stringEnumKnownTextMovesToFront()
{
    SharedTextList list(16, 30);
    ParameterStringEnum p(nullptr, &list, 1);
    for (const char *t : {"a", "b", "c"})
        p.setText(QString::fromLatin1(t));
    QCOMPARE(texts(list), QStringList({"c", "b", "a"}));
    p.setText(QStringLiteral("a"));
    QCOMPARE(texts(list), QStringList({"a", "c", "b"}));
    QCOMPARE(p.value(), QStringLiteral("a"));
    QCOMPARE(p.indexOf(QStringLiteral("b")), 2);
}

// The text is cut before it enters the list, so the entry and the parameter's value are both ABCD.
// Storing the uncut text would make the value miss its own entry and add a duplicate on the next
// choice.
void TestTextParameters::stringEnumProposesTheStoredText()
{
    SharedTextList list(4, 10);
    ParameterStringEnum p(nullptr, &list, 1);
    p.setText(QStringLiteral("ABCDEFG"));
    QCOMPARE(p.value(), QStringLiteral("ABCD"));
    // Choosing the proposal gives the same value back, and does not add another entry.
    QCOMPARE(texts(list), QStringList({"ABCD"}));
    p.setText(list.texts.first().text);
    QCOMPARE(list.texts.size(), 1);
}

void TestTextParameters::stringEnumListOperations()
{
    SharedTextList list(16, 3);
    ParameterStringEnum p(nullptr, &list, 1);
    p.addText(QStringLiteral("x"));
    p.addText(QStringLiteral("y"));
    QCOMPARE(texts(list), QStringList({"y", "x"}));
    QVERIFY(p.contains(QStringLiteral("x")));
    QCOMPARE(p.indexOf(QStringLiteral("z")), -1);
    p.removeText(QStringLiteral("y"));
    QCOMPARE(texts(list), QStringList({"x"}));
    p.removeText(QStringLiteral("missing"));
    QCOMPARE(list.texts.size(), 1);
    // The pointers are compared, so items() has to give out the shared list itself and not a copy.
    QCOMPARE(p.items(), &list.texts);

    // Capacity 0 still keeps the latest text rather than failing on an empty list.
    SharedTextList none(16, 0);
    ParameterStringEnum q(nullptr, &none, 1);
    q.setText(QStringLiteral("a"));
    q.setText(QStringLiteral("b"));
    QCOMPARE(texts(none), QStringList({"b"}));
}

void TestTextParameters::stringEnumSetList()
{
    // The lists have the same limits, so only their contents decide what happens to the value.
    SharedTextList first(16, 10), empty(16, 10), other(16, 10);
    ParameterStringEnum p(nullptr, &first, 1);
    p.setText(QStringLiteral("kept"));

    p.setList(&empty);
    QCOMPARE(p.value(), QStringLiteral("kept"));
    QVERIFY(empty.texts.isEmpty()); // taking a list does not fill it

    other.texts << ListItem(QStringLiteral("one"), 0) << ListItem(QStringLiteral("two"), 1);
    // "kept" is not in this list, so the value changes to the first entry, and the list keeps its
    // order. With the empty list above there was no entry to take and the value stayed.
    p.setList(&other);
    QCOMPARE(p.value(), QStringLiteral("one"));
    QCOMPARE(texts(other), QStringList({"one", "two"}));

    // The text goes into the list held at this moment, so "two" moves to the front of other and
    // first still holds only "kept".
    p.setText(QStringLiteral("two"));
    p.setList(&first);
    p.setList(&other); // the text is in the list: it stays
    QCOMPARE(p.value(), QStringLiteral("two"));
}

void TestTextParameters::stringEnumSharedAcrossThreads()
{
    // Parameters of different ports share one proposal list.
    SharedTextList list(16, 8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread has its own parameter and shares only the list. The list is captured by
        // reference and outlives the threads because they are joined below; t is copied because
        // the loop goes on changing it.
        threads.emplace_back([&list, t] {
            ParameterStringEnum p(nullptr, &list, 1);
            for (int i = 0; i < 500; ++i) {
                // Four threads with 12 texts each give 48 different texts for 8 places, so entries
                // are added, moved and dropped all the time.
                p.setText(QStringLiteral("t%1-%2").arg(t).arg(i % 12));
                // Looks a text up while other threads change the list, so reading is exercised
                // together with writing.
                p.contains(QStringLiteral("t0-0"));
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // The list is read directly here, which needs every thread to have finished. It must be
    // exactly full, and the codes must still match the positions after all the moves.
    QCOMPARE(list.texts.size(), 8);
    checkCodesArePositions(list);
}

void TestTextParameters::timeClamping_data()
{
    QTest::addColumn<QTime>("input");
    QTest::addColumn<QTime>("expected");
    QTest::newRow("below") << QTime(0, 0, 5) << QTime(0, 0, 10);
    QTest::newRow("above") << QTime(2, 0) << QTime(1, 0);
    QTest::newRow("inside") << QTime(0, 30) << QTime(0, 30);
    QTest::newRow("invalid takes the minimum") << QTime() << QTime(0, 0, 10);
}

void TestTextParameters::timeClamping()
{
    QFETCH(QTime, input);
    QFETCH(QTime, expected);
    ParameterTime p(nullptr, QTime(0, 0, 10), QTime(1, 0), 1);
    // A new parameter holds no time even though it has a range: the limits act on values that are
    // set, not on the initial state.
    QVERIFY(!p.value().isValid());
    p.setValue(input);
    QCOMPARE(p.value(), expected);
    QCOMPARE(p.toString(), timeToDurationText(expected));

    // Without a range the input is taken as it is, even an invalid time. Setting the range
    // afterwards must give the same result as having it from the start.
    ParameterTime unbounded(nullptr, 1);
    unbounded.setValue(input);
    QCOMPARE(unbounded.value(), input);
    unbounded.setRange(QTime(0, 0, 10), QTime(1, 0)); // the new range applies at once
    QCOMPARE(unbounded.value(), expected);
}

// A null date stands for no value and is shown as a dash; as a limit it leaves that side open.
void TestTextParameters::dateClampingAndText()
{
    ParameterDate p(nullptr, 1);
    QCOMPARE(p.toString(), QStringLiteral("-"));
    QVERIFY(!p.differs()); // two null dates are equal
    p.setValue(QDate(1900, 1, 1));
    QCOMPARE(p.toString(), QStringLiteral("1900.01.01"));
    QVERIFY(p.differs());
    p.commit();
    QVERIFY(!p.differs());

    // Only the lower side is limited, so 1900 rises to 2000.01.01 while 3000 below passes
    // unchanged.
    p.setRange(QDate(2000, 1, 1), QDate());
    QCOMPARE(p.value(), QDate(2000, 1, 1));
    p.setValue(QDate(3000, 1, 1));
    QCOMPARE(p.value(), QDate(3000, 1, 1));
    // The new range replaces both sides: 3000 falls to the upper limit, and the old minimum is
    // gone.
    p.setRange(QDate(), QDate(2020, 12, 31));
    QCOMPARE(p.value(), QDate(2020, 12, 31));
    QCOMPARE(p.minimum(), QDate());
}

void TestTextParameters::dateTimeBytes()
{
    ParameterDateTime p(nullptr, 1);
    QCOMPARE(p.toString(), QStringLiteral("-"));
    p.setValue(QDateTime(QDate(2023, 5, 17), QTime(10, 20, 30, 456)));
    QCOMPARE(p.toString(), QStringLiteral("2023.05.17 10:20:30"));

    // The bytes are year since 2000, month, day, hour, minute and second: 17 hex is 23, 11 hex is
    // 17, then 0a, 14 and 1e are 10:20:30. Comparing them as raw memory also requires that the
    // struct has no padding between its fields.
    const ParameterDateTime::Bytes6 b6 = p.toBytes6();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&b6), 6), QByteArray::fromHex("1705110a141e"));
    const ParameterDateTime::Bytes8 b8 = p.toBytes8();
    QCOMPARE(b8.second, quint8(30));
    QCOMPARE(b8.msec, quint16(456));

    // The eight-byte form brings the milliseconds back; the six-byte form has no room for them, so
    // 30.456 seconds return as 30.
    ParameterDateTime q(nullptr, 1);
    q.fromBytes8(b8);
    QCOMPARE(q.value(), p.value());
    q.fromBytes6(b6);
    QCOMPARE(q.value(), QDateTime(QDate(2023, 5, 17), QTime(10, 20, 30)));

    // The year byte counts from 2000 and cannot hold an earlier year, so 1999 is written as 0.
    q.setValue(QDateTime(QDate(1999, 12, 31), QTime(23, 59)));
    QCOMPARE(q.toBytes6().year, quint8(0));

    // Limits apply to values from bytes as well.
    ParameterDateTime limited(nullptr, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDateTime(), 1);
    limited.fromBytes6(b6);
    QCOMPARE(limited.value(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
}

// One bad field makes the whole value invalid, whether it is in the date or in the time. Writing
// an invalid value gives zero bytes.
void TestTextParameters::dateTimeFromBadBytes()
{
    ParameterDateTime p(nullptr, 1);
    p.fromBytes6(ParameterDateTime::Bytes6{23, 5, 17, 25, 0, 0}); // hour 25: not midnight of that day
    QVERIFY(!p.value().isValid());
    p.fromBytes6(ParameterDateTime::Bytes6{23, 13, 1, 0, 0, 0});
    QVERIFY(!p.value().isValid());
    const ParameterDateTime::Bytes8 b = p.toBytes8();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&b), 6), QByteArray(6, '\0'));
    QCOMPARE(b.msec, quint16(0));
}

void TestTextParameters::hostAddress()
{
    ParameterHostAddress p(nullptr, 1);
    QVERIFY(!p.differs());
    p.setValue(QHostAddress(QStringLiteral("10.0.0.1")));
    QCOMPARE(p.toString(), QStringLiteral("10.0.0.1"));
    QVERIFY(p.differs());
    p.commit();
    QVERIFY(!p.differs());
}

// The short form replaces everything before the last slash with three dots. A path ending in a
// slash keeps only that slash, and a name without one is shown unchanged.
void TestTextParameters::pathText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short") << QStringLiteral("C:/data/conf.ini") << false << QStringLiteral(".../conf.ini");
    QTest::newRow("full") << QStringLiteral("C:/data/conf.ini") << true << QStringLiteral("C:/data/conf.ini");
    QTest::newRow("no slash short") << QStringLiteral("conf.ini") << false << QStringLiteral("conf.ini");
    QTest::newRow("no slash full") << QStringLiteral("conf.ini") << true << QStringLiteral("conf.ini");
    QTest::newRow("folder") << QStringLiteral("/home/user/") << false << QStringLiteral(".../");
}

void TestTextParameters::pathText()
{
    QFETCH(QString, path);
    QFETCH(bool, full);
    QFETCH(QString, expected);
    ParameterPath p(nullptr, 1);
    QCOMPARE(p.showFullPath, quint8(1));
    p.showFullPath = full ? 1 : 0;
    p.setValue(path);
    QCOMPARE(p.toString(), expected);
    // Shortening affects only the display text; the value keeps the full path.
    QCOMPARE(p.value(), path);
}

void TestTextParameters::styleDefaults()
{
    ParameterStyle s(nullptr, 1);
    QCOMPARE(s.type(), quint8(HParameter::TypeStyle));
    QCOMPARE(s.color(), QColor(Qt::black));
    QCOMPARE(s.fillColor(), QColor(Qt::transparent));
    QCOMPARE(s.width(), quint8(1));
    QCOMPARE(s.penWidth(), 1.0);
    QCOMPARE(s.penStyle(), quint8(1));
    QVERIFY(s.toString().isEmpty());
    QVERIFY(!s.differs());

    // Width 0 still has to draw a visible line, so it gives a pen of 0.5; width 1 above gives 1.0.
    s.setWidth(0);
    QCOMPARE(s.penWidth(), 0.5);
    s.setWidth(3);
    s.setPenStyle(2);
    s.setColor(Qt::red);
    // The colour holds in every colour group, not only the current one.
    QCOMPARE(s.palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(s.palette().color(QPalette::Inactive, QPalette::WindowText), QColor(Qt::red));

    // A preset sets more than the colour: the width goes from 3 back to 1 and the pen style from 2
    // back to 1.
    s.applyPreset(2);
    QCOMPARE(s.width(), quint8(1));
    QCOMPARE(s.penStyle(), quint8(1));
    QCOMPARE(s.color(), QColor(0, 128, 0));
    QCOMPARE(s.palette().color(QPalette::Disabled, QPalette::Window), QColor(Qt::transparent));
}

// The index is taken modulo 12 with the sign kept, as C++ does it: 13 gives 1, -12 gives 0, while
// -1 and -13 both give -1, which has no preset and falls back to black.
void TestTextParameters::presetColor_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("0") << 0 << QColor(250, 60, 60);
    QTest::newRow("13 wraps to 1") << 13 << QColor(30, 60, 255);
    QTest::newRow("11") << 11 << QColor(Qt::darkGray);
    QTest::newRow("-1") << -1 << QColor(Qt::black);
    QTest::newRow("-13") << -13 << QColor(Qt::black);
    QTest::newRow("-12 is 0") << -12 << QColor(250, 60, 60);
}

void TestTextParameters::presetColor()
{
    QFETCH(int, index);
    QFETCH(QColor, expected);
    QCOMPARE(ParameterStyle::presetColor(index), expected);
}

// Width, colour and fill colour are copied. Afterwards a has pen style 1 and b has 3, yet they
// count as equal, so the comparison leaves the pen style out too.
void TestTextParameters::styleCopyAndCompare()
{
    ParameterStyle a(nullptr, 1), b(nullptr, 1);
    QVERIFY(a == b);
    b.setWidth(4);
    b.setColor(QColor(1, 2, 3));
    b.setFillColor(QColor(4, 5, 6));
    b.setPenStyle(3);
    QVERIFY(a != b);
    a.copyStyle(b);
    QVERIFY(a.isEqual(b));
    QCOMPARE(a.penStyle(), quint8(1)); // the pen style byte is not part of the copy
    QCOMPARE(a.fillColor(), QColor(4, 5, 6));
}

// Starts only a core application, with no display needed; the colours and palettes used here work
// without a GUI one.
QTEST_GUILESS_MAIN(TestTextParameters)
#include "tst_textparameters.moc"
