/*
 * Exercises the parameter classes that hold one device setting each: a value with its limits, the
 * stored value it is compared with, state flags and the text shown for it. Setting a value clamps
 * it where the kind has limits, committing makes it the stored value, and reverting returns to
 * that. A user's edit is tracked apart from this and has to be marked as one; it can be set aside
 * in a std::any and put back later. The tests share the common texts, settings and number locale
 * that initTestCase() prepares, so that slot has to come first.
 */
#include "commontexts.h"
#include "parameters.h"
#include "settings.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {
// Passed as a limit, a NaN means that there is no limit on that side; passed as a value, it means
// not known.
const float nanF = std::numeric_limits<float>::quiet_NaN();
const double nanD = std::numeric_limits<double>::quiet_NaN();
} // namespace

class TestParameters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void ownedAndBorrowedCaptions();
    void flags();

    void floatClamping_data();
    void floatClamping();
    void doubleClamping_data();
    void doubleClamping();
    void newRealCountsAsChanged();
    void rangeClampsCurrentValue();
    void realText_data();
    void realText();

    void intLimits();
    void intText_data();
    void intText();

    void enumText_data();
    void enumText();
    void enumSetItems();
    void enumStoredValue();
    void enumItemMarks();

    void assign_data();
    void assign();
    void assignBetweenKindsChangesNothing();
    void assignCopiesStateAndInitialised();

    void editSetAsideComesBack_data();
    void editSetAsideComesBack();
    void untoldEditSetAsideComesBack_data() { editSetAsideComesBack_data(); }
    void untoldEditSetAsideComesBack();
    void editComesBackPastLimitsSetMeanwhile();
};

void TestParameters::initTestCase()
{
    CommonTexts::create();
    Settings::create();
    Settings::instance()->setValue(idFloatDec, 1u); // decimal point
    // The locale is refreshed after the setting is written, because the expected number texts
    // below are written with a decimal point.
    CommonTexts::instance()->updateLocale();
}

void TestParameters::ownedAndBorrowedCaptions()
{
    QString caption = QStringLiteral("Давление");
    ParameterInt owned(&caption, 0, 10, HParameter::AccessReadWrite);
    ParameterInt borrowed(&caption, 0, 10, 0);
    // The access flags decide who holds the caption. The first parameter made a copy, while the
    // second, built with 0, points at the caller's string, which therefore has to outlive it.
    QVERIFY(owned.name() != &caption);
    QCOMPARE(borrowed.name(), &caption);

    caption = QStringLiteral("Температура");
    QCOMPARE(*owned.name(), QStringLiteral("Давление"));
    QCOMPARE(*borrowed.name(), QStringLiteral("Температура"));

    // An owned caption takes the new text into its own copy; a borrowed one takes the pointer.
    QString other = QStringLiteral("Ток");
    const QString *ownedPointer = owned.name();
    owned.setName(&other);
    QCOMPARE(owned.name(), ownedPointer);
    QCOMPARE(*owned.name(), QStringLiteral("Ток"));
    borrowed.setName(&other);
    QCOMPARE(borrowed.name(), &other);

    QCOMPARE(owned.readState, quint8(0));
    // A new parameter has no command tag, and 0xFFFF marks that.
    QCOMPARE(owned.commandTag, quint16(0xFFFF));
    QVERIFY(owned.key.isEmpty());
    QVERIFY(!owned.unitText);
}

void TestParameters::flags()
{
    ParameterFloat p(CommonTexts::instance()->text(1), nanF, nanF, HParameter::AccessMeasured);
    // 0x43 is 0x40 for measured, 0x02 for read-only and 0x01, which no call in this test touches.
    QCOMPARE(p.flags(), quint16(0x43));
    QVERIFY(!p.isWritable());
    QVERIFY(p.isMeasured());
    QVERIFY(p.testFlag(0x41));
    QVERIFY(!p.testFlag(0x80 | 0x20));

    p.setWritable(true);
    p.setHidden(true);
    p.setInitialized(true);
    p.setValid(false);
    // Writable clears 0x02, hidden sets 0x20, initialised sets 0x80 and not valid sets 0x04. The
    // read-only and invalid bits are inverted against their setters: true clears the bit.
    QCOMPARE(p.flags(), quint16(0x41 | 0x20 | 0x80 | 0x04));
    p.setVisible(true);
    p.setMeasured(false);
    p.setValid(true);
    // Undoing three of the states clears 0x20, 0x40 and 0x04, which leaves 0x81.
    QCOMPARE(p.flags(), quint16(0x01 | 0x80));
    QVERIFY(p.isWritable() && !p.isHidden() && p.isInitialized() && p.isValid());
    p.setFlag(0x10, true);
    QVERIFY(p.testFlag(HParameter::FlagMultiLine));
}

