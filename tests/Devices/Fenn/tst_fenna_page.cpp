// The whole program, offscreen, with a КАВТОН-ФЕНН А-Ex on a simulated line: its device page shows
// the transmitter's menus, reads them, and shows the values the transmitter holds.
#include "appmodelparameters.h"
#include "mainwindow.h"
#include "modelmenu.h"
#include "modelports.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include "devicepagesteps.h"
#include "hartsimulator.h"
#include "simmodels.h"
#include "simfenna.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace DevicePageSteps;

class TestFennAPage : public QObject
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

void TestFennAPage::initTestCase()
{
    QVERIFY(m_documents.isValid());
    m_simulator = std::make_unique<HartSimulator>();
    QVERIFY(m_simulator->isOpen());
    m_simulator->addDevice(SimModels::make(SimFennA::deviceType, 0, 0x000321));
    m_window = startProgram(m_documents.path(), m_simulator->portName());
    QCOMPARE(SystemHandler::instance()->modelPorts->switchedOnCount(), 1);
}

void TestFennAPage::cleanupTestCase()
{
    delete m_window;
    m_simulator.reset();
}

void TestFennAPage::menusOfTheDevicePage()
{
    QPointer<TabDevice> page = searchAndOpenFirst(m_window);
    QVERIFY(page);

    QStringList topLevel;
    ModelMenu *menus = page->menuModel();
    for (int row = 0; row < menus->rowCount(); ++row)
        topLevel << menus->index(row, 0).data().toString();
    QCOMPARE(topLevel, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));

    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип сенсора")), QStringLiteral("R 3x проводка"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("НСХ")), QStringLiteral("Pt"));
    QVERIFY(valueText(page->tableModel(), QStringLiteral("Pt R0")).endsWith(QStringLiteral(" Ом")));

    QVERIFY(openMenu(page, QStringLiteral("Реле")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип уставки")), QStringLiteral("Выше уставки"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Срабатывание от флага ошибки")),
             QStringLiteral("Выключить при ошибке"));
    QVERIFY(valueText(page->tableModel(), QStringLiteral("Задержка срабатывания реле")).endsWith(QStringLiteral(" с")));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("КАВТОН-ФЕНН А-Ex"));
}

QTEST_MAIN(TestFennAPage)
#include "tst_fenna_page.moc"
