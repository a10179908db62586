/*
 * Exercises the decimal and integer number boxes under QTest, pinning how their text, their
 * numeric value and their change signal relate. Text enters by keystrokes, paste, setText or
 * setValue; out-of-range text stays visible while the value and the signal carry the clamped
 * number, and only finishing the edit rewrites the text. The decimal setting is state shared by
 * the whole program, so tests choose it through a helper and cleanup restores it. Table-driven
 * slots cover formatting and validation, and the later ones drive live boxes through focus,
 * clipboard, wheel and key events.
 */
#include "appearancesetup.h"
#include "commontexts.h"
#include "hdoublespinbox.h"
#include "hintspinbox.h"
#include "settings.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// idFloatDec: 1 decimal point, 2 decimal comma, 0 the system's (C in the tests).
void useDecimalSetting(unsigned setting)
{
    // Store first, then refresh: updateLocale() takes no argument, so the new setting has to be in
    // place when it runs.
    Settings::instance()->setValue(idFloatDec, setting);
    CommonTexts::instance()->updateLocale();
}

// Returns the line edit nested in a box, the text the user really sees. Callers dereference the
// result unchecked, so the box must contain one.
QLineEdit *editOf(QWidget *box)
{
    return box->findChild<QLineEdit *>();
}

// Re-exports the protected stepEnabled() so that a test can call it directly; behaviour is
// unchanged.
class SteppingBox : public HDoubleSpinBox
{
public:
    using HDoubleSpinBox::stepEnabled;
};

} // namespace

// QTest runs the private slots in declaration order and pairs a slot with its table by the _data
// suffix, so renaming one means renaming both.
class TestNumberBoxes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void construction();
    void textFromValue_data();
    void textFromValue();
    void validate_data();
    void validate();
    void intValidate_data();
    void intValidate();
    void newBoxReportsZero();
    void typedAboveTopIsClampedThenShown_data();
    void typedAboveTopIsClampedThenShown();
    void setValueStoresThenClampsThroughText();
    void pasteIsRepaired();
    void commaTypedUnderCLocale();
    void followsDecimalSettingChange();
    void nanStaysNan();
    void wheelAndKeysChangeNothing();
    void stepEnabledFollowsLimits();
    void intBox();
    void editingFinishedListenersSeeTypedText();

private:
    QWidget *m_window = nullptr;
};

void TestNumberBoxes::initTestCase()
{
    setupAppearance();
}

// QTest calls this after each test function and each data row, even a failed one, so a test may
// switch to the comma and leave without undoing it.
void TestNumberBoxes::cleanup()
{
    useDecimalSetting(1);
    Settings::instance()->numberFormatMode = 0;
}

void TestNumberBoxes::construction()
{
    HDoubleSpinBox box;
    QCOMPARE(box.buttonSymbols(), QAbstractSpinBox::NoButtons);
    QCOMPARE(box.value(), 0.0);
    QCOMPARE(box.bottom(), 0.0);
    // Bottom and top both start at 0, so until setRange() is called the only value in range is 0;
    // newBoxReportsZero() shows the effect.
    QCOMPARE(box.top(), 0.0);
    QCOMPARE(box.decimals(), 9);
    // QCOMPARE needs the same type on both sides, hence the cast.
    QCOMPARE(box.format(), uchar(0));
    HIntSpinBox intBox;
    QCOMPARE(intBox.buttonSymbols(), QAbstractSpinBox::NoButtons);
    QCOMPARE(intBox.minimumSizeHint(), QSize(80, 0));
}

