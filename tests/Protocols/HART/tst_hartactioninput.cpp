/*
 * Tests the shared record through which a procedure asks the user for a decision. The procedure
 * fills the record with buttons and parameters and waits in exec(), which announces it through a
 * signal of the handler. The window answers from another thread by writing the atomic fields of
 * the record, with the flag last. exec() then returns true for an answer to act on, and false for
 * a cancel, an interrupt or a null handler. The record is reference counted, so it stays valid for
 * whichever side lets go of it last.
 */
#include "hartactioninput.h"
#include "harthandler.h"

#include "parameterint.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Plays the action input window: answers the open request from its own thread, as the GUI
// thread does, with what the test asks for.
class FakeWindow
{
public:
    using Answer = std::function<void(HartActionInput &)>;

    FakeWindow(HartHandler &handler, Answer answer) : m_answer(std::move(answer))
    {
        // The direct connection runs the lambda in the emitting thread, so opens and record are
        // set by the time the emit returns. The lambda holds a pointer to this object, so the
        // handler must not emit the signal after the window is destroyed.
        QObject::connect(
            &handler, &HartHandler::signalOpenActionMenu, &handler,
            [this](HartActionInputPtr input) {
                ++opens;
                record = input;
                // Assigning to a std::thread that is still joinable ends the program, so an
                // earlier answer is joined first.
                if (m_thread.joinable())
                    m_thread.join();
                // The pointer is captured by value and keeps the record alive until the answer has
                // run.
                m_thread = std::thread([this, input] { m_answer(*input); });
            },
            Qt::DirectConnection);
    }
    // Answers refer to locals of the test by reference. Joining here ends them before those locals
    // go, provided the window is declared after them.
    ~FakeWindow()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    int opens = 0;
    // Kept for a test that answers from outside the window's own thread.
    HartActionInputPtr record;

private:
    Answer m_answer;
    std::thread m_thread;
};

} // namespace

class TestHartActionInput : public QObject
{
    Q_OBJECT

private slots:
    void buttonSets_data();
    void buttonSets();
    void buttonTexts();
    void continueButtons();
    void parametersAndGroups();
    void closedByFrameCancels();
    void closingButtonFinishes();
    void continueKeepsWindowOpen();
    void parameterChangeReturns();
    void interruptClosesWindow();
    void withoutHandlerNothingWaits();
    void unattendedIsPerThread();
    void recordOutlivesProcedure();
    void eventLoopIsServed();
};

void TestHartActionInput::buttonSets_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<QList<int>>("keys");
    // Keys are listed in button order and index the captions checked in buttonTexts(), so set 3
    // with keys 0 and 3 shows "Записать" and "Отмена". Set 0 is the one without a cancel button.
    QTest::newRow("0") << 0 << QList<int>{};
    QTest::newRow("1") << 1 << QList<int>{3};
    QTest::newRow("2") << 2 << QList<int>{1, 3};
    QTest::newRow("3") << 3 << QList<int>{0, 3};
    QTest::newRow("4") << 4 << QList<int>{2, 3};
    QTest::newRow("5") << 5 << QList<int>{4, 3};
    QTest::newRow("6") << 6 << QList<int>{5, 3};
    QTest::newRow("7") << 7 << QList<int>{6, 3};
    // Set and key numbers part ways here: set 7 adds key 6 and set 8 adds key 8. Key 7 appears in
    // no set and has to be added by hand.
    QTest::newRow("8") << 8 << QList<int>{8, 3};
    QTest::newRow("9") << 9 << QList<int>{9, 3};
    // Numbers above the last set fall back to the cancel button alone, so the user can still leave
    // the window.
    QTest::newRow("10") << 10 << QList<int>{3};
    QTest::newRow("255") << 255 << QList<int>{3};
}

