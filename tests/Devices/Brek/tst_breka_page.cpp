// The whole program, offscreen, with a БРЕК-А on a simulated line: its device page shows the
// transmitter's four menus, reads them, and shows the values the transmitter holds.
#include "appmodelparameters.h"
#include "mainwindow.h"
#include "modelmenu.h"
#include "modelports.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include "devicepagesteps.h"
#include "hartsimulator.h"
#include "simmodels.h"
#include "simbrek.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace DevicePageSteps;

class TestBrekAPage : public QObject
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

void TestBrekAPage::initTestCase()
{
    QVERIFY(m_documents.isValid());
    m_simulator = std::make_unique<HartSimulator>();
    QVERIFY(m_simulator->isOpen());
    SimulatedDevice transmitter = SimModels::make(SimBrek::deviceTypeA, 0, 0x000321);
    m_simulator->addDevice(transmitter);
    m_window = startProgram(m_documents.path(), m_simulator->portName());
    QCOMPARE(SystemHandler::instance()->modelPorts->switchedOnCount(), 1);
}

void TestBrekAPage::cleanupTestCase()
{
    delete m_window;
    m_simulator.reset();
}

void TestBrekAPage::menusOfTheDevicePage()
{
    QPointer<TabDevice> page = searchAndOpenFirst(m_window);
    QVERIFY(page);

    QStringList topLevel;
    ModelMenu *menus = page->menuModel();
    for (int row = 0; row < menus->rowCount(); ++row)
        topLevel << menus->index(row, 0).data().toString();
    QCOMPARE(topLevel, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("БРЕК-А"));

    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип сенсора")), QStringLiteral("Емкостный"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Максимальная температура")), QStringLiteral("125 °C"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Смещение уровня")), QStringLiteral("0 мм"));
    QVERIFY(openMenu(page, QStringLiteral("Токовый выход")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Высокий уровень тока ошибки")), QStringLiteral("22.5 мА"));
}

QTEST_MAIN(TestBrekAPage)
#include "tst_breka_page.moc"
