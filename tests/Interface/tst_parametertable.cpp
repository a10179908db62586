/*
 * Checks AppModelParameters, the two-column parameter table, together with HTableEditItem, the
 * delegate that opens its editors and runs its action buttons. A test builds parameters on the
 * stack or heap, adds them to a fresh model and compares what data() and flags() answer for a
 * role. The editing tests go on through createEditor(), type or select as a user would, then read
 * the parameter back. Delegate signals and receiver calls may arrive from the event loop, so those
 * tests spin it before counting. The decimal setting is shared by the whole process, so the number
 * tests set it before creating their parameters and editors.
 */
#include "appearancesetup.h"
#include "appicons.h"
#include "appmodelparameters.h"
#include "appstyle.h"
#include "commontexts.h"
#include "hartcommand.h"
#include "hartdevice.h"
#include "htableedititem.h"
#include "htableview.h"
#include "parameters.h"
#include "prfield.h"
#include "settings.h"
#include "valueguard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QtTest>

namespace {
// Stands for a device page or a procedure's companion object.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // Counts calls rather than setting a flag, so a delivery made twice shows up.
    int changes = 0;
    // Keys in order of arrival; comparing the whole list catches a wrong key and a repeated call
    // at once.
    QList<int> keys;
public slots:
    void onChanged() { ++changes; }
    void onActionButtonPressed(int key) { keys.append(key); }
};

// QIcon has no comparison operator, so icons are compared by cache key: copies of one icon share
// it, while icons built separately differ even when they look the same.
qint64 iconKey(const QVariant &value)
{
    return value.value<QIcon>().cacheKey();
}

qint64 iconKey(AppIcons::IconId id)
{
    return AppIcons::instance()->icon(id).cacheKey();
}

// The editor of the first row's value, as the table opens it; line is its text field.
struct CellEditor
{
    // The members below are built first, in their declared order, so the delegate and the parent
    // already exist here. Column 1 is the value column.
    explicit CellEditor(const AppModelParameters &model)
    {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 120, 24);
        editor.reset(delegate.createEditor(&parent, option, model.index(0, 1)));
        // A refused editor leaves line null, so callers verify line before they type into it.
        line = editor ? editor->findChild<QLineEdit *>() : nullptr;
    }

    HTableEditItem delegate;
    QWidget parent;
    // Declared after parent and therefore destroyed before it: the editor takes itself off its
    // parent's child list, and the parent does not delete it a second time.
    std::unique_ptr<QWidget> editor;
    QLineEdit *line = nullptr;
};
} // namespace

class TestParameterTable : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, because they compare icons and colours taken from the
    // application-wide AppIcons and AppStyle.
    void initTestCase() { setupAppearance(); }

    void emptyTable();
    void failedReadKeepsGoodValue();
    void unreadMenuHidesAndLocks();
    void changedValueColours();
    void lampIcons_data();
    void lampIcons();
    void checkStateBySilentRoleAndByUser();
    void droppedRowsReportedInDragOrder();
    void closedGateAnswersNothing();

    void editorOnlyForWritableValues();
    void typedNumberWhateverTheLocale_data();
    void typedNumberWhateverTheLocale();
    void numbersEditAsTyped_data();
    void numbersEditAsTyped();
    void numbersEditAsTypedUnderSystemLocales_data();
    void numbersEditAsTypedUnderSystemLocales();
    void reportedRowDeliversOnceLater();
    void receiverRowCallsReceiverOnly();
    void actionButtonDeliversOnReleaseInside();
    void spannedActionRowIsAButtonBesideItsCheckBox();

private:
    // Handed to the parameters by address, so it is a member that outlives the parameters of each
    // test, not a temporary.
    QString caption = QStringLiteral("Тег");
    // Uses codes 0 and 1 with its own texts, for the lampIcons row where a code of 1 alone must
    // not bring a lamp.
    QList<ListItem> otherList{ListItem(QStringLiteral("нет"), 0), ListItem(QStringLiteral("да"), 1)};
};

void TestParameterTable::emptyTable()
{
    AppModelParameters model;
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Название"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Значение"));
    QVERIFY(!model.data(model.index(0, 0)).isValid());
}

