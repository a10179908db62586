// The whole program, offscreen, with a БРЕК-Б on a simulated line: its device page shows the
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
#include "simbrek.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace DevicePageSteps;

class TestBrekBPage : public QObject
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

void TestBrekBPage::initTestCase()
{
    QVERIFY(m_documents.isValid());
    m_simulator = std::make_unique<HartSimulator>();
    QVERIFY(m_simulator->isOpen());
    SimulatedDevice transmitter = SimModels::make(SimBrek::deviceTypeB, 0, 0x000321);
    m_simulator->addDevice(transmitter);
    m_window = startProgram(m_documents.path(), m_simulator->portName());
    QCOMPARE(SystemHandler::instance()->modelPorts->switchedOnCount(), 1);
}

void TestBrekBPage::cleanupTestCase()
{
    delete m_window;
    m_simulator.reset();
}

void TestBrekBPage::menusOfTheDevicePage()
{
    QPointer<TabDevice> page = searchAndOpenFirst(m_window);
    QVERIFY(page);

    QStringList topLevel;
    ModelMenu *menus = page->menuModel();
    for (int row = 0; row < menus->rowCount(); ++row)
        topLevel << menus->index(row, 0).data().toString();
    QCOMPARE(topLevel, (QStringList{"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Пиковые значения",
                                    "Переменные"}));
    QVERIFY(findMenu(menus, QStringLiteral("Дополнительные")).isValid());

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("БРЕК-Б"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип")), QStringLiteral("Проценты от диапзона"));

    QVERIFY(openMenu(page, QStringLiteral("Пиковые значения")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("P абсолютный максимум")), QStringLiteral("2,450 мм"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Т устройства абсолютный максимум")),
             QStringLiteral("48.5 °C"));
}

QTEST_MAIN(TestBrekBPage)
#include "tst_brekb_page.moc"
