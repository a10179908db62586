/*
 * Exercises a HartTask record on its own: the name it gives for a kind, its values before it runs,
 * how setResult() weighs success against two sources of interruption, and how notify() reports a
 * state. The data functions feed rows to the test of the same name. The state listener is set
 * through a static call and not on a record, so the test that installs one also takes it away.
 */
#include "harthandler.h"
#include "harttask.h"

#include <QSharedPointer>
#include <QtTest>

class TestHartTask : public QObject
{
    Q_OBJECT

private slots:
    void kindNames_data();
    void kindNames();
    void initialValues();
    void result_data();
    void result();
    void notifyReachesListener();
};

void TestHartTask::kindNames_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << QStringLiteral("Чтение параметов меню");
    QTest::newRow("1") << 1 << QStringLiteral("Чтение параметров устройства");
    QTest::newRow("2") << 2 << QStringLiteral("Чтение параметров устройства для записи");
    QTest::newRow("3") << 3 << QStringLiteral("Запись параметров устройства");
    QTest::newRow("4") << 4 << QStringLiteral("Запись всех параметров устройства");
    QTest::newRow("5") << 5 << QStringLiteral("Выполнение функции устройства");
    // 6 and -1 lie just outside the range 0 to 5 and must give an empty name.
    QTest::newRow("6") << 6 << QString();
    QTest::newRow("-1") << -1 << QString();
}

void TestHartTask::kindNames()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QCOMPARE(HartTask(kind).kindName(), name);
}

void TestHartTask::initialValues()
{
    HartTask task(5);
    QCOMPARE(task.state.load(), int(HartTask::Created));
    // Until a result is set the record reads as interrupted, so a task that was dropped cannot
    // pass for done.
    QCOMPARE(task.result.load(), int(HartTask::Interrupted));
    QCOMPARE(task.actionIndex, -1);
    QVERIFY(!task.interrupted);
    QVERIFY(!task.menu);
    QVERIFY(!task.device);
}

void TestHartTask::result_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("taskInterrupted");
    QTest::addColumn<bool>("portInterrupted");
    QTest::addColumn<int>("expected");
    QTest::newRow("done") << true << false << false << int(HartTask::Done);
    QTest::newRow("failed") << false << false << false << int(HartTask::Failed);
    QTest::newRow("task interrupted wins over success")
        << true << true << false << int(HartTask::Interrupted);
    QTest::newRow("port interrupted wins over success")
        << true << false << true << int(HartTask::Interrupted);
    QTest::newRow("port interrupted wins over failure")
        << false << false << true << int(HartTask::Interrupted);
}

void TestHartTask::result()
{
    QFETCH(bool, ok);
    QFETCH(bool, taskInterrupted);
    QFETCH(bool, portInterrupted);
    QFETCH(int, expected);

    HartHandler handler;
    // The port's interruption is read from the handler passed to setResult(), the task's own from
    // its interrupted flag.
    if (portInterrupted)
        handler.onInterrupt();
    HartTask task(3);
    task.interrupted = taskInterrupted;
    task.setResult(ok, &handler);
    QCOMPARE(task.result.load(), expected);
}

void TestHartTask::notifyReachesListener()
{
    QList<QPair<HartTask *, int>> seen;
    // The state is stored at the time of the call. The same record later moves on to Finished, so
    // the pointer alone would show Finished for both entries.
    HartTask::setStateListener([&seen](HartTask *task) { seen.append({task, task->state.load()}); });
    auto task = QSharedPointer<HartTask>::create(0);
    task->state = HartTask::Running;
    task->notify();
    task->state = HartTask::Finished;
    task->notify();
    // The lambda refers to the local list, so it has to be removed before that list goes out of
    // scope.
    HartTask::setStateListener({});
    task->notify(); // no listener: nothing happens

    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).first, task.data());
    QCOMPARE(seen.at(0).second, int(HartTask::Running));
    QCOMPARE(seen.at(1).second, int(HartTask::Finished));
}

QTEST_GUILESS_MAIN(TestHartTask)
#include "tst_harttask.moc"