// A failed read must not wipe a value that was good before: the old text stays and the name cell
// carries the error icon with the command's message. The same parameter is then changed in place,
// and the model answers from its current state without being told.
void TestParameterTable::failedReadKeepsGoodValue()
{
    HartDevice device;
    HartCommand *command = device.addReadCommand(13);
    ParameterString tag(&caption, 8, 1);
    tag.setText(QStringLiteral("OLD"));
    tag.commit();
    // Marks the value as having been good once; the second half of the test clears just this flag
    // and the text disappears, though the string itself is still "OLD".
    tag.setInitialized(true);
    tag.readState = HParameter::StateFailed;
    // Ties the row to the command. Together with the device given to the model below, it leads to
    // the message expected as the tooltip.
    tag.commandTag = command->index;
    command->responseCode = 7;
    command->message = QStringLiteral("Команда 13 - ошибка 7 «В режиме защиты от записи»!");

    AppModelParameters model;
    model.setDevice(&device);
    model.addParameter(&tag, 0);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("OLD"));
    QCOMPARE(iconKey(model.data(model.index(0, 0), Qt::DecorationRole)), iconKey(AppIcons::iconError));
    QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), command->message);

    // A value that was never good shows nothing beside the error.
    tag.setInitialized(false);
    QVERIFY(!model.data(model.index(0, 1)).isValid());

    // A success code leaves no tooltip.
    command->responseCode = 0;
    QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
}

// With the menu unread, a parameter that was never read shows nothing, one with its own StateRead
// still shows its 4, and no row can be edited. Marking the menu read turns the hidden value into
// "0" and unlocks it.
void TestParameterTable::unreadMenuHidesAndLocks()
{
    ParameterInt never(&caption, 0, 10, 1);
    ParameterInt read(&caption, 0, 10, 1);
    read.setValue(4);
    read.readState = HParameter::StateRead;
    AppModelParameters model;
    model.addParameter(&never, 0);
    model.addParameter(&read, 0);
    model.addCaption(QStringLiteral("Группа"));
    model.setReadState(false);

    QVERIFY(!model.data(model.index(0, 1)).isValid());
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("4"));
    // Row 2 is the caption, so the unread background and the lock are checked on it as well as on
    // the two parameters.
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(model.data(model.index(row, 0), Qt::BackgroundRole).value<QColor>(),
                 AppStyle::instance()->color(8));
        QVERIFY(!(model.flags(model.index(row, 1)) & Qt::ItemIsEditable));
    }
    model.setReadState(true);
    QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("0"));
}

// Follows one value through its states: unchanged without a background, edited with colours 4 and
// 2, then committed, after which the text colour is gone. The read-only row has background colour
// 5 from the start.
void TestParameterTable::changedValueColours()
{
    ParameterInt value(&caption, 0, 10, 1);
    ParameterInt fixed(&caption, 0, 10, HParameter::AccessReadOnly);
    AppModelParameters model;
    model.addParameter(&value, 0);
    model.addParameter(&fixed, 0);
    QVERIFY(!model.data(model.index(0, 1), Qt::BackgroundRole).isValid());
    QCOMPARE(model.data(model.index(1, 1), Qt::BackgroundRole).value<QColor>(),
             AppStyle::instance()->color(5));

    value.setValue(3);
    value.markEdited(); // as the editor does
    QCOMPARE(model.data(model.index(0, 1), Qt::BackgroundRole).value<QColor>(),
             AppStyle::instance()->color(4));
    QCOMPARE(model.data(model.index(0, 1), Qt::ForegroundRole).value<QColor>(),
             AppStyle::instance()->color(2));
    // Makes the present value 3 the accepted one, so the value is no longer shown as edited.
    value.commit();
    QVERIFY(!model.data(model.index(0, 1), Qt::ForegroundRole).isValid());
}