void TestNumberBoxes::textFromValue_data()
{
    // Column types must match the QFETCH types exactly, which is why the rows write 1u and 2u for
    // the unsigned setting.
    QTest::addColumn<unsigned>("decimal");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Format 0 strips trailing zeros but leaves one decimal: 3.00 becomes 3.0, while format 3
    // below goes on to plain 3.
    QTest::newRow("0: trimmed plus one zero") << 1u << 0 << 2 << 3.0 << "3.0";
    QTest::newRow("0: comma") << 2u << 0 << 2 << 12.0 << "12,0";
    QTest::newRow("0: decimals kept") << 1u << 0 << 2 << 2.5 << "2.5";
    // Even with 0 decimals requested, format 0 still shows one.
    QTest::newRow("0: zero decimals") << 1u << 0 << 0 << 7.0 << "7.0";
    QTest::newRow("2: fixed") << 1u << 2 << 2 << 3.0 << "3.00";
    QTest::newRow("2: fixed comma") << 2u << 2 << 3 << -0.5 << "-0,500";
    QTest::newRow("3: trimmed") << 1u << 3 << 2 << 3.0 << "3";
    QTest::newRow("3: trimmed keeps decimals") << 1u << 3 << 3 << 1.25 << "1.25";
    // 1234.5 is exact in binary, so cutting 1.2345 to three decimals is a true tie; the expected
    // text rounds it up to 1.235, where half-to-even would give 1.234.
    QTest::newRow("1: exponent") << 1u << 1 << 3 << 1234.5 << "1.235E+03";
    // Six fixed decimals would show this value as zero, so the exponent form is expected. The
    // comma setting leaves no trace because the mantissa is a single digit.
    QTest::newRow("4: tiny goes general") << 2u << 4 << 6 << 0.0000001 << "1E-07";
    QTest::newRow("4: trimmed") << 1u << 4 << 6 << 0.25 << "0.25";
    for (int format = 0; format <= 5; ++format)
        QTest::newRow(qPrintable(QStringLiteral("NaN in format %1").arg(format)))
            << 1u << format << 2 << qQNaN() << "NAN";
}

void TestNumberBoxes::textFromValue()
{
    QFETCH(unsigned, decimal);
    QFETCH(int, format);
    QFETCH(int, decimals);
    QFETCH(double, value);
    QFETCH(QString, text);
    useDecimalSetting(decimal);
    HDoubleSpinBox box;
    box.setDecimals(decimals);
    box.setFormat(uchar(format));
    QCOMPARE(box.textFromValue(value), text);
}

void TestNumberBoxes::validate_data()
{
    QTest::addColumn<unsigned>("decimal");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("output");
    // The state column holds int, so the enum values are converted here and the result of
    // validate() is cast the same way.
    const int invalid = QValidator::Invalid, intermediate = QValidator::Intermediate,
              acceptable = QValidator::Acceptable;
    // Limits -100..100, 3 decimals.
    QTest::newRow("plain") << 1u << "42.5" << acceptable << "42.5";
    // Out of range is not invalid: refusing it would block the keystroke, whereas here the text
    // stays and the value is clamped.
    QTest::newRow("above top passes as intermediate") << 1u << "150" << intermediate << "150";
    // A repaired text is reported as intermediate even though 12 is within the limits; swapping
    // the decimal sign, as in the next row, still counts as acceptable.
    QTest::newRow("letters repaired") << 1u << "12abc" << intermediate << "12";
    QTest::newRow("comma becomes point") << 1u << "1,5" << acceptable << "1.5";
    QTest::newRow("point becomes comma") << 2u << "1.5" << acceptable << "1,5";
    QTest::newRow("comma locale") << 2u << "1,5" << acceptable << "1,5";
    // The separator is a no-break space. It goes together with the x, joining the digits around it
    // into 12.
    QTest::newRow("group separator dropped")
        << 2u << QString("1") + QChar(0xA0) + "2x" << intermediate << "12";
    // A minus sign pasted from a document (U+2212) is the program's minus.
    QTest::newRow("typographic minus kept")
        << 1u << QString(QChar(0x2212)) + "1.5x" << intermediate << QStringLiteral("-1.5");
    QTest::newRow("below bottom passes as intermediate") << 1u << "-150" << intermediate << "-150";
    // An invalid result leaves the input exactly as it was.
    QTest::newRow("nothing left to repair") << 1u << "abc" << invalid << "abc";
    // Four decimals against a limit of three: the text is refused whole, not shortened to 1.234.
    QTest::newRow("too many decimals refused") << 1u << "1.2345" << invalid << "1.2345";
}