void TestParameters::floatClamping_data()
{
    QTest::addColumn<float>("minimum");
    QTest::addColumn<float>("maximum");
    QTest::addColumn<float>("input");
    QTest::addColumn<float>("expected");
    QTest::newRow("inside") << 0.f << 100.f << 42.f << 42.f;
    QTest::newRow("above") << 0.f << 100.f << 150.f << 100.f;
    QTest::newRow("below") << 0.f << 100.f << -1.f << 0.f;
    // 3.4e38 lies just under the largest float, so it passes only if a missing limit really
    // becomes the end of the float range.
    QTest::newRow("unbounded takes the largest float") << nanF << nanF << 3.4e38f << 3.4e38f;
    QTest::newRow("unbounded takes the lowest float") << nanF << nanF << -3.4e38f << -3.4e38f;
    // The two limits are independent: a NaN minimum does not switch off the maximum.
    QTest::newRow("only a maximum") << nanF << 5.f << 7.f << 5.f;
    // A NaN does not compare as below or above a limit, so it is not clamped and stays an unknown
    // value.
    QTest::newRow("nan is kept") << 0.f << 100.f << nanF << nanF;
}

void TestParameters::floatClamping()
{
    QFETCH(float, minimum);
    QFETCH(float, maximum);
    QFETCH(float, input);
    QFETCH(float, expected);
    ParameterFloat p(nullptr, minimum, maximum, 0);
    p.setValue(input);
    // A NaN is not equal to itself, so it gets a check of its own.
    if (std::isnan(expected))
        QVERIFY(std::isnan(p.value));
    else
        QCOMPARE(p.value, expected);
    // The NaN itself is not kept as the limit; it is replaced by the end of the range.
    if (std::isnan(minimum))
        QCOMPARE(p.minimum, -std::numeric_limits<float>::max());
    if (std::isnan(maximum))
        QCOMPARE(p.maximum, std::numeric_limits<float>::max());
}

void TestParameters::doubleClamping_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("expected");
    QTest::newRow("inside") << -1.0 << 1.0 << 0.5 << 0.5;
    QTest::newRow("above") << -1.0 << 1.0 << 2.0 << 1.0;
    QTest::newRow("below") << -1.0 << 1.0 << -2.0 << -1.0;
    QTest::newRow("unbounded") << nanD << nanD << 1e300 << 1e300;
    QTest::newRow("nan is kept") << -1.0 << 1.0 << nanD << nanD;
}

void TestParameters::doubleClamping()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, input);
    QFETCH(double, expected);
    ParameterDouble p(nullptr, minimum, maximum, 0);
    p.setValue(input);
    if (std::isnan(expected))
        QVERIFY(std::isnan(p.value()));
    else
        QCOMPARE(p.value(), expected);
    // Only the row without limits has a NaN minimum, and its maximum is NaN too, so one condition
    // covers both.
    if (std::isnan(minimum)) {
        QCOMPARE(p.minimum(), -std::numeric_limits<double>::max());
        QCOMPARE(p.maximum(), std::numeric_limits<double>::max());
    }
}

void TestParameters::newRealCountsAsChanged()
{
    ParameterFloat f(nullptr, nanF, nanF, 1);
    ParameterDouble d(nullptr, nanD, nanD, 1);
    QVERIFY(std::isnan(f.value));
    QVERIFY(std::isnan(d.value()));
    // Format 4 and precision 6 are the defaults of both real kinds, and the other tests rely on
    // them where they set no format.
    QCOMPARE(f.format, quint8(4));
    QCOMPARE(f.precision, quint8(6));
    QCOMPARE(d.format(), quint8(4));
    QCOMPARE(d.precision(), quint8(6));
    // An unknown value is shown as the locale's text for NaN, not as an empty string.
    QCOMPARE(f.toString(), numberLocale()->toString(nanD, 'f', 6));

    // A NaN never compares equal, even right after a commit.
    f.commit();
    d.commit();
    QVERIFY(f.differs());
    QVERIFY(d.differs());

    // The stored value is still NaN here, so the first real number differs until it is committed.
    f.setValue(1.5f);
    d.setValue(1.5);
    QVERIFY(f.differs());
    QVERIFY(d.differs());
    f.commit();
    d.commit();
    QVERIFY(!f.differs());
    QVERIFY(!d.differs());
}

