/*
 * Drives EditField, and PrField which holds such editors, through their real Qt widgets, and
 * checks what reaches the parameter behind them. A test creates a parameter, builds the field over
 * its address, types or chooses in the inner widget, then compares the value, the count of the
 * changed signal and, for refused or limited input, the QMessageBox found under the field. The
 * parameter is created before its field and so outlives it. Slots ending in _data fill the rows of
 * the slot with the same name.
 */
#include "appearancesetup.h"
#include "commontexts.h"
#include "editfield.h"
#include "hdoublespinbox.h"
#include "hintspinbox.h"
#include "parameters.h"
#include "prfield.h"
#include "settings.h"
#include "valueguard.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextEdit>
#include <QtTest>
#include <memory>

class TestEditField : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setupAppearance(); }

    void fillingNeverWrites_data();
    void fillingNeverWrites();
    void numberCommitsWhenEditingEnds();
    void textHeldToItsCharset_data();
    void textHeldToItsCharset();
    void integerClampedByValue();
    void outOfLimitsTold_data();
    void outOfLimitsTold();
    void enumerationChoiceWritesAtOnce();
    void multiLineTextCutAtMaximum();
    void addressPattern_data();
    void addressPattern();
    void readOnlyValueDisabled();
    void lineStyleCurrentItems();
    void closedGateWritesNothing();

    void unitTextReplacesPrevious();
    void cellEditorHasNoLabel();
    void listFormRelaysEveryCommit();
    void showSignalsEveryTime();

private:
    // Handed to the parameters by address, so it lives as long as the test object. Its text also
    // stands inside the messages and labels expected below.
    QString caption = QStringLiteral("Значение");
    QList<ListItem> items{ListItem(QStringLiteral("один"), 1), ListItem(QStringLiteral("два"), 2)};
};

// Reaches the line edit inside a spin box or a field, searching nested children too; null when
// there is none.
static QLineEdit *lineOf(QWidget *widget)
{
    return widget->findChild<QLineEdit *>();
}

void TestEditField::fillingNeverWrites_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("double") << int(HParameter::TypeDouble);
    QTest::newRow("float") << int(HParameter::TypeFloat);
    QTest::newRow("int") << int(HParameter::TypeInt);
    QTest::newRow("enum") << int(HParameter::TypeEnum);
    QTest::newRow("string") << int(HParameter::TypeString);
    QTest::newRow("date") << int(HParameter::TypeDate);
    QTest::newRow("style") << int(HParameter::TypeStyle);
}

void TestEditField::fillingNeverWrites()
{
    QFETCH(int, type);
    // Declared ahead of the field, so the field is destroyed first and never outlives the
    // parameter it points to.
    std::unique_ptr<HParameter> p;
    switch (type) {
    case HParameter::TypeDouble: {
        auto *v = new ParameterDouble(&caption, 0, 100, 1);
        v->setValue(12.5);
        p.reset(v);
        break;
    }
    case HParameter::TypeFloat: {
        auto *v = new ParameterFloat(&caption, 0, 100, 1);
        v->setValue(3.25f);
        p.reset(v);
        break;
    }
    case HParameter::TypeInt: {
        auto *v = new ParameterInt(&caption, -5, 50, 1);
        v->setValue(7);
        p.reset(v);
        break;
    }
    case HParameter::TypeEnum: {
        auto *v = new ParameterEnum(&caption, &items, 1);
        v->setValue(2);
        p.reset(v);
        break;
    }
    case HParameter::TypeString: {
        auto *v = new ParameterString(&caption, 8, 1);
        v->setText(QStringLiteral("TAG"));
        p.reset(v);
        break;
    }
    case HParameter::TypeDate: {
        auto *v = new ParameterDate(&caption, 1);
        v->setValue(QDate(2024, 2, 29));
        p.reset(v);
        break;
    }
    default:
        p.reset(new ParameterStyle(&caption, 1));
        break;
    }
    // Committed, so any write by the editor would show as a change.
    const QString before = p->toString();
    // The spy is attached after construction, so it counts signals from the two rebuild calls;
    // comparing with the text taken beforehand covers the constructor as well.
    EditField field(p.get());
    QSignalSpy changed(&field, &EditField::changed);
    field.rebuild();
    field.rebuild();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(p->toString(), before);
    QVERIFY(field.inputWidget());
}