void TestNumberBoxes::validate()
{
    QFETCH(unsigned, decimal);
    QFETCH(QString, input);
    QFETCH(int, state);
    QFETCH(QString, output);
    useDecimalSetting(decimal);
    HDoubleSpinBox box;
    box.setDecimals(3);
    box.setRange(-100, 100);
    // The cursor starts at the end. A repair can shorten the text, as 12abc with position 5
    // becomes 12, so the position must be pulled back to 2 or less.
    int pos = input.size();
    // validate() rewrites input through its reference, so the comparison after this one sees the
    // repaired text.
    QCOMPARE(int(box.validate(input, pos)), state);
    QCOMPARE(input, output);
    QVERIFY(pos <= input.size());
}

void TestNumberBoxes::intValidate_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("output");
    // Limits -1000..1000.
    QTest::newRow("plain") << "-250" << int(QValidator::Acceptable) << "-250";
    QTest::newRow("letters repaired") << "12abc" << int(QValidator::Intermediate) << "12";
    // Refused as a whole, not repaired to 13, which would silently turn one number into another.
    // Typing the same keys one by one ends differently, see intBox().
    QTest::newRow("exponent refused") << "1e3" << int(QValidator::Invalid) << "1e3";
    QTest::newRow("decimals refused") << "1.5" << int(QValidator::Invalid) << "1.5";
}

void TestNumberBoxes::intValidate()
{
    QFETCH(QString, input);
    QFETCH(int, state);
    QFETCH(QString, output);
    HIntSpinBox box;
    box.setRange(-1000, 1000);
    int pos = 0;
    QCOMPARE(int(box.validate(input, pos)), state);
    QCOMPARE(input, output);
}

void TestNumberBoxes::newBoxReportsZero()
{
    HDoubleSpinBox box;
    QSignalSpy spy(&box, &HDoubleSpinBox::valueChanged);
    // With the range still 0 to 0, the text 42 clamps to 0. The signal fires although the value
    // was 0 before, so it follows the change of text, not of value.
    box.setText(QStringLiteral("42"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), 0.0);
    QCOMPARE(editOf(&box)->text(), QStringLiteral("42"));

    HIntSpinBox intBox;
    QSignalSpy intSpy(&intBox, &HIntSpinBox::valueChanged);
    intBox.setText(QStringLiteral("42"));
    QCOMPARE(intSpy.count(), 1);
    QCOMPARE(intSpy.at(0).at(0).toInt(), 0);
}

void TestNumberBoxes::typedAboveTopIsClampedThenShown_data()
{
    QTest::addColumn<bool>("byFocusOut");
    // False takes the Return key path, true moves the focus to the second field.
    QTest::newRow("Enter") << false;
    QTest::newRow("leaving the field") << true;
}