void TestHartActionInput::buttonSets()
{
    QFETCH(int, set);
    QFETCH(QList<int>, keys);
    HartActionInputPtr input = HartActionInput::create(quint8(set));
    QList<int> actual;
    for (const HartActionButton &button : input->buttons) {
        actual << button.key;
        QCOMPARE(button.text, HartActionInput::buttonText(button.key));
        QVERIFY(!button.continues);
    }
    QCOMPARE(actual, keys);
    // The result starts as key 3, cancel, even for a set without buttons. A window closed without
    // a button press therefore counts as a cancel.
    QCOMPARE(input->resultKey.load(), quint8(3));
    QVERIFY(!input->finished && !input->continueRequested && !input->parameterChanged && !input->menuOpen);
}

void TestHartActionInput::buttonTexts()
{
    // The position in the list is the key, so the order of the captions must not change.
    const QStringList captions{"Записать",  "Применить",    "Подстроить", "Отмена",        "Сброс",
                               "Сохранить", "Восстановить", "Закрыть",    "Перезагрузить", "Установить"};
    for (int key = 0; key < captions.size(); ++key)
        QCOMPARE(HartActionInput::buttonText(quint8(key)), captions[key]);
    // 10 is the first key past the list and 99 one far beyond it. Both give an empty text.
    QVERIFY(HartActionInput::buttonText(10).isEmpty());
    QVERIFY(HartActionInput::buttonText(99).isEmpty());
}

void TestHartActionInput::continueButtons()
{
    // Set 0 has no buttons, so the two added below get the indexes 0 and 1.
    HartActionInputPtr input = HartActionInput::create(0);
    input->addContinueButton(2);
    input->addButton(7);
    QCOMPARE(input->buttons.size(), 2);
    QVERIFY(input->buttons[0].continues);
    QCOMPARE(input->buttons[0].text, QStringLiteral("Подстроить"));
    QVERIFY(!input->buttons[1].continues);
    QCOMPARE(input->buttons[1].key, quint8(7));
}

void TestHartActionInput::parametersAndGroups()
{
    const QString caption = QStringLiteral("p");
    ParameterInt failed(&caption, 0, 10, 1);
    failed.readState = HParameter::StateFailed;
    ParameterInt read(&caption, 0, 10, 1);
    read.readState = HParameter::StateRead;
    ParameterInt third(&caption, 0, 10, 1);

    HartActionInputPtr input = HartActionInput::create(3);
    input->addGroup(QStringLiteral("first"));
    input->addParameter(&failed);
    input->addParameter(&read);
    input->addParameter(&third);
    input->addGroup(QStringLiteral("second"));
    // Adding a parameter clears an earlier failure, while a value already read keeps its state.
    QCOMPARE(failed.readState, quint8(HParameter::StateNotRead));
    QCOMPARE(read.readState, quint8(HParameter::StateRead));
    QCOMPARE(input->parameters, (QList<HParameter *>{&failed, &read, &third}));
    QCOMPARE(input->groups.size(), 2);
    // A group's position is the number of parameters added before it: 0 for the first group and 3
    // for the second. Groups must therefore be added in turn with their parameters.
    QCOMPARE(input->groups[0].position, 0);
    QCOMPARE(input->groups[1].position, 3);
    QCOMPARE(input->groups[1].text, QStringLiteral("second"));
}

void TestHartActionInput::closedByFrameCancels()
{
    HartHandler handler;
    QSignalSpy interrupts(&handler, &HartHandler::signalInterruptActionMenu);
    QSignalSpy closes(&handler, &HartHandler::signalCloseActionMenu);
    // Sets finished but leaves the key alone, as closing the window by its frame does. The key is
    // still 3, so exec() reports a cancel.
    FakeWindow window(handler, [](HartActionInput &input) { input.finished = true; });
    HartActionInputPtr input = HartActionInput::create(3);
    QVERIFY(!input->exec(&handler));
    QCOMPARE(window.opens, 1);
    QCOMPARE(interrupts.count(), 1);
    QCOMPARE(closes.count(), 1);
    QVERIFY(!input->menuOpen);
}