// Typing alone must not reach the value. After the keys 4 and 2 it is still 1; Return ends the
// editing, makes it 42 and raises changed once.
void TestEditField::numberCommitsWhenEditingEnds()
{
    ParameterDouble value(&caption, 0, 100, 1);
    value.setValue(1);
    value.commit();
    EditField field(&value);
    QSignalSpy changed(&field, &EditField::changed);
    auto *box = qobject_cast<HDoubleSpinBox *>(field.inputWidget());
    QVERIFY(box);

    // Leaving the field without typing writes nothing.
    emit box->editingFinished();
    QCOMPARE(changed.count(), 0);

    QLineEdit *line = lineOf(box);
    // Without the selection the digits would be added to the text already shown instead of
    // replacing it.
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("42"));
    QCOMPARE(value.value(), 1.0);
    QCOMPARE(changed.count(), 0);
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(value.value(), 42.0);
    QCOMPARE(changed.count(), 1);
    QVERIFY(value.isChanged());

    // A second end of editing without typing writes nothing again.
    emit box->editingFinished();
    QCOMPARE(changed.count(), 1);
}

// The column shown is what the line holds before Return, stored is the value after it. In the
// packed rows tt-101 turns into TT-101 on input; тег is turned into capitals too, yet refused at
// Return.
void TestEditField::textHeldToItsCharset_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Empty: refused, with the allowed characters named by this part of the message.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("allowed");
    const int packed = ParameterString::CharsetPackedAscii, latin1 = ParameterString::CharsetLatin1;
    QTest::newRow("packed: lower case") << packed << "tt-101"
                                        << "TT-101"
                                        << "TT-101"
                                        << "";
    QTest::newRow("packed: Cyrillic") << packed << "тег"
                                      << "ТЕГ"
                                      << ""
                                      << "заглавные латинские буквы";
    QTest::newRow("packed: apostrophe") << packed << "O'K"
                                        << "O'K"
                                        << ""
                                        << "заглавные латинские буквы";
    QTest::newRow("latin-1: lower case stays") << latin1 << "Mühle 7"
                                               << "Mühle 7"
                                               << "Mühle 7"
                                               << "";
    QTest::newRow("latin-1: Cyrillic") << latin1 << "Тег"
                                       << "Тег"
                                       << ""
                                       << "Latin-1";
    QTest::newRow("any text") << int(ParameterString::CharsetAny) << "Тег"
                              << "Тег"
                              << "Тег"
                              << "";
}

void TestEditField::textHeldToItsCharset()
{
    QFETCH(int, charset);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QFETCH(QString, allowed);
    // The limit of 16 is longer than the typed texts, so a refusal here comes from the charset and
    // not from the length.
    ParameterString value(&caption, 16, 1);
    value.charset = quint8(charset);
    value.setText(QStringLiteral("OLD"));
    value.commit();
    EditField field(&value);
    QSignalSpy changed(&field, &EditField::changed);
    QLineEdit *line = lineOf(&field);
    QVERIFY(line);
    line->selectAll();
    // As typed-in text arrives: QTest types ASCII only.
    line->insert(typed);
    QCOMPARE(line->text(), shown);
    QTest::keyClick(line, Qt::Key_Return);

    // Accepted rows end here. The event loop is run first, so a message queued for later would
    // have opened before its absence is checked.
    if (!stored.isEmpty()) {
        QCOMPARE(value.value(), stored);
        QCOMPARE(changed.count(), 1);
        QCoreApplication::processEvents();
        QVERIFY(!field.findChild<QMessageBox *>());
        return;
    }
    QCOMPARE(value.value(), QStringLiteral("OLD"));
    QVERIFY(!value.isChanged());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(line->text(), QStringLiteral("OLD"));
    // The message may open after the key event has returned, so the check polls while events run.
    // The box is looked up as a child of the field.
    QTRY_VERIFY(field.findChild<QMessageBox *>());
    auto *box = field.findChild<QMessageBox *>();
    QVERIFY(box->text().contains(QStringLiteral("«%1»").arg(caption)));
    QVERIFY(box->text().contains(allowed));
    box->close();
}