void TestNumberBoxes::typedAboveTopIsClampedThenShown()
{
    QFETCH(bool, byFocusOut);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new HDoubleSpinBox(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(box);
    layout->addWidget(other);
    box->setRange(0, 100);
    box->setDecimals(2);
    window.show();
    // Focus changes are delivered only in an active window, and the focus-out case depends on one.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QSignalSpy spy(box, &HDoubleSpinBox::valueChanged);

    QTest::keyClicks(box, QStringLiteral("150"));
    // The signal comes while typing, so the last report is the one to check: it belongs to the
    // full 150, already clamped to 100.
    QCOMPARE(spy.last().at(0).toDouble(), 100.0);
    QCOMPARE(box->value(), 100.0);
    // Typing must not be overwritten midway, so the text still shows 150 while value() says 100.
    QCOMPARE(editOf(box)->text(), QStringLiteral("150"));

    if (byFocusOut)
        other->setFocus();
    else
        QTest::keyClick(box, Qt::Key_Return);
    // Finishing the edit writes the clamped value back in format 0, so 100.00 is trimmed to 100.0.
    // The macro polls, leaving time for focus events to arrive.
    QTRY_COMPARE(editOf(box)->text(), QStringLiteral("100.0"));
    QCOMPARE(box->value(), 100.0);
}

void TestNumberBoxes::setValueStoresThenClampsThroughText()
{
    HDoubleSpinBox box;
    box.setRange(0, 100);
    box.setDecimals(2);
    QSignalSpy spy(&box, &HDoubleSpinBox::valueChanged);
    // setValue() does not clamp what it writes: the text becomes 500.0, and the range is applied
    // when that text is read back, giving 100.
    box.setValue(500);
    QCOMPARE(editOf(&box)->text(), QStringLiteral("500.0"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), 100.0);
    QCOMPARE(box.value(), 100.0);

    // The same text again changes nothing and reports nothing.
    box.setValue(40);
    spy.clear();
    box.setValue(40);
    QCOMPARE(spy.count(), 0);
}

void TestNumberBoxes::pasteIsRepaired()
{
    HDoubleSpinBox box;
    box.setRange(0, 100);
    QSignalSpy spy(&box, &HDoubleSpinBox::valueChanged);
    QApplication::clipboard()->setText(QStringLiteral("12abc"));
    // A paste arrives as one edit, so the validator sees 12abc at once instead of refusing letters
    // singly.
    editOf(&box)->paste();
    QCOMPARE(editOf(&box)->text(), QStringLiteral("12"));
    QCOMPARE(box.value(), 12.0);

    // What no repair can save is refused and the text stays.
    QApplication::clipboard()->setText(QStringLiteral("xyz"));
    editOf(&box)->paste();
    QCOMPARE(editOf(&box)->text(), QStringLiteral("12"));
}

void TestNumberBoxes::commaTypedUnderCLocale()
{
    // The tests run under the C locale; the comma setting must still let decimals in.
    QCOMPARE(QLocale().decimalPoint(), QLatin1Char('.'));
    useDecimalSetting(2);
    HDoubleSpinBox box;
    box.setRange(0, 100);
    box.setDecimals(3);
    // The half-typed text "1," has to pass too, or the digits after it would land in the integer
    // part.
    QTest::keyClicks(&box, QStringLiteral("1,25"));
    QCOMPARE(editOf(&box)->text(), QStringLiteral("1,25"));
    QCOMPARE(box.value(), 1.25);

    // A typed point becomes the comma.
    editOf(&box)->clear();
    QTest::keyClicks(&box, QStringLiteral("2.5"));
    QCOMPARE(editOf(&box)->text(), QStringLiteral("2,5"));
    QCOMPARE(box.value(), 2.5);
}

void TestNumberBoxes::followsDecimalSettingChange()
{
    HDoubleSpinBox box;
    box.setRange(-10, 10);
    box.setDecimals(2);
    box.setValue(2.5);
    QCOMPARE(editOf(&box)->text(), QStringLiteral("2.5"));

    // The same box is kept on purpose: it must pick up the new decimal sign without being rebuilt.
    useDecimalSetting(2);
    box.setValue(-1.5);
    QCOMPARE(editOf(&box)->text(), QStringLiteral("-1,5"));
    QCOMPARE(box.value(), -1.5);
    editOf(&box)->clear();
    QTest::keyClicks(&box, QStringLiteral("3,75"));
    QCOMPARE(box.value(), 3.75);

    useDecimalSetting(1);
    // The old text 3,75 still holds a comma after the switch back, so it is cleared before typing
    // with a point.
    editOf(&box)->clear();
    QTest::keyClicks(&box, QStringLiteral("4.25"));
    QCOMPARE(box.value(), 4.25);
}

void TestNumberBoxes::nanStaysNan()
{
    HDoubleSpinBox box;
    box.setRange(-100, 100);
    for (uchar format : {uchar(0), uchar(2), uchar(4)}) {
        box.setFormat(format);
        // Moves the text away from NAN between rounds; setting an unchanged text does nothing, so
        // later formats would otherwise go untested.
        box.setValue(1);
        box.setValue(qQNaN());
        QCOMPARE(editOf(&box)->text(), QStringLiteral("NAN"));
        // NaN compares unequal even to itself, so only qIsNaN can confirm it.
        QVERIFY(qIsNaN(box.value()));
        // Finishing an edit rewrites the text from the clamped value, and NaN has to survive that
        // instead of turning into a limit.
        box.onEditFinished();
        QCOMPARE(editOf(&box)->text(), QStringLiteral("NAN"));
    }
}

void TestNumberBoxes::wheelAndKeysChangeNothing()
{
    QScrollArea area;
    auto *page = new QWidget;
    // Far taller than the 200 pixel viewport, so the area can really scroll and a leaked wheel
    // event would show.
    page->setMinimumSize(200, 2000);
    auto *box = new HDoubleSpinBox(page);
    box->setGeometry(10, 10, 120, 30);
    box->setRange(0, 100);
    box->setDecimals(2);
    box->setValue(50);
    area.setWidget(page);
    area.resize(200, 200);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QCOMPARE(area.verticalScrollBar()->value(), 0);
    // Created after setValue(50), so the signal from that call is not counted.
    QSignalSpy spy(box, &HDoubleSpinBox::valueChanged);

    const QPointF at(20, 15);
    // One notch downwards. The bar starts at 0, so an upward turn could not reveal a leak.
    QWheelEvent wheel(at, box->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
    // An ignored wheel event travels on to the parent widgets and would scroll the page, so the
    // box has to accept it while doing nothing with it.
    QVERIFY(wheel.isAccepted());
    QCoreApplication::processEvents();
    QCOMPARE(area.verticalScrollBar()->value(), 0);

    box->setFocus();
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown})
        QTest::keyClick(box, key);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(box->value(), 50.0);
    QCOMPARE(editOf(box)->text(), QStringLiteral("50.0"));
}

