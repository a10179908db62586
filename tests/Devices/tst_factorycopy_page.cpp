// The whole program, offscreen: the factory save and restore of ТРЕЛ А-H and БОЛК-А, started from
// the device page and confirmed in their windows, as a user does. The device takes each up with a
// delayed response; that is no error, so the log window stays closed.
#include "appmodelparameters.h"
#include "hbutton.h"
#include "htableview.h"
#include "mainwindow.h"
#include "menuactioninput.h"
#include "menulog.h"
#include "settings.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "logrecorder.h"
#include "simbolka.h"
#include "simmodels.h"
#include "simtrelax.h"

#include <QAbstractSpinBox>
#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

class TestFactoryCopyPage : public QObject
{
    Q_OBJECT

private slots:
    void saveAndRestoreOpenNoLogWindow_data();
    void saveAndRestoreOpenNoLogWindow();
};

namespace {

// Presses the action's button in the page's table, types the code where the window asks for one
// and presses the window's button; true when the task has ended.
bool runFromPage(MainWindow *window, TabDevice *page, const QString &menu, const QString &action,
                 const QString &button)
{
    if (!openMenu(page, menu))
        return false;
    {
        MenuActionInput *input = startFromPage(window, page, action);
        if (!input)
            return false;
        // The code field: the user opens its editor in the window's table and types the code.
        const AppModelParameters *fields = input->tableModel();
        for (int row = 0; row < fields->rowCount(); ++row) {
            auto *code = static_cast<HParameter *>(
                fields->data(fields->index(row, 0), AppModelParameters::ParameterRole).value<void *>());
            if (!code || !code->isMasked())
                continue;
            input->tableView()->edit(fields->index(row, 1));
            QAbstractSpinBox *box = nullptr;
            if (!QTest::qWaitFor(
                    [&] { return (box = input->tableView()->findChild<QAbstractSpinBox *>()) != nullptr; },
                    timeoutMs))
                return false;
            box->selectAll();
            QTest::keyClicks(box, QStringLiteral("1234"));
            QTest::keyClick(box, Qt::Key_Return);
        }
        HButton *press = nullptr;
        for (HButton *candidate : input->findChildren<HButton *>()) {
            if (candidate->text() == button)
                press = candidate;
        }
        if (!press)
            return false;
        QPointer<MenuActionInput> closing(input);
        QTest::mouseClick(press, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return closing.isNull(); }, timeoutMs))
            return false;
    }
    return waitForTasks();
}

} // namespace

void TestFactoryCopyPage::saveAndRestoreOpenNoLogWindow_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QString>("saveMenu");
    QTest::addColumn<QString>("restoreMenu");
    QTest::newRow("ТРЕЛ А-H") << SimTrelAX::deviceTypeA << "Сервисные функции"
                              << "Конфигурация";
    QTest::newRow("БОЛК-А") << SimBolkA::deviceType << "Сервисные функции"
                            << "Сервисные функции";
}

void TestFactoryCopyPage::saveAndRestoreOpenNoLogWindow()
{
    QFETCH(quint16, type);
    QFETCH(QString, saveMenu);
    QFETCH(QString, restoreMenu);

    DevicePageFixture program;
    QVERIFY(program.start(SimModels::make(type, 0, 0x000518)));
    Settings::instance()->extendedMode = true;
    LogRecorder log;
    QPointer<TabDevice> page = searchAndOpenFirst(program.window());
    QVERIFY(page);

    QVERIFY(runFromPage(program.window(), page, saveMenu, QStringLiteral("Сохранить заводскую конфигурацию"),
                        QStringLiteral("Сохранить")));
    QVERIFY(runFromPage(program.window(), page, restoreMenu,
                        QStringLiteral("Восстановить заводскую конфигурацию"),
                        QStringLiteral("Восстановить")));
    Settings::instance()->extendedMode = false;

    int notices = 0;
    for (const LogRecorder::Entry &entry : log.entries()) {
        QVERIFY2(entry.level != 0, qPrintable(entry.text));
        notices += entry.text.contains(QStringLiteral(" - ошибка 33 «")) ? 1 : 0;
    }
    QCOMPARE(notices, 2);
    QCoreApplication::processEvents();
    QVERIFY(!program.window()->findChild<MenuLog *>());
    program.stop();
}

QTEST_MAIN(TestFactoryCopyPage)
#include "tst_factorycopy_page.moc"