void TestHartActionInput::closingButtonFinishes()
{
    HartHandler handler;
    QSignalSpy closes(&handler, &HartHandler::signalCloseActionMenu);
    QSignalSpy interrupts(&handler, &HartHandler::signalInterruptActionMenu);
    FakeWindow window(handler, [](HartActionInput &input) {
        // The key is written before the flag, because the procedure may go on and read the key as
        // soon as it sees finished.
        input.resultKey = HartActionInput::KeyWrite;
        input.finished = true;
    });
    HartActionInputPtr input = HartActionInput::create(3);
    QVERIFY(input->exec(&handler));
    QVERIFY(input->finished);
    QCOMPARE(input->resultKey.load(), quint8(0));
    // After an accepted answer exec() sends neither signal, unlike the cancel above, which sends
    // both.
    QCOMPARE(closes.count(), 0);
    QCOMPARE(interrupts.count(), 0);
}

void TestHartActionInput::continueKeepsWindowOpen()
{
    HartHandler handler;
    std::atomic<int> step{0};
    FakeWindow window(handler, [&](HartActionInput &input) {
        // The same order as for a closing button: first the key, then the flag that wakes the
        // procedure.
        input.continueKey = 2;
        input.continueRequested = true;
        // The second answer comes once the procedure has handled the first.
        while (input.continueRequested)
            std::this_thread::yield();
        // Set before finished, so the procedure is sure to see 1 once its second exec() has
        // returned.
        step = 1;
        input.resultKey = HartActionInput::KeyClose;
        input.finished = true;
    });
    HartActionInputPtr input = HartActionInput::create(0);
    input->addContinueButton(2);
    input->addButton(7);
    QVERIFY(input->exec(&handler));
    QVERIFY(!input->finished);
    QCOMPARE(input->continueKey.load(), quint8(2));
    // Clearing the flag releases the window thread, which spins on it. Without this line the
    // second answer would not come.
    input->continueRequested = false;
    QVERIFY(input->exec(&handler));
    QCOMPARE(step.load(), 1);
    QVERIFY(input->finished);
    QCOMPARE(input->resultKey.load(), quint8(7));
    // The second exec() goes on with the window that is already open and does not ask for a new
    // one.
    QCOMPARE(window.opens, 1);
}

void TestHartActionInput::parameterChangeReturns()
{
    HartHandler handler;
    const QString caption = QStringLiteral("p");
    ParameterInt mode(&caption, 0, 10, 1);
    FakeWindow window(handler, [&](HartActionInput &input) {
        // The pointer goes in before the flag, so the procedure finds the changed parameter when
        // it wakes.
        input.changedParameter = &mode;
        input.parameterChanged = true;
    });
    HartActionInputPtr input = HartActionInput::create(3);
    input->addParameter(&mode);
    QVERIFY(input->exec(&handler));
    QVERIFY(input->parameterChanged);
    QCOMPARE(input->changedParameter.load(), &mode);
    // A changed value is no closing answer. exec() returns so that the procedure can react, and
    // the window stays open for the next call.
    QVERIFY(input->menuOpen);
}

void TestHartActionInput::interruptClosesWindow()
{
    HartHandler handler;
    QSignalSpy closes(&handler, &HartHandler::signalCloseActionMenu);
    QSignalSpy interrupts(&handler, &HartHandler::signalInterruptActionMenu);
    // The stop button, pressed while the window is open.
    FakeWindow window(handler, [&](HartActionInput &) { handler.onInterrupt(); });
    HartActionInputPtr input = HartActionInput::create(3);
    QVERIFY(!input->exec(&handler));
    QCOMPARE(closes.count(), 1);
    // An interrupt closes the window but does not raise the interrupt signal again; a cancel by
    // the user does raise it.
    QCOMPARE(interrupts.count(), 0);
    QVERIFY(!input->menuOpen);
}