// The parameter has the last word on limits. The box, widened to 1000, lets 500 through; the value
// takes 10, and the message names the value's limits, not the box's.
void TestEditField::integerClampedByValue()
{
    ParameterInt value(&caption, 0, 10, 1);
    EditField field(&value);
    auto *box = qobject_cast<HIntSpinBox *>(field.inputWidget());
    QVERIFY(box);
    // The box's own limits are wider than the value's after a range change of the value.
    box->setRange(0, 1000);
    QLineEdit *line = lineOf(box);
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("500"));
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(value.value(), 10);
    QTRY_VERIFY(field.findChild<QMessageBox *>());
    QVERIFY(field.findChild<QMessageBox *>()->text().contains(QStringLiteral("от 0 до 10")));
}

void TestEditField::outOfLimitsTold_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("masked");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    // Empty: nothing to tell.
    QTest::addColumn<QString>("told");
    const int real = HParameter::TypeFloat, whole = HParameter::TypeInt;
    QTest::newRow("fixed current above") << real << false << "30" << 23.0
                                         << "Значение 30 поля «Значение» вне пределов от 3.5 до 23 мА.\n"
                                            "Установлено 23 мА.";
    QTest::newRow("below") << real << false << "1" << 3.5
                           << "Значение 1 поля «Значение» вне пределов от 3.5 до 23 мА.\nУстановлено 3.5 мА.";
    QTest::newRow("within") << real << false << "12,5" << 12.5 << "";
    // A whole number has no decimal separator, so the comma is dropped and 2,5 is read as 25,
    // which then rises to the lower limit of 300.
    QTest::newRow("timeout with a decimal comma")
        << whole << false << "2,5" << 300.0
        << "Значение 25 поля «Значение» вне пределов от 300 до 10000 мА.\nУстановлено 300 мА.";
    // A masked value is limited in the same way, but the message leaves out both the typed number
    // and the one set in its place.
    QTest::newRow("password never shown")
        << whole << true << "20" << 300.0 << "Значение поля «Значение» вне пределов от 300 до 10000 мА.";
}

// A number brought into the limits is taken, and the user hears it at once, with the limits.
void TestEditField::outOfLimitsTold()
{
    QFETCH(int, type);
    QFETCH(bool, masked);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QString, told);
    // The setting is shared by the whole process. With 1 the expected texts use a point, as in
    // 3.5, while a typed 12,5 is still read as 12.5. updateLocale is called after each change so
    // the shared texts follow it.
    Settings::instance()->setValue(idFloatDec, 1u);
    CommonTexts::instance()->updateLocale();
    const QString unit = QStringLiteral("мА");
    ParameterFloat real(&caption, 3.5f, 23.0f, 1);
    ParameterInt whole(&caption, 300, 10000, 1);
    whole.setFlag(HParameter::FlagMasked, masked);
    real.unitText = &unit;
    whole.unitText = &unit;
    // Both starting values are within the limits and differ from the results in the rows, so an
    // edit that was ignored cannot pass.
    real.setValue(4);
    whole.setValue(1000);
    HParameter *value = type == HParameter::TypeFloat ? static_cast<HParameter *>(&real) : &whole;
    EditField field(value);
    QLineEdit *line = lineOf(&field);
    line->selectAll();
    QTest::keyClicks(line, typed);
    QTest::keyClick(line, Qt::Key_Return);
    // Set back before the first comparison: a failed QCOMPARE leaves the function at once and
    // would carry the setting into later tests.
    Settings::instance()->setValue(idFloatDec, 0u);
    CommonTexts::instance()->updateLocale();

    QCOMPARE(type == HParameter::TypeFloat ? double(real.value) : double(whole.value()), stored);
    if (told.isEmpty()) {
        QCoreApplication::processEvents();
        QVERIFY(!field.findChild<QMessageBox *>());
        return;
    }
    QTRY_VERIFY(field.findChild<QMessageBox *>());
    auto *box = field.findChild<QMessageBox *>();
    QCOMPARE(box->text(), told);
    box->close();
}