void TestParameters::rangeClampsCurrentValue()
{
    ParameterFloat f(nullptr, nanF, nanF, 1);
    f.setRange(0.f, 10.f); // a NaN value stays NaN
    QVERIFY(std::isnan(f.value));
    // Narrowing the range moves the current value to the nearest limit: 8 becomes 5 under 0 to 5,
    // and then 6 under 6 to 7.
    f.setValue(8.f);
    f.setRange(0.f, 5.f);
    QCOMPARE(f.value, 5.f);
    f.setRange(6.f, 7.f);
    QCOMPARE(f.value, 6.f);

    ParameterDouble d(nullptr, nanD, nanD, 1);
    d.setValue(-3.0);
    d.setRange(-1.0, 1.0);
    QCOMPARE(d.value(), -1.0);
    QCOMPARE(d.minimum(), -1.0);

    ParameterInt i(nullptr, 0, 20000, 1);
    // Integers follow the same rule: 12000 under the new maximum of 9999 becomes 9999.
    i.setValue(12000);
    i.setRange(0, 9999);
    QCOMPARE(i.value(), 9999);
}

void TestParameters::realText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("precision");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("floatText");
    QTest::addColumn<QString>("doubleText");

    // The precision counts digits after the point here: 1234.5 is 1.2345E+03, cut to 1.23E+03.
    QTest::newRow("1 exponent") << 1 << 2 << 1234.5 << QStringLiteral("1.23E+03")
                                << QStringLiteral("1.23E+03");
    // Kinds 2 and 3 both give three decimals; kind 3 then drops the trailing zeros, so 2.500
    // becomes 2.5.
    QTest::newRow("2 fixed") << 2 << 3 << 2.5 << QStringLiteral("2.500") << QStringLiteral("2.500");
    QTest::newRow("3 fixed trimmed") << 3 << 3 << 2.5 << QStringLiteral("2.5") << QStringLiteral("2.5");
    QTest::newRow("4 number setting") << 4 << 6 << 12.0 << QStringLiteral("12") << QStringLiteral("12");
    // Kind 5 ignores the precision: 7 digits for a float, 12 for a double.
    QTest::newRow("5 general") << 5 << 2 << 0.1 << QStringLiteral("0.1") << QStringLiteral("0.1");
    // The two texts differ because the significant digits do: 7 of them give 3.141593 and 12 give
    // 3.14159265359.
    QTest::newRow("5 general long") << 5 << 2 << 3.14159265358979 << QStringLiteral("3.141593")
                                    << QStringLiteral("3.14159265359");
    // For the general format the precision counts significant digits, not decimals: 3 of them turn
    // 3.14159 into 3.14. An unknown kind is handled the same way.
    QTest::newRow("0 general") << 0 << 3 << 3.14159 << QStringLiteral("3.14") << QStringLiteral("3.14");
    QTest::newRow("unknown kind is general")
        << 9 << 2 << 3.14159 << QStringLiteral("3.1") << QStringLiteral("3.1");
}

void TestParameters::realText()
{
    QFETCH(int, kind);
    QFETCH(int, precision);
    QFETCH(double, value);
    QFETCH(QString, floatText);
    QFETCH(QString, doubleText);

    ParameterFloat f(nullptr, nanF, nanF, 1);
    f.formatKind = quint8(kind); // the second name reaches the same byte
    f.precision = quint8(precision);
    f.setValue(float(value));
    QCOMPARE(f.format, quint8(kind));
    QCOMPARE(f.toString(), floatText);

    ParameterDouble d(nullptr, nanD, nanD, 1);
    d.setFormat(quint8(kind));
    d.setPrecision(quint8(precision));
    d.setValue(value);
    QCOMPARE(d.toString(), doubleText);
}

void TestParameters::intLimits()
{
    // The largest int serves as the mark for no limit, even when given as the minimum, which then
    // becomes the lowest int.
    ParameterInt unbounded(nullptr, 2147483647, 2147483647, 1);
    QCOMPARE(unbounded.minimum(), std::numeric_limits<int>::min());
    QCOMPARE(unbounded.maximum(), std::numeric_limits<int>::max());
    unbounded.setValue(-5);
    QCOMPARE(unbounded.value(), -5);

    // The constructor does not clamp the initial 0.
    ParameterInt p(nullptr, 10, 20, 1);
    QCOMPARE(p.value(), 0);
    // The value 0 and the stored value 0 are equal, so a new integer does not count as changed,
    // unlike a new real, whose NaN differs from everything.
    QVERIFY(!p.differs());
    // Clamping happens on the way in: 5 is raised to 10 and 25 lowered to 20.
    p.setValue(5);
    QCOMPARE(p.value(), 10);
    p.setValue(25);
    QCOMPARE(p.value(), 20);
    QVERIFY(p.differs());
    p.commit();
    QVERIFY(!p.differs());
}