// The first two columns choose the list and the last names the expected lamp, with -1 for no
// decoration at all. "copy on" has the lamp texts in a list at another address, so the lamp has to
// be recognised by content and not by pointer.
void TestParameterTable::lampIcons_data()
{
    QTest::addColumn<bool>("sharedList");
    QTest::addColumn<bool>("sameTextsList");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("icon");
    QTest::newRow("shared on") << true << false << 1 << int(AppIcons::iconLampOn);
    QTest::newRow("shared off") << true << false << 0 << int(AppIcons::iconLampOff);
    QTest::newRow("copy on") << false << true << 1 << int(AppIcons::iconLampOn);
    QTest::newRow("other list") << false << false << 1 << -1;
}

void TestParameterTable::lampIcons()
{
    QFETCH(bool, sharedList);
    QFETCH(bool, sameTextsList);
    QFETCH(int, code);
    QFETCH(int, icon);
    QList<ListItem> copy = *CommonTexts::instance()->list(4);
    // sharedList is looked at first; with both flags false the choice falls to otherList. The copy
    // is local and declared before the parameter that points to it, so it outlives that parameter.
    QList<ListItem> *list = sharedList      ? CommonTexts::instance()->list(4)
                            : sameTextsList ? &copy
                                            : &otherList;
    ParameterEnum value(&caption, list, HParameter::AccessReadOnly);
    value.setValue(qint16(code));
    value.readState = HParameter::StateRead;
    AppModelParameters model;
    model.addParameter(&value, 0);
    const QVariant decoration = model.data(model.index(0, 1), Qt::DecorationRole);
    if (icon < 0)
        QVERIFY(!decoration.isValid());
    else
        QCOMPARE(iconKey(decoration), iconKey(AppIcons::IconId(icon)));
}

// A tick can be set in two ways: SilentCheckRole stores it without a signal, as code restoring a
// state needs, while Qt::CheckStateRole stores it and reports it.
void TestParameterTable::checkStateBySilentRoleAndByUser()
{
    ParameterInt value(&caption, 0, 10, 1);
    AppModelParameters model;
    model.setCheckable(true);
    model.addParameter(&value, 0);
    // Row 0 gets position 5 so that the two numbers differ; with equal ones the signal could carry
    // the row and still pass.
    model.setData(model.index(0, 0), 5, AppModelParameters::MenuPositionRole);
    // Created after the setup calls, so it counts just the two changes of check state below.
    QSignalSpy spy(&model, &AppModelParameters::signalCheckStateChanged);

    QVERIFY(model.setData(model.index(0, 0), int(Qt::Checked), AppModelParameters::SilentCheckRole));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));

    QVERIFY(model.setData(model.index(0, 0), int(Qt::Unchecked), Qt::CheckStateRole));
    QCOMPARE(spy.count(), 1);
    // The menu position, not the row.
    QCOMPARE(spy.at(0).at(0).toInt(), 5);
    QCOMPARE(spy.at(0).at(1).toBool(), false);
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
}

// Drags rows 4 and 1 and drops them in two ways. The model reports one signal for each dragged
// row, with the source first and the target second, in the order in which the rows were given and
// not sorted.
void TestParameterTable::droppedRowsReportedInDragOrder()
{
    QList<ParameterInt *> values;
    AppModelParameters model;
    for (int i = 0; i < 5; ++i) {
        values.append(new ParameterInt(&caption, 0, 10, 1));
        model.addParameter(values.last(), 0);
    }
    model.setReorderable(true);
    QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsDragEnabled);
    // Row 1 comes in twice, once for each column, as a row selection gives it. It must be packed
    // once: three indexes make two rows, 16 bytes in all. mimeData() passes ownership to the
    // caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(
        model.mimeData({model.index(4, 0), model.index(1, 0), model.index(1, 1)}));
    QCOMPARE(data->data(model.mimeTypes().first()).size(), 16);
    QSignalSpy spy(&model, &AppModelParameters::signalMoveItems);
    // Row and column -1 with a valid parent is Qt's way to say that the drop landed on an item,
    // here row 3. The expected pairs are therefore 4 to 3 and 1 to 3.
    QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.index(3, 0)));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0), (QList<QVariant>{4, 3}));
    QCOMPARE(spy.at(1), (QList<QVariant>{1, 3}));

    // Between rows there is no target row.
    spy.clear();
    QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, 2, 0, QModelIndex()));
    QCOMPARE(spy.at(0), (QList<QVariant>{4, -1}));
    // A drop between rows is taken in column 0 and refused in column 1.
    QVERIFY(!model.dropMimeData(data.get(), Qt::MoveAction, 2, 1, QModelIndex()));
    // The parameters were allocated by the test, which frees them itself.
    qDeleteAll(values);
}