void TestHartActionInput::withoutHandlerNothingWaits()
{
    HartActionInputPtr input = HartActionInput::create(3);
    // There is no one to answer here, so exec() has to return false at once or the test would
    // hang.
    QVERIFY(!input->exec(nullptr));
}

void TestHartActionInput::unattendedIsPerThread()
{
    HartHandler handler;
    QSignalSpy opens(&handler, &HartHandler::signalOpenActionMenu);
    HartActionInput::setUnattended(true);
    // Starts as true, so the check below passes if the other thread really wrote false.
    bool otherThreadUnattended = true;
    // Joined in the same statement, which makes the plain bool readable afterwards.
    std::thread([&] { otherThreadUnattended = HartActionInput::isUnattended(); }).join();
    HartActionInputPtr input = HartActionInput::create(3);
    const bool result = input->exec(&handler);
    // Reset before the checks: a failing QVERIFY leaves the function, and the flag would stay set
    // for the tests that follow in this thread.
    HartActionInput::setUnattended(false);
    QVERIFY(!otherThreadUnattended);
    QVERIFY(result);
    QVERIFY(input->finished);
    // In an unattended thread exec() answers by itself with key 0, the first button of set 3, and
    // does not open a window.
    QCOMPARE(input->resultKey.load(), quint8(0));
    QCOMPARE(opens.count(), 0);
}

void TestHartActionInput::recordOutlivesProcedure()
{
    HartHandler handler;
    HartActionInputPtr held;
    // Slots run in the order they were connected, so this one takes its reference before the
    // second connection below interrupts the procedure.
    QObject::connect(
        &handler, &HartHandler::signalOpenActionMenu, &handler,
        [&](HartActionInputPtr input) { held = input; }, Qt::DirectConnection);
    // A weak pointer shows whether the record is alive without keeping it alive.
    QWeakPointer<HartActionInput> watch;
    {
        // The procedure gives up (the port is interrupted) while the window is still open.
        HartActionInputPtr input = HartActionInput::create(3);
        const QString caption = QStringLiteral("p");
        // The record owns this parameter, so it can still be edited after the procedure has left
        // its scope.
        input->addOwnedParameter(new ParameterInt(&caption, 0, 10, 1));
        watch = input;
        QObject::connect(
            &handler, &HartHandler::signalOpenActionMenu, &handler, [&] { handler.onInterrupt(); },
            Qt::DirectConnection);
        QVERIFY(!input->exec(&handler));
    }
    // The window answers late, into a record that is still alive, and may still edit its values.
    QVERIFY(!watch.isNull());
    held->resultKey = HartActionInput::KeyWrite;
    held->finished = true;
    static_cast<ParameterInt *>(held->parameters.first())->setValue(5);
    // This is the last reference. The record must go with it, which shows that neither exec() nor
    // the handler kept one.
    held.reset();
    QVERIFY(watch.isNull());
}

void TestHartActionInput::eventLoopIsServed()
{
    HartHandler handler;
    QEventLoop loop;
    // A queued call posted to this thread is delivered while the procedure waits.
    bool delivered = false;
    QObject receiver;
    // This answer does nothing, so the queued call below is the one thing that can end the wait.
    FakeWindow window(handler, [&](HartActionInput &) {});
    // Queued before the window opens, but it uses window.record, which the open signal fills in.
    // The signal therefore has to be sent before the loop handles events.
    QMetaObject::invokeMethod(
        &receiver,
        [&] {
            delivered = true;
            window.record->resultKey = HartActionInput::KeyApply;
            window.record->finished = true;
        },
        Qt::QueuedConnection);
    HartActionInputPtr input = HartActionInput::create(2);
    // If the wait blocked this thread without running the loop, the queued call would not be
    // delivered and the test would hang.
    QVERIFY(input->execWithEventLoop(&handler, &loop));
    QVERIFY(delivered);
    QCOMPARE(input->resultKey.load(), quint8(1));
}

QTEST_GUILESS_MAIN(TestHartActionInput)
#include "tst_hartactioninput.moc"