void TestEditField::enumerationChoiceWritesAtOnce()
{
    ParameterEnum value(&caption, &items, 1);
    // No item carries 9, so the list must show no choice, index -1, instead of falling on its
    // first entry.
    value.setValue(9);
    EditField field(&value);
    QSignalSpy changed(&field, &EditField::changed);
    auto *box = qobject_cast<QComboBox *>(field.inputWidget());
    QVERIFY(box);
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentIndex(), -1);
    // The position is translated to the number of the item: index 1 stores 2, at once and with no
    // end of editing to wait for.
    box->setCurrentIndex(1);
    QCOMPARE(int(value.value()), 2);
    QCOMPARE(changed.count(), 1);
}

// Eight letters go in against a limit of 5. The value takes abcde and the editor is refilled with
// it; that refill changes the text again and must not be counted as an edit.
void TestEditField::multiLineTextCutAtMaximum()
{
    ParameterString value(&caption, 5, 1);
    value.setFlag(HParameter::FlagMultiLine);
    EditField field(&value);
    QSignalSpy changed(&field, &EditField::changed);
    auto *edit = qobject_cast<QTextEdit *>(field.inputWidget());
    QVERIFY(edit);
    edit->setPlainText(QStringLiteral("abcdefgh"));
    QCOMPARE(value.value(), QStringLiteral("abcde"));
    QCOMPARE(edit->toPlainText(), QStringLiteral("abcde"));
    // Putting the cut text back is no second edit.
    QCOMPARE(changed.count(), 1);
}

void TestEditField::addressPattern_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "192.168.1.10" << true;
    QTest::newRow("leading zeros") << "010.001.000.255" << true;
    QTest::newRow("above 255") << "192.168.1.256" << false;
    // Refused for its length, although the number equals 255; up to three digits, zeros in front
    // are accepted.
    QTest::newRow("four digits") << "1.2.3.0255" << false;
    QTest::newRow("five numbers") << "1.2.3.4.5" << false;
    QTest::newRow("three numbers") << "1.2.3" << false;
    QTest::newRow("letters") << "a.b.c.d" << false;
}

void TestEditField::addressPattern()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // match looks for the pattern anywhere in the text, so the pattern has to anchor itself:
    // without that 1.2.3.4.5 would match through its first four numbers.
    QCOMPARE(QRegularExpression(EditField::addressPattern()).match(text).hasMatch(), accepted);

    // The line itself refuses what the pattern refuses.
    ParameterHostAddress value(&caption, 1);
    EditField field(&value);
    auto *line = qobject_cast<QLineEdit *>(field.inputWidget());
    QVERIFY(line && line->validator());
    // validate takes the text and the cursor position by reference, hence the local copies. An
    // Intermediate answer, possible for an unfinished address such as 1.2.3, counts as not
    // accepted.
    int pos = 0;
    QString input = text;
    QCOMPARE(line->validator()->validate(input, pos) == QValidator::Acceptable, accepted);
}

void TestEditField::readOnlyValueDisabled()
{
    ParameterString value(&caption, 8, HParameter::AccessReadOnly);
    EditField field(&value);
    QVERIFY(field.inputWidget());
    QVERIFY(!field.inputWidget()->isEnabled());
}

void TestEditField::lineStyleCurrentItems()
{
    ParameterStyle style(&caption, 1);
    style.setColor(QColor(0, 160, 255));
    style.setWidth(3);
    EditField field(&style);
    // The order matters from here on: the first box lists colours, the second widths. Width 3 sits
    // at index 2 and index 4 gives width 5, so the width is the index plus one.
    const QList<QComboBox *> boxes = field.inputWidget()->findChildren<QComboBox *>();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0)->count(), 23);
    QCOMPARE(boxes.at(1)->count(), 5);
    QCOMPARE(boxes.at(0)->currentIndex(), 9);
    QCOMPARE(boxes.at(1)->currentIndex(), 2);

    boxes.at(1)->setCurrentIndex(4);
    QCOMPARE(int(style.width()), 5);

    // A colour missing from the list must clear the choice. The boxes found earlier are read again
    // after rebuild, which therefore has to refill them rather than replace them.
    style.setColor(QColor(1, 2, 3));
    field.rebuild();
    QCOMPARE(boxes.at(0)->currentIndex(), -1);
}