void TestParameters::intText_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    // Mode 1 writes uppercase hex without padding, and negative numbers as their 32-bit pattern.
    QTest::newRow("hex 26") << 1 << 26 << QStringLiteral("0x1A");
    QTest::newRow("hex 255") << 1 << 255 << QStringLiteral("0xFF");
    QTest::newRow("hex negative is the bit pattern") << 1 << -1 << QStringLiteral("0xFFFFFFFF");
    // Mode 2 pads with zeros to four characters. The sign is one of them, so -7 becomes -007, and
    // longer numbers are not cut.
    QTest::newRow("padded 7") << 2 << 7 << QStringLiteral("0007");
    QTest::newRow("padded 0") << 2 << 0 << QStringLiteral("0000");
    QTest::newRow("padded long") << 2 << 12345 << QStringLiteral("12345");
    QTest::newRow("padded negative") << 2 << -7 << QStringLiteral("-007");
    QTest::newRow("decimal") << 0 << -42 << QStringLiteral("-42");
    QTest::newRow("unknown mode is decimal") << 9 << 1000 << QStringLiteral("1000");
}

void TestParameters::intText()
{
    QFETCH(int, mode);
    QFETCH(int, value);
    QFETCH(QString, expected);
    ParameterInt p(nullptr, 2147483647, 2147483647, 1);
    p.displayMode = quint8(mode);
    p.setValue(value);
    QCOMPARE(p.toString(), expected);
}

void TestParameters::enumText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("listed") << 1 << QStringLiteral("вкл");
    QTest::newRow("missing") << 5 << QStringLiteral("[5]");
    // The code is a qint16 but is shown unsigned, so -1 appears as 65535.
    QTest::newRow("negative reads unsigned") << -1 << QStringLiteral("[65535]");
}

void TestParameters::enumText()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    ParameterEnum p(nullptr, CommonTexts::instance()->list(4), 1);
    p.setValue(qint16(code));
    QCOMPARE(p.value(), qint16(code)); // never forced into the list
    QCOMPARE(p.toString(), expected);
    // The brackets mark a code that the list lacks, so they and hasValidValue() must agree.
    QCOMPARE(p.hasValidValue(), !expected.startsWith(QLatin1Char('[')));
}