// Once the guard is closed, the model must not answer from the parameters and the delegate must
// not open an editor on them. The "0" read before close() shows that the empty answers come from
// the guard and not from an unread value.
void TestParameterTable::closedGateAnswersNothing()
{
    // The guard gets a pointer to this mutex, so the mutex is declared first and is destroyed
    // after the guard and the model that shares it.
    std::mutex values;
    auto guard = std::make_shared<ValueGuard>(&values);
    ParameterInt value(&caption, 0, 10, 1);
    AppModelParameters model;
    model.setValueGuard(guard);
    model.addParameter(&value, 0);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("0"));
    guard->close();
    for (int role :
         {Qt::DisplayRole, Qt::DecorationRole, Qt::ToolTipRole, Qt::BackgroundRole, Qt::ForegroundRole})
        QVERIFY(!model.data(model.index(0, 1), role).isValid());
    HTableEditItem delegate;
    QWidget parent;
    QVERIFY(!delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 1)));
}

// Four kinds of row, of which only the writable parameter gets an editor: row 1 is read-only, row
// 2 a caption and row 3 an action.
void TestParameterTable::editorOnlyForWritableValues()
{
    ParameterInt writable(&caption, 0, 10, 1);
    ParameterInt fixed(&caption, 0, 10, HParameter::AccessReadOnly);
    AppModelParameters model;
    model.addParameter(&writable, 0);
    model.addParameter(&fixed, 0);
    model.addCaption(QStringLiteral("Группа"));
    Receiver receiver;
    // The slot is given as text in the form the SLOT() macro produces: a leading "1" and then the
    // signature. Without that digit Qt does not take the string for a slot. The last argument is
    // the key the slot receives.
    model.addAction(QStringLiteral("Установка нуля"), &receiver,
                    QStringLiteral("1onActionButtonPressed(int)"), 3);
    HTableEditItem delegate;
    QWidget parent;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 24);
    for (int row = 1; row < 4; ++row)
        QVERIFY(!delegate.createEditor(&parent, option, model.index(row, 1)));
    // The cast checks the editor's class as well as its presence; size and parameter then show
    // that it fills the cell and is bound to row 0.
    auto *editor = qobject_cast<PrField *>(delegate.createEditor(&parent, option, model.index(0, 1)));
    QVERIFY(editor);
    QCOMPARE(editor->size(), QSize(120, 24));
    QCOMPARE(editor->parameter(), &writable);
}

void TestParameterTable::typedNumberWhateverTheLocale_data()
{
    // idFloatDec: 0 the system's locale (C in the tests: a comma groups digits, as in English),
    // 1 decimal point, 2 decimal comma.
    QTest::addColumn<unsigned>("decimal");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    // NaN: the value stays as it was and does not count as changed.
    QTest::addColumn<double>("expected");
    // The type travels through an int column, and the test uses it to choose which of its two
    // parameters goes into the table.
    const int real = HParameter::TypeFloat, whole = HParameter::TypeInt;
    QTest::newRow("system, comma") << 0u << real << "2,5" << 2.5;
    QTest::newRow("system, point") << 0u << real << "-12.75" << -12.75;
    QTest::newRow("point setting, comma") << 1u << real << "2,5" << 2.5;
    QTest::newRow("comma setting, point") << 2u << real << "0.125" << 0.125;
    QTest::newRow("comma setting, comma") << 2u << real << "2,5" << 2.5;
    QTest::newRow("only a sign") << 0u << real << "-" << qQNaN();
    QTest::newRow("whole number") << 0u << whole << "42" << 42.0;
    QTest::newRow("whole number, only a sign") << 0u << whole << "-" << qQNaN();
}

