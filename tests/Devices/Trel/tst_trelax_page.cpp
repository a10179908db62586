// The whole program, offscreen, with a ТРЕЛ А-H on a simulated line: its device page shows the
// transducer's menus, reads them, and shows the values the transducer holds.
#include "appmodelparameters.h"
#include "mainwindow.h"
#include "modelmenu.h"
#include "modelports.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include "devicepagesteps.h"
#include "hartsimulator.h"
#include "simmodels.h"
#include "simtrelax.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace DevicePageSteps;

class TestTrelAXPage : public QObject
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

void TestTrelAXPage::initTestCase()
{
    QVERIFY(m_documents.isValid());
    m_simulator = std::make_unique<HartSimulator>();
    QVERIFY(m_simulator->isOpen());
    m_simulator->addDevice(SimModels::make(SimTrelAX::deviceTypeA, 0, 0x000321));
    m_window = startProgram(m_documents.path(), m_simulator->portName());
    QCOMPARE(SystemHandler::instance()->modelPorts->switchedOnCount(), 1);
}

void TestTrelAXPage::cleanupTestCase()
{
    delete m_window;
    m_simulator.reset();
}

void TestTrelAXPage::menusOfTheDevicePage()
{
    QPointer<TabDevice> page = searchAndOpenFirst(m_window);
    QVERIFY(page);

    QStringList topLevel;
    ModelMenu *menus = page->menuModel();
    for (int row = 0; row < menus->rowCount(); ++row)
        topLevel << menus->index(row, 0).data().toString();
    QCOMPARE(topLevel, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));

    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип сенсора")), QStringLiteral("ТС Pt100"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Соединение сенсора")), QStringLiteral("3 провода"));
    QVERIFY(valueText(page->tableModel(), QStringLiteral("Сопротивление линии")).endsWith(QStringLiteral(" Ом")));

    QVERIFY(openMenu(page, QStringLiteral("Токовый выход")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип токового выхода")), QStringLiteral("4...20 мА"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Уровень тока ошибки")), QStringLiteral("Низкий"));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("ТРЕЛ А-H"));
}

QTEST_MAIN(TestTrelAXPage)
#include "tst_trelax_page.moc"