void TestParameters::enumSetItems()
{
    // The parameter keeps a pointer to its list and hands out pointers into it, as the checks
    // below show. The lists are therefore declared first, so that they outlive the parameters.
    QList<ListItem> first{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
    QList<ListItem> second{{QStringLiteral("c"), 7}, {QStringLiteral("b"), 2}};
    QList<ListItem> empty;

    ParameterEnum p(nullptr, &first, 1);
    p.setValue(2);
    p.commit();
    p.setItems(&second); // 2 is there too: the code stays
    QCOMPARE(p.value(), qint16(2));
    QCOMPARE(p.currentItem(), &second[1]);
    QCOMPARE(p.itemList(), &second);
    QCOMPARE(p.items(), &second);

    p.setItems(&first);
    p.setValue(1);
    p.commit();
    // The initialised flag tells a code given by the device from a mere default, and setItems()
    // treats the two differently.
    p.setInitialized(true);
    p.setItems(&second); // 1 is missing: a code the device gave stays, shown as a code, and is no edit
    QCOMPARE(p.value(), qint16(1));
    QCOMPARE(p.toString(), QStringLiteral("[1]"));
    QVERIFY(!p.isChanged());
    ParameterEnum edited(nullptr, &first, 1);
    edited.setValue(1);
    edited.markEdited();
    edited.setItems(&second); // nor does a list change touch the user's edit
    QCOMPARE(edited.value(), qint16(1));
    QVERIFY(edited.isChanged());

    // A default nobody gave moves to the first item's code, as the default.
    ParameterEnum fresh(nullptr, &first, 1);
    fresh.setItems(&second);
    QCOMPARE(fresh.value(), qint16(7));
    // The stored value moved along with the current one, so replacing a default does not look like
    // a change.
    QVERIFY(!fresh.differs());
    // With no first item to take, the code falls back to 0, and there is no current item to point
    // at.
    fresh.setItems(&empty);
    QCOMPARE(fresh.value(), qint16(0));
    QVERIFY(!fresh.currentItem());
    QCOMPARE(fresh.toString(), QStringLiteral("[0]"));
    QCOMPARE(fresh.selectFirstItem(), qint16(0));
}

void TestParameters::enumStoredValue()
{
    ParameterEnum p(nullptr, CommonTexts::instance()->list(3), 1);
    p.setValue(3);
    p.commit();
    QVERIFY(!p.differs());
    // Only the stored side is set: value 3 against stored 1 counts as different, while the value
    // shown stays 3.
    p.setStoredValue(1);
    QVERIFY(p.differs());
    QCOMPARE(p.value(), qint16(3));
}

void TestParameters::enumItemMarks()
{
    ParameterEnum p(nullptr, CommonTexts::instance()->list(3), 1);
    // Marks are kept only for codes that deviate. A code without a record is enabled and visible,
    // so an empty list means no restrictions.
    QVERIFY(p.itemMarks().isEmpty());

    p.setItemEnabled(1, true); // clearing a bit of a code without a record adds nothing
    QVERIFY(p.itemMarks().isEmpty());

    p.setItemEnabled(1, false);
    p.setItemVisible(1, false);
    p.setItemVisible(3, false);
    // Three calls make two records: code 1 holds both its bits in one record, and code 3 has its
    // own.
    QCOMPARE(p.itemMarks().size(), 2);
    QVERIFY(!p.isItemEnabled(1));
    QVERIFY(!p.isItemVisible(1));
    QVERIFY(!p.isItemVisible(3));
    QVERIFY(p.isItemEnabled(3));
    QVERIFY(p.isItemEnabled(0) && p.isItemVisible(0));

    p.setItemEnabled(1, true);
    // Code 1 is enabled again but still hidden, so its record has to stay.
    QCOMPARE(p.itemMarks().size(), 2);
    p.setItemVisible(1, true); // last bit cleared: the record goes
    QCOMPARE(p.itemMarks().size(), 1);
    QCOMPARE(p.itemMarks().first().code, qint16(3));

    // The hidden mark of code 3 goes with its record, and the default of visible applies again.
    p.clearItemMarks();
    QVERIFY(p.isItemVisible(3));
}

// Pairs of parameters of one kind: the target with its own limits, and the source with a value.
using ParameterPair = std::pair<std::shared_ptr<HParameter>, std::shared_ptr<HParameter>>;
// QTest keeps table cells in a QVariant, which needs the type declared. The alias is needed as
// well, because the comma inside std::pair would split the macro's argument.
Q_DECLARE_METATYPE(ParameterPair)

void TestParameters::assign_data()
{
    QTest::addColumn<ParameterPair>("pair");
    // This is the return value expected from assign(): true only if the target ended up with
    // exactly the source's value.
    QTest::addColumn<bool>("equal");
    QTest::addColumn<QString>("text");

    auto floatPair = [](float min, float max, float v) {
        auto to = std::make_shared<ParameterFloat>(nullptr, min, max, 1);
        // The source has no limits, so any clamping comes from the target.
        auto from = std::make_shared<ParameterFloat>(nullptr, nanF, nanF, 1);
        from->setValue(v);
        return ParameterPair(to, from);
    };
    QTest::newRow("float clamped") << floatPair(0.f, 1.f, 5.f) << false << QStringLiteral("1");
    QTest::newRow("float inside") << floatPair(0.f, 10.f, 5.f) << true << QStringLiteral("5");
    // The NaN passes the limits unchanged, but it is not equal to itself, so the result is false
    // although the value was copied.
    QTest::newRow("float nan") << floatPair(0.f, 10.f, nanF) << false
                               << numberLocale()->toString(nanD, 'f', 6);

    {
        auto to = std::make_shared<ParameterDouble>(nullptr, nanD, nanD, 1);
        auto from = std::make_shared<ParameterDouble>(nullptr, nanD, nanD, 1);
        from->setValue(0.25);
        QTest::newRow("double") << ParameterPair(to, from) << true << QStringLiteral("0.25");
    }
    {
        auto to = std::make_shared<ParameterInt>(nullptr, 0, 99, 1);
        auto from = std::make_shared<ParameterInt>(nullptr, 0, 1000, 1);
        from->setValue(500);
        // 500 exceeds the target's maximum of 99, so 99 is stored and the caller learns from the
        // false that something was lost.
        QTest::newRow("int clamped") << ParameterPair(to, from) << false << QStringLiteral("99");
    }
    {
        // The code passes unchanged, even one the target's list lacks.
        auto to = std::make_shared<ParameterEnum>(nullptr, CommonTexts::instance()->list(4), 1);
        auto from = std::make_shared<ParameterEnum>(nullptr, CommonTexts::instance()->list(3), 1);
        from->setValue(3);
        QTest::newRow("enum") << ParameterPair(to, from) << true << QStringLiteral("[3]");
    }
    {
        // The target holds at most 4 characters, so the text is cut after ABCD and reported as not
        // equal.
        auto to = std::make_shared<ParameterString>(nullptr, 4, 1);
        auto from = std::make_shared<ParameterString>(nullptr, 32, 1);
        from->setText(QStringLiteral("ABCDEFGH"));
        QTest::newRow("string cut") << ParameterPair(to, from) << false << QStringLiteral("ABCD");
    }
    {
        // 5 seconds lie below the target's minimum of 10, so the value is raised to that. The text
        // ends in a space, which is part of the format.
        auto to = std::make_shared<ParameterTime>(nullptr, QTime(0, 0, 10), QTime(1, 0), 1);
        auto from = std::make_shared<ParameterTime>(nullptr, 1);
        from->setValue(QTime(0, 0, 5));
        QTest::newRow("time clamped") << ParameterPair(to, from) << false << QStringLiteral("10 с ");
    }
    {
        auto to = std::make_shared<ParameterDate>(nullptr, 1);
        auto from = std::make_shared<ParameterDate>(nullptr, 1);
        from->setValue(QDate(2024, 2, 29));
        QTest::newRow("date") << ParameterPair(to, from) << true << QStringLiteral("2024.02.29");
    }
    {
        auto to = std::make_shared<ParameterDateTime>(nullptr, 1);
        auto from = std::make_shared<ParameterDateTime>(nullptr, 1);
        from->setValue(QDateTime(QDate(2023, 5, 17), QTime(10, 20, 30)));
        QTest::newRow("date-time") << ParameterPair(to, from) << true
                                   << QStringLiteral("2023.05.17 10:20:30");
    }
    {
        auto to = std::make_shared<ParameterHostAddress>(nullptr, 1);
        auto from = std::make_shared<ParameterHostAddress>(nullptr, 1);
        from->setValue(QHostAddress(QStringLiteral("192.168.0.7")));
        QTest::newRow("address") << ParameterPair(to, from) << true << QStringLiteral("192.168.0.7");
    }
    {
        auto to = std::make_shared<ParameterPath>(nullptr, 1);
        auto from = std::make_shared<ParameterPath>(nullptr, 1);
        from->setValue(QStringLiteral("C:/data/conf.ini"));
        QTest::newRow("path") << ParameterPair(to, from) << true << QStringLiteral("C:/data/conf.ini");
    }
}

void TestParameters::assign()
{
    // The fetched pair is a copy, but its shared pointers lead to the objects built in the data
    // function, so assign() changes those.
    QFETCH(ParameterPair, pair);
    QFETCH(bool, equal);
    QFETCH(QString, text);
    HParameter &to = *pair.first;
    QCOMPARE(to.assign(*pair.second), equal);
    QCOMPARE(to.toString(), text);
    // Committed, unless the value is a NaN (never equal to itself).
    QCOMPARE(to.differs(), text == numberLocale()->toString(nanD, 'f', 6));
    // A value taken over from another parameter is not an edit by the user, even when it was
    // clamped.
    QVERIFY(!to.isChanged());
}

void TestParameters::assignBetweenKindsChangesNothing()
{
    ParameterInt i(nullptr, 0, 100, 1);
    i.setValue(7);
    ParameterFloat f(nullptr, nanF, nanF, 1);
    f.setValue(3.f);
    f.setInitialized(true);
    f.readState = 3;
    QVERIFY(!i.assign(f));
    QCOMPARE(i.value(), 7);
    // The 7 was never committed and still differs, so the refused assignment did not commit it on
    // the way.
    QVERIFY(i.differs());
    QVERIFY(!i.isInitialized());
    QCOMPARE(i.readState, quint8(0));

    // The same kind on both sides is not enough: style parameters do not take part in assign(),
    // and the width keeps its default of 1.
    ParameterStyle a(nullptr, 1), b(nullptr, 1);
    b.setWidth(3);
    QVERIFY(!a.assign(b));
    QCOMPARE(a.width(), quint8(1));
}

void TestParameters::assignCopiesStateAndInitialised()
{
    ParameterFloat to(nullptr, 0.f, 1.f, 1);
    to.setInitialized(true);
    to.readState = 2;
    ParameterFloat from(nullptr, nanF, nanF, 1);
    from.setValue(5.f);
    from.readState = 3;

    // The value does not fit and is clamped to 1, yet it is committed, and the read state and the
    // initialised flag are copied all the same.
    QVERIFY(!to.assign(from));
    QCOMPARE(to.value, 1.f);
    QVERIFY(!to.differs());
    QVERIFY(!to.isInitialized()); // cleared like the source's
    QCOMPARE(to.readState, quint8(3));

    from.setInitialized(true);
    to.assign(from);
    QVERIFY(to.isInitialized());
}

// A parameter and its setter for three values, 0 and 1 as the device gives them (committed), 2 as
// the user types it.
struct ValueSetter
{
    // The base pointer is enough for the edit calls, while the setter below hides the typed
    // setValue() or setText(), so one test body serves each kind.
    std::shared_ptr<HParameter> parameter;
    std::function<void(int)> set;
};
// This lets the struct travel through the QVariant behind a test data column.
Q_DECLARE_METATYPE(ValueSetter)

namespace {
template <typename P, typename Set> ValueSetter setter(std::shared_ptr<P> p, Set set)
{
    // The lambda holds its own shared pointer, so the parameter lives as long as the setter does.
    return {p, [p, set](int v) {
                set(*p, v);
                // Values 0 and 1 become the stored value at once; 2 stays uncommitted and so
                // differs from it.
                if (v < 2)
                    p->commit();
            }};
}
} // namespace

void TestParameters::editSetAsideComesBack_data()
{
    // Each setter has to give three different texts within the limits, because the tests tell the
    // values apart by text alone. The real kinds, for example, get 1, 11 and 21 in a range of 0 to
    // 100.
    QTest::addColumn<ValueSetter>("parameter");
    QTest::newRow("float") << setter(std::make_shared<ParameterFloat>(nullptr, 0.f, 100.f, 1),
                                     [](ParameterFloat &p, int v) { p.setValue(float(10 * v + 1)); });
    QTest::newRow("double") << setter(std::make_shared<ParameterDouble>(nullptr, 0., 100., 1),
                                      [](ParameterDouble &p, int v) { p.setValue(10. * v + 1); });
    QTest::newRow("int") << setter(std::make_shared<ParameterInt>(nullptr, 0, 100, 1),
                                   [](ParameterInt &p, int v) { p.setValue(10 * v + 1); });
    // Code 3 is not in this list and is shown as [3], which is still a text of its own.
    QTest::newRow("enum") << setter(
        std::make_shared<ParameterEnum>(nullptr, CommonTexts::instance()->list(4), 1),
        [](ParameterEnum &p, int v) { p.setValue(qint16(v + 1)); });
    QTest::newRow("string") << setter(std::make_shared<ParameterString>(nullptr, 8, 1),
                                      [](ParameterString &p, int v) { p.setText(QString("T-%1").arg(v)); });
    QTest::newRow("time") << setter(std::make_shared<ParameterTime>(nullptr, 1),
                                    [](ParameterTime &p, int v) { p.setValue(QTime(0, v + 1, 0)); });
    QTest::newRow("date") << setter(std::make_shared<ParameterDate>(nullptr, 1),
                                    [](ParameterDate &p, int v) { p.setValue(QDate(2024, 1, v + 1)); });
    QTest::newRow("date-time") << setter(
        std::make_shared<ParameterDateTime>(nullptr, 1),
        [](ParameterDateTime &p, int v) { p.setValue(QDateTime(QDate(2024, 1, v + 1), QTime(12, 0))); });
    QTest::newRow("host address") << setter(std::make_shared<ParameterHostAddress>(nullptr, 1),
                                            [](ParameterHostAddress &p, int v) {
                                                p.setValue(QHostAddress(QStringLiteral("10.0.0.%1").arg(v + 1)));
                                            });
    QTest::newRow("path") << setter(std::make_shared<ParameterPath>(nullptr, 1),
                                    [](ParameterPath &p, int v) { p.setValue(QStringLiteral("/data/%1").arg(v)); });
}

// The user's edit leaves the device's value in place while it is set aside, and comes back, still
// counted as changed, over the value the device holds by then; without an edit nothing is set aside.
void TestParameters::editSetAsideComesBack()
{
    QFETCH(ValueSetter, parameter);
    HParameter &p = *parameter.parameter;
    QStringList texts;
    for (int v : {0, 1, 2}) {
        parameter.set(v);
        texts << p.toString();
    }
    // This commits value 0, the one the device is taken to hold until the later switch to 1.
    parameter.set(0);
    QVERIFY(!p.setEditAside().has_value());
    QCOMPARE(p.toString(), texts[0]);

    parameter.set(2);
    QVERIFY(!p.setEditAside().has_value()); // a value set is nobody's edit until marked
    // The value is set again so that the marked case does not depend on what the call above left
    // behind.
    parameter.set(2);
    p.markEdited();
    const std::any edit = p.setEditAside();
    QVERIFY(edit.has_value());
    // Setting the edit aside brings back the stored value, which is what a procedure should meet
    // while it runs.
    QCOMPARE(p.toString(), texts[0]);
    QVERIFY(!p.differs());
    // Meanwhile the device took another value.
    parameter.set(1);
    p.putEditBack(edit);
    QCOMPARE(p.toString(), texts[2]);
    QVERIFY(p.differs());
    // Reverting leads to value 1 and not 0: putting the edit back restored the typed value but
    // left the newer stored value alone.
    p.revert();
    QCOMPARE(p.toString(), texts[1]);
}

// The number shown for a value the device never told, chosen by the user, is an edit all the
// same: a procedure sets it aside like any edit (its own value then is no edit of the user's), and
// it comes back as that edit.
void TestParameters::untoldEditSetAsideComesBack()
{
    QFETCH(ValueSetter, parameter);
    HParameter &p = *parameter.parameter;
    parameter.set(0);
    const QString shown = p.toString();
    // The value equals the stored one, so comparing them would find no edit; this mark makes it
    // count as one regardless.
    p.markEditedOverUntold();
    QVERIFY(p.isChanged());
    const std::any edit = p.setEditAside();
    QVERIFY(edit.has_value());
    // The mark travels with the edit: once that is set aside, the parameter counts as unchanged.
    QVERIFY(!p.isChanged());
    // The procedure's own value, gone when it ends.
    parameter.set(2);
    // Value 2 differs from the stored value but was not marked, so isChanged() stays false. A
    // difference alone is not an edit.
    QVERIFY(!p.isChanged());
    p.revert();
    p.putEditBack(edit);
    QCOMPARE(p.toString(), shown);
    QVERIFY(p.isChanged());
}

namespace {
// An edit typed within the limits, set aside, the limits narrowed meanwhile, put back.
template <typename P, typename V> V putBackPastNewLimits(P &p, const V &device, const V &edit, const V &low, const V &high)
{
    // The value is read through a value() method at the end, so ParameterFloat, which keeps it in
    // a field, does not fit this template.
    p.setValue(device);
    p.commit();
    p.setValue(edit);
    p.markEdited();
    const std::any aside = p.setEditAside();
    // The range changes while the device's value is in place. That value lies inside the new
    // limits in each call below, so only the edit could be affected.
    p.setRange(low, high);
    p.putEditBack(aside);
    return p.value();
}
} // namespace

// The limits bound what the user enters next, not an edit already made: it comes back as typed.
void TestParameters::editComesBackPastLimitsSetMeanwhile()
{
    ParameterDouble real(nullptr, 0., 100., 1);
    // The edit of 50 exceeds the new maximum of 20. Going through the clamping setValue() would
    // bring it back as 20, so the 50 shows that putEditBack() bypasses the limits.
    QCOMPARE(putBackPastNewLimits(real, 10., 50., 0., 20.), 50.);
    QVERIFY(real.isChanged());
    ParameterInt number(nullptr, 0, 100, 1);
    QCOMPARE(putBackPastNewLimits(number, 10, 50, 0, 20), 50);
    QVERIFY(number.isChanged());
    ParameterTime time(nullptr, QTime(0, 0), QTime(2, 0), 1);
    // Times follow the same rule: 1:30 was allowed under the old limit of 2:00 and survives the
    // new one of 1:00.
    QCOMPARE(putBackPastNewLimits(time, QTime(0, 10), QTime(1, 30), QTime(0, 0), QTime(1, 0)), QTime(1, 30));
    ParameterDate date(nullptr, QDate(2020, 1, 1), QDate(2030, 1, 1), 1);
    // The edit from 2025 lies past the new end in 2022 and still comes back whole.
    QCOMPARE(putBackPastNewLimits(date, QDate(2021, 1, 1), QDate(2025, 1, 1), QDate(2020, 1, 1), QDate(2022, 1, 1)),
             QDate(2025, 1, 1));
}

// Parameters need no window system, so a core application object is enough.
QTEST_GUILESS_MAIN(TestParameters)
#include "tst_parameters.moc"