void TestNumberBoxes::stepEnabledFollowsLimits()
{
    SteppingBox box;
    box.setRange(0, 10);
    box.setValue(5);
    // Strictly inside the limits both directions are open; at 10 only down remains, at 0 only up.
    QCOMPARE(box.stepEnabled(), QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled);
    box.setValue(10);
    QCOMPARE(box.stepEnabled(), QAbstractSpinBox::StepDownEnabled);
    box.setValue(0);
    QCOMPARE(box.stepEnabled(), QAbstractSpinBox::StepUpEnabled);
}

void TestNumberBoxes::intBox()
{
    useDecimalSetting(2);
    HIntSpinBox box;
    box.setRange(-5000, 5000);
    box.setValue(1234);
    // The program's number format groups no thousands, with a decimal comma too.
    QCOMPARE(editOf(&box)->text(), QStringLiteral("1234"));
    QCOMPARE(box.value(), 1234);

    QSignalSpy spy(&box, &HIntSpinBox::valueChanged);
    box.setValue(9000);
    QCOMPARE(spy.last().at(0).toInt(), 5000);
    // Until this call the text still reads 9000, although 5000 has already been reported.
    box.onEditFinished();
    QCOMPARE(editOf(&box)->text(), QStringLiteral("5000"));

    editOf(&box)->clear();
    // Typed key by key, the e does not stay in the text, so the 3 joins the 1 and gives 13, not
    // 1000.
    QTest::keyClicks(&box, QStringLiteral("1e3"));
    QCOMPARE(editOf(&box)->text(), QStringLiteral("13"));
    QCOMPARE(box.value(), 13);
}

void TestNumberBoxes::editingFinishedListenersSeeTypedText()
{
    HDoubleSpinBox box;
    box.setRange(0, 100);
    QString seen;
    // Records the text at the moment listeners are told, before the box reformats it.
    connect(&box, &QAbstractSpinBox::editingFinished, &box, [&] { seen = editOf(&box)->text(); });
    QTest::keyClicks(&box, QStringLiteral("7"));
    // Emitted by hand because the box is never shown. The calls are direct, so both the listener
    // and the reformatting have run when this returns: 7 is seen first, then 7.0 is displayed.
    emit editOf(&box)->editingFinished();
    QCOMPARE(seen, QStringLiteral("7"));
    QCOMPARE(editOf(&box)->text(), QStringLiteral("7.0"));
}

// Creates the QApplication that widgets need and runs the slots. The moc include must follow the
// class, since Q_OBJECT is used in a .cpp here.
QTEST_MAIN(TestNumberBoxes)
#include "tst_numberboxes.moc"
