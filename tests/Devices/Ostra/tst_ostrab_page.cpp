// The whole program, offscreen, with a КВЕНТ-К on a simulated line: its device page shows the
// transmitter's six menus, reads them, and shows the values the transmitter holds.
#include "appmodelparameters.h"
#include "mainwindow.h"
#include "modelmenu.h"
#include "modelports.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include "devicepagesteps.h"
#include "hartsimulator.h"
#include "simmodels.h"
#include "simostrab.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace DevicePageSteps;

class TestOstraBPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();

private:
    QTemporaryDir m_documents;
    std::unique_ptr<HartSimulator> m_simulator;
    QPointer<MainWindow> m_window;
};

void TestOstraBPage::initTestCase()
{
    QVERIFY(m_documents.isValid());
    m_simulator = std::make_unique<HartSimulator>();
    QVERIFY(m_simulator->isOpen());
    SimulatedDevice transmitter = SimModels::make(SimOstraB::deviceTypeK, 0, 0x000321);
    m_simulator->addDevice(transmitter);
    m_window = startProgram(m_documents.path(), m_simulator->portName());
    QCOMPARE(SystemHandler::instance()->modelPorts->switchedOnCount(), 1);
}

void TestOstraBPage::cleanupTestCase()
{
    delete m_window;
    m_simulator.reset();
}

void TestOstraBPage::menusOfTheDevicePage()
{
    QPointer<TabDevice> page = searchAndOpenFirst(m_window);
    QVERIFY(page);

    QStringList topLevel;
    ModelMenu *menus = page->menuModel();
    for (int row = 0; row < menus->rowCount(); ++row)
        topLevel << menus->index(row, 0).data().toString();
    for (const QString &name :
         {"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Пиковые значения", "Переменные"})
        QVERIFY2(topLevel.contains(name), qPrintable(topLevel.join(", ")));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("КВЕНТ-К"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип")), QStringLiteral("Проценты от диапзона"));

    QVERIFY(openMenu(page, QStringLiteral("Токовый выход")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Смещение тока")), QStringLiteral("0.25"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Высокий уровень сигнала ошибки")),
             QStringLiteral("22.5 мА"));

    QVERIFY(openMenu(page, QStringLiteral("Пиковые значения")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("P абсолютный максимум")),
             QStringLiteral("120 кПа"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Т сенсора абсолютный минимум")),
             QStringLiteral("-20 °C"));
}

QTEST_MAIN(TestOstraBPage)
#include "tst_ostrab_page.moc"