// A number typed into a table cell and confirmed with Enter, as a user does it.
void TestParameterTable::typedNumberWhateverTheLocale()
{
    QFETCH(unsigned, decimal);
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(double, expected);
    // The setting alone is not enough: updateLocale() follows it, and both come before the
    // parameter's text is taken and the editor is created.
    Settings::instance()->setValue(idFloatDec, decimal);
    CommonTexts::instance()->updateLocale();
    ParameterFloat real(&caption, -100, 100, 1);
    ParameterInt whole(&caption, -100, 100, 1);
    // Both start from a committed 1, a value no row expects, so isChanged() afterwards can only
    // come from the typing.
    real.setValue(1);
    real.commit();
    whole.setValue(1);
    whole.commit();
    // The cast gives both branches a common pointer type, which the conditional operator needs for
    // two different classes.
    HParameter *value = type == HParameter::TypeFloat ? static_cast<HParameter *>(&real) : &whole;
    const QString shown = value->toString();

    AppModelParameters model;
    model.addParameter(value, 0);
    CellEditor cell(model);
    QLineEdit *line = cell.line;
    QVERIFY(line);
    // Typing replaces the selected text; without the selection "42" would be added to the "1"
    // already there.
    line->selectAll();
    QTest::keyClicks(line, typed);
    QTest::keyClick(line, Qt::Key_Return);
    // Put back before the value checks, because a failing QCOMPARE or QVERIFY leaves the function
    // at once and would pass the row's setting on to later tests.
    Settings::instance()->setValue(idFloatDec, 0);
    CommonTexts::instance()->updateLocale();

    const double got = type == HParameter::TypeFloat ? double(real.value) : double(whole.value());
    // NaN equals nothing, itself included, so it can serve as a marker but has to be found with
    // qIsNaN(). The rows that use it have setting 0, so the text is formatted under the same
    // setting before and after.
    if (qIsNaN(expected)) {
        QCOMPARE(value->toString(), shown);
        QVERIFY(!value->isChanged());
    } else {
        QCOMPARE(got, expected);
        QVERIFY(value->isChanged());
    }
}

// Positions count from 0 in "2500": replacing position 3 with 1 gives 2501, and replacing position
// 0 with 3 gives 3500. The first digit matters because a group separator would stand right behind
// it.
void TestParameterTable::numbersEditAsTyped_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("position"); // of the digit changed, in the editor's text
    QTest::addColumn<QString>("digit");
    QTest::addColumn<double>("expected");
    const int real = HParameter::TypeFloat, whole = HParameter::TypeInt;
    QTest::newRow("real, last digit") << real << 3 << "1" << 2501.0;
    QTest::newRow("real, first digit") << real << 0 << "3" << 3500.0;
    QTest::newRow("whole, last digit") << whole << 3 << "1" << 2501.0;
    QTest::newRow("whole, first digit") << whole << 0 << "3" << 3500.0;
}

// 2500 in a table cell, one digit of it changed in the editor as a user does it: whatever the
// system locale, the number shows without a group separator and reads as it was typed.
void TestParameterTable::numbersEditAsTyped()
{
    QFETCH(int, type);
    QFETCH(int, position);
    QFETCH(QString, digit);
    QFETCH(double, expected);
    Settings::instance()->setValue(idFloatDec, 0);
    CommonTexts::instance()->updateLocale();
    // A local name is enough here, since it is declared before the parameters that take its
    // address. Their ranges reach well beyond 3500, so no limit touches the result.
    const QString name = QStringLiteral("Максимум преобразования PV");
    ParameterFloat real(&name, -1e6f, 1e6f, 1);
    ParameterInt whole(&name, 0, 100000, 1);
    real.setValue(2500);
    real.commit();
    whole.setValue(2500);
    whole.commit();
    HParameter *value = type == HParameter::TypeFloat ? static_cast<HParameter *>(&real) : &whole;

    AppModelParameters model;
    model.addParameter(value, 0);
    model.setReadState(true);
    QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("2500"));
    CellEditor cell(model);
    QLineEdit *line = cell.line;
    QVERIFY(line);
    // Only the beginning is compared, so text after the digits is allowed, while a separator as in
    // "2,500" fails.
    QVERIFY2(line->text().startsWith(QLatin1String("2500")), qPrintable(line->text()));

    // With a selection Backspace would delete the selected text instead of one digit.
    line->deselect();
    // Backspace removes the character before the cursor, so the cursor goes one past the digit.
    // For position 3 it stands at 4, the last 0 goes and the typed 1 makes 2501.
    line->setCursorPosition(position + 1);
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, digit);
    QTest::keyClick(line, Qt::Key_Return);
    const double got = type == HParameter::TypeFloat ? double(real.value) : double(whole.value());
    QCOMPARE(got, expected);
    QVERIFY(value->isChanged());
    // QString::number() ignores the locale and writes 2501.0 as "2501", so the table must again
    // show no separator and no decimals.
    QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QString::number(expected));
}

