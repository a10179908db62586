// The whole program, offscreen, with an ОСТРА-В on a simulated line: its device page shows the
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
#include "simostrac.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace DevicePageSteps;

class TestOstraCPage : public QObject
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

void TestOstraCPage::initTestCase()
{
    QVERIFY(m_documents.isValid());
    m_simulator = std::make_unique<HartSimulator>();
    QVERIFY(m_simulator->isOpen());
    SimulatedDevice transmitter = SimModels::make(SimOstraC::deviceType, 0, 0x000321);
    m_simulator->addDevice(transmitter);
    m_window = startProgram(m_documents.path(), m_simulator->portName());
    QCOMPARE(SystemHandler::instance()->modelPorts->switchedOnCount(), 1);
}

void TestOstraCPage::cleanupTestCase()
{
    delete m_window;
    m_simulator.reset();
}

void TestOstraCPage::menusOfTheDevicePage()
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
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("ОСТРА-В"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Язык")), QStringLiteral("Английский"));

    // The relays' own submenus; the profile values in the units of their variables.
    QVERIFY(openMenu(page, QStringLiteral("Реле 2")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Уставка")), QStringLiteral("80"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип реле")),
             QStringLiteral("Оптоэлектронное реле"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Ошибка активна")), QStringLiteral("вкл"));
    QVERIFY(openMenu(page, QStringLiteral("Расчёт профиля")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Нижнее значение уровня")),
             QStringLiteral("100 мм"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Верхнее значение давления")),
             QStringLiteral("100 кПа"));

    QVERIFY(openMenu(page, QStringLiteral("Пиковые значения")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("PV пользовательский максимум")),
             QStringLiteral("98 кПа"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Т устройства абсолютный максимум")),
             QStringLiteral("45 °C"));
}

QTEST_MAIN(TestOstraCPage)
#include "tst_ostrac_page.moc"