void TestEditField::closedGateWritesNothing()
{
    // Declared first and so destroyed last, since the guard was given its address.
    std::mutex values;
    auto guard = std::make_shared<ValueGuard>(&values);
    ParameterEnum value(&caption, &items, 1);
    value.setValue(1);
    EditField field(&value, guard, nullptr);
    QSignalSpy changed(&field, &EditField::changed);
    auto *box = qobject_cast<QComboBox *>(field.inputWidget());
    box->setCurrentIndex(1);
    QCOMPARE(int(value.value()), 2);
    QCOMPARE(changed.count(), 1);

    // The device is going: the editor must leave its value alone.
    guard->close();
    // The combo itself still moves to the first item, worth 1, but the value stays at 2 and no
    // signal follows.
    box->setCurrentIndex(0);
    QCOMPARE(int(value.value()), 2);
    QCOMPARE(changed.count(), 1);
    // A refresh after the close shows nothing new and allows no edit.
    field.rebuild();
    // Either outcome is accepted, no input widget or a disabled one, so box must not be used after
    // this rebuild.
    QVERIFY(!field.inputWidget() || !field.inputWidget()->isEnabled());
}

// The label is built as caption, comma, unit. A new unit replaces the last one: after мА the text
// reads Значение, кПа and not both units in a row.
void TestEditField::unitTextReplacesPrevious()
{
    ParameterFloat value(&caption, 0, 10, 1);
    const QString unit = QStringLiteral("мА");
    value.unitText = &unit;
    PrField field(&value, nullptr, 1);
    QVERIFY(field.label());
    QCOMPARE(field.label()->text(), QStringLiteral("Значение, мА"));
    field.setUnitText(QStringLiteral("кПа"));
    QCOMPARE(field.label()->text(), QStringLiteral("Значение, кПа"));
    field.setUnitText(QStringLiteral("%"));
    QCOMPARE(field.label()->text(), QStringLiteral("Значение, %"));
}

void TestEditField::cellEditorHasNoLabel()
{
    ParameterFloat value(&caption, 0, 10, 1);
    PrField field(&value, 7, nullptr, 2);
    QVERIFY(!field.label());
    // With no label to write to, the call must pass and leave the id and the parameter as they
    // were.
    field.setUnitText(QStringLiteral("мА"));
    QCOMPARE(field.id(), 7);
    QCOMPARE(field.parameter(), &value);
}

// Both inner editors report through the one changed signal of the form, so two choices count 2,
// while each value goes to its own parameter.
void TestEditField::listFormRelaysEveryCommit()
{
    ParameterEnum a(&caption, &items, 1);
    ParameterEnum b(&caption, &items, 1);
    PrField field(QStringLiteral("Пара"), nullptr);
    field.addField(&a);
    field.addField(&b);
    QSignalSpy changed(&field, &PrField::changed);
    QCOMPARE(field.fields().size(), 2);
    qobject_cast<QComboBox *>(field.fields().at(0)->inputWidget())->setCurrentIndex(1);
    QCOMPARE(changed.count(), 1);
    // A combo box signals only a real change of index, so this step relies on b not starting at
    // its first item.
    qobject_cast<QComboBox *>(field.fields().at(1)->inputWidget())->setCurrentIndex(0);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(int(a.value()), 2);
    QCOMPARE(int(b.value()), 1);
}

// A widget already visible gets no new show event, so hide stands between the calls to make the
// second one a real showing.
void TestEditField::showSignalsEveryTime()
{
    ParameterInt value(&caption, 0, 10, 1);
    PrField field(&value, nullptr, 2);
    QSignalSpy shown(&field, &PrField::signalShow);
    field.show();
    field.hide();
    field.show();
    QCOMPARE(shown.count(), 2);
}

QTEST_MAIN(TestEditField)
#include "tst_editfield.moc"