void TestParameterTable::numbersEditAsTypedUnderSystemLocales_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << QStringLiteral("C.UTF-8");
    QTest::newRow("English") << QStringLiteral("en_US.UTF-8");
    QTest::newRow("Russian") << QStringLiteral("ru_RU.UTF-8");
}

// The system locale is read once per process: the editing runs again in a program started under it.
void TestParameterTable::numbersEditAsTypedUnderSystemLocales()
{
    QFETCH(QString, locale);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides LC_NUMERIC, which overrides LANG. Setting all three keeps a value inherited
    // from the surrounding environment from winning.
    for (const char *name : {"LC_ALL", "LC_NUMERIC", "LANG"})
        env.insert(QString::fromLatin1(name), locale);
    // The child needs no display of its own with this platform plugin.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Naming the function makes Qt Test run it alone, with all its data rows. The child therefore
    // does not reach this function and start further processes.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("numbersEditAsTyped")});
    QVERIFY(child.waitForFinished(30000));
    const QString output = QString::fromUtf8(child.readAll());
    // A Qt Test program returns 0 only when nothing failed. A crash is told apart by the exit
    // status, and the child's merged output becomes the failure message.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
}

// Each selection in a reported row is signalled twice: signalChangePrDirect during the call, and
// signalChangePr later from the event loop. signalChange stays silent for such a row.
void TestParameterTable::reportedRowDeliversOnceLater()
{
    QList<ListItem> list{ListItem(QStringLiteral("a"), 0), ListItem(QStringLiteral("b"), 1)};
    ParameterEnum value(&caption, &list, 1);
    AppModelParameters model;
    model.addParameter(&value, ParameterRow::KindReported);
    HTableEditItem delegate;
    QSignalSpy direct(&delegate, &HTableEditItem::signalChangePrDirect);
    QSignalSpy later(&delegate, &HTableEditItem::signalChangePr);
    QSignalSpy plain(&delegate, &HTableEditItem::signalChange);
    QWidget parent;
    std::unique_ptr<QWidget> editor(
        delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 1)));
    auto *box = editor->findChild<QComboBox *>();
    // The box starts at index 0, the value's code, so going to 1 and back to 0 makes two real
    // changes; selecting the current index again would emit nothing.
    box->setCurrentIndex(1);
    QCOMPARE(direct.count(), 1);
    QCOMPARE(later.count(), 0);
    box->setCurrentIndex(0);
    QCOMPARE(direct.count(), 2);
    QTRY_COMPARE(later.count(), 2);
    // Gives a surplus delivery the chance to arrive before the count is taken again.
    QCoreApplication::processEvents();
    QCOMPARE(later.count(), 2);
    QCOMPARE(later.at(0).at(0).value<HParameter *>(), static_cast<HParameter *>(&value));
    QCOMPARE(plain.count(), 0);
}

// The row is of the reported kind too, but it has a receiver: the receiver's slot is called and
// the delegate's own signals are not emitted.
void TestParameterTable::receiverRowCallsReceiverOnly()
{
    QList<ListItem> list{ListItem(QStringLiteral("a"), 0), ListItem(QStringLiteral("b"), 1)};
    ParameterEnum value(&caption, &list, 1);
    Receiver receiver;
    AppModelParameters model;
    model.addRow(&value, ParameterRow::KindReported, &receiver, QStringLiteral("1onChanged()"));
    HTableEditItem delegate;
    QSignalSpy direct(&delegate, &HTableEditItem::signalChangePrDirect);
    QSignalSpy plain(&delegate, &HTableEditItem::signalChange);
    QWidget parent;
    std::unique_ptr<QWidget> editor(
        delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 1)));
    editor->findChild<QComboBox *>()->setCurrentIndex(1);
    // Waits in the event loop until the call has arrived; the signal counts are checked after
    // that, when a wrong emission would have shown.
    QTRY_COMPARE(receiver.changes, 1);
    QCOMPARE(direct.count(), 0);
    QCOMPARE(plain.count(), 0);
}

