// The whole program, offscreen, with an ОСТРА-А1 on a simulated line: its device page shows the
// transmitter's menus, reads them, and shows the values the transmitter holds.
#include "appmodelparameters.h"
#include "hmessagebox.h"
#include "htableview.h"
#include "hbutton.h"
#include "menuactioninput.h"
#include "settings.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "hartsimulator.h"
#include "simmodels.h"
#include "simostraa1.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

class TestOstraA1Page : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();
    void serviceWindowTakesTheDampingLimits();

private:
    DevicePageFixture m_program;
};

void TestOstraA1Page::initTestCase()
{
    SimulatedDevice transmitter = SimModels::make(SimOstraA1::deviceType, 0, 0x000321);
    transmitter.memory.insert(SimOstraA1::version, QByteArray::fromHex("0275"));
    QVERIFY(m_program.start(transmitter));
    // The service functions are there in the extended mode only.
    Settings::instance()->extendedMode = true;
}

void TestOstraA1Page::cleanupTestCase()
{
    m_program.stop();
}

void TestOstraA1Page::menusOfTheDevicePage()
{
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    for (const QString &name :
         {"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Переменные"})
        QVERIFY2(topLevel.contains(name), qPrintable(topLevel.join(", ")));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Версия ПО")), QStringLiteral("2.117"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("ОСТРА-А1"));

    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Геркон")), QStringLiteral("разблокирован"));
    QVERIFY(valueText(page->tableModel(), QStringLiteral("Единица")).startsWith(QStringLiteral("кПа")));
}

// «Время демпфирования» of the service window writes the transmitter's damping: it takes no sign,
// and 6000 typed there is taken as the damping's upper limit, which the user hears; the transmitter
// gets that, and the page's pending damping edit stays the user's.
void TestOstraA1Page::serviceWindowTakesTheDampingLimits()
{
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);
    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    QVERIFY(editValue(m_program.window(), page, QStringLiteral("Демпфирование"), QStringLiteral("7")));
    QTRY_VERIFY_WITH_TIMEOUT(valueText(page->tableModel(), QStringLiteral("Демпфирование")).startsWith("7"), timeoutMs);

    QVERIFY(openMenu(page, QStringLiteral("Сервисные функции")));
    QPointer<MenuActionInput> window =
        startFromPage(m_program.window(), page, QStringLiteral("Запись сервисных параметров"));
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->record()->waiting, timeoutMs);
    const int row = findRow(window->tableModel(), QStringLiteral("Время демпфирования"));
    QVERIFY(row >= 0);
    QWidget *editor = openEditor(window->tableView(), window->tableModel()->index(row, 1));
    auto *line = editor ? editor->findChild<QLineEdit *>() : nullptr;
    QVERIFY(line);
    // The damping has no sign to take, as on the page.
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("-236"));
    QVERIFY2(!line->text().contains(QLatin1Char('-')), qPrintable(line->text()));
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("6000"));
    QTest::keyClick(line, Qt::Key_Return);
    HMessageBox *notice = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((notice = window->findChild<HMessageBox *>()) != nullptr, timeoutMs);
    QVERIFY2(notice->text().contains(QStringLiteral("вне пределов от 0")), qPrintable(notice->text()));
    notice->close();

    HButton *write = nullptr;
    for (HButton *button : window->findChildren<HButton *>()) {
        if (button->text() == QStringLiteral("Записать"))
            write = button;
    }
    QVERIFY(write);
    QTest::mouseClick(write, Qt::LeftButton);
    QVERIFY(waitForTasks());
    QTRY_VERIFY_WITH_TIMEOUT(!window, timeoutMs);

    const SimulatedDevice transmitter = m_program.simulator()->device(0);
    QCOMPARE(SimOstraA1::blockFloat(transmitter.memory.value(SimOstraA1::par), 41), 5000.0f);
    // The window's value went to the transmitter only: the page's edit is still the user's.
    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    QVERIFY(valueText(page->tableModel(), QStringLiteral("Демпфирование")).startsWith("7"));
}

QTEST_MAIN(TestOstraA1Page)
#include "tst_ostraa1_page.moc"