// Works like an ordinary button: a press arms the row, and only a release inside the cell delivers
// the key. Leaving the cell before the release cancels it and resets pressedRow() to -1.
void TestParameterTable::actionButtonDeliversOnReleaseInside()
{
    Receiver receiver;
    AppModelParameters model;
    model.addAction(QStringLiteral("Установка нуля"), &receiver,
                    QStringLiteral("1onActionButtonPressed(int)"), 3);
    HTableEditItem delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(100, 0, 100, 24);
    const QModelIndex cell = model.index(0, 1);
    // Hands the event straight to the delegate, with no view between. The cell covers x from 100
    // to 199, so 150 is inside and 400 outside.
    auto mouse = [&](QEvent::Type type, QPoint pos) {
        QMouseEvent event(type, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        delegate.editorEvent(&event, &model, option, cell);
    };

    mouse(QEvent::MouseButtonPress, QPoint(150, 10));
    QCOMPARE(delegate.pressedRow(), 0);
    mouse(QEvent::MouseMove, QPoint(400, 10));
    mouse(QEvent::MouseButtonRelease, QPoint(400, 10));
    QCoreApplication::processEvents();
    QVERIFY(receiver.keys.isEmpty());
    QCOMPARE(delegate.pressedRow(), -1);

    mouse(QEvent::MouseButtonPress, QPoint(150, 10));
    mouse(QEvent::MouseButtonRelease, QPoint(150, 10));
    // Still empty right after the release: the slot is called from the event loop and not inside
    // editorEvent().
    QVERIFY(receiver.keys.isEmpty());
    QTRY_COMPARE(receiver.keys, QList<int>{3});
    QCoreApplication::processEvents();
    QCOMPARE(receiver.keys, QList<int>{3});
}

// The device page spans a procedure's row over both columns: the button takes the row beside the
// check box of the user menu; a click on the button runs the procedure, one on the box ticks it.
void TestParameterTable::spannedActionRowIsAButtonBesideItsCheckBox()
{
    Receiver receiver;
    AppModelParameters model;
    model.setCheckable(true);
    model.setReadState(true);
    model.addAction(QStringLiteral("Задать полярность датчика дифференциального давления"), &receiver,
                    QStringLiteral("1onActionButtonPressed(int)"), 7);
    HTableView view;
    view.setupDefault();
    view.setModel(&model);
    // A view does not own the delegates set on it, so the model is made the parent. It is declared
    // before the view and thus outlives it.
    auto *delegate = new HTableEditItem(&model);
    view.setItemDelegateForColumn(0, delegate);
    view.setItemDelegateForColumn(1, delegate);
    view.setSpan(0, 0, 1, 2);
    view.resize(600, 200);
    view.show();
    // Clicks and the geometry read below need a view that is laid out and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy ticked(&model, &AppModelParameters::signalCheckStateChanged);

    const QRect row = view.visualRect(model.index(0, 0));
    // Confirms that the span took effect: the rectangle of column 0 covers the viewport's width,
    // give or take 2 pixels.
    QVERIFY(row.width() >= view.viewport()->width() - 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTRY_COMPARE(receiver.keys, QList<int>{7});

    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = row;
    // The style reserves room for a check box only when this feature is set; without it there
    // would be no rectangle to click.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    QTRY_COMPARE(ticked.count(), 1);
    QCoreApplication::processEvents();
    // Still a single 7 from the first click, so ticking the box did not run the action too.
    QCOMPARE(receiver.keys, QList<int>{7});
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT classes are declared in this source file.
QTEST_MAIN(TestParameterTable)
#include "tst_parametertable.moc"
