// The whole program, offscreen, with the three two-input temperature transmitters on one simulated
// line: each device page shows its transmitter's menus, reads them, and shows the values it holds.
#include "appmodelparameters.h"
#include "mainwindow.h"
#include "modelmenu.h"
#include "modelports.h"
#include "screen.h"
#include "settings.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include "devicepagesteps.h"
#include "hartsimulator.h"
#include "simdualinput.h"
#include "simmodels.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace DevicePageSteps;

namespace {
// The value is the display text of column 1 in the row that bears the name. An absent row gives
// "<missing>", so a failed comparison shows that the parameter was not on the menu at all, rather
// than showing an empty value.
QString cell(const AppModelParameters *model, const QString &name)
{
    const int row = findRow(model, name);
    return row < 0 ? QStringLiteral("<missing>") : model->data(model->index(row, 1)).toString();
}
} // namespace

// The data rows share one running program and one simulated line, set up once before the first
// row, so a row starts from whatever page the row before left open.
class TestDualInputPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage_data();
    void menusOfTheDevicePage();

private:
    QTemporaryDir m_documents;
    std::unique_ptr<HartSimulator> m_simulator;
    // Not an owner: cleanupTestCase deletes the window, and the pointer turns null if the window
    // goes earlier.
    QPointer<MainWindow> m_window;
};

void TestDualInputPage::initTestCase()
{
    QVERIFY(m_documents.isValid());
    m_simulator = std::make_unique<HartSimulator>();
    QVERIFY(m_simulator->isOpen());
    // The order matters: the place in this array becomes the address on the line, and the "device"
    // column of the test data counts on it, 0 for trelC, 1 for galdV and 2 for fennB.
    const quint16 types[] = {SimDualInput::trelC, SimDualInput::galdV, SimDualInput::fennB};
    for (int address = 0; address < 3; ++address)
        m_simulator->addDevice(SimModels::make(types[address], address, 0x000321 + quint32(address)));
    // The other addresses of the search answer at once.
    for (int address = 3; address < 16; ++address)
        m_simulator->addDevice(SimulatedDevice::busy(address));
    // The simulator has to be open by now, since the program is started on its port name.
    m_window = startProgram(m_documents.path(), m_simulator->portName());
    QCOMPARE(SystemHandler::instance()->modelPorts->switchedOnCount(), 1);
    // Every device on the line, not only the first.
    Settings::instance()->prSearchMode.setValue(1);
    QVERIFY(searchAndOpenFirst(m_window));
}

void TestDualInputPage::cleanupTestCase()
{
    // The window goes before the simulator, so the program is gone while the other end of its port
    // still exists. Deleting a null pointer is harmless if the start failed.
    delete m_window;
    m_simulator.reset();
}

void TestDualInputPage::menusOfTheDevicePage_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("sensor");
    QTest::addColumn<QString>("submenu");
    QTest::newRow("ТРЕЛ В-H") << 0 << "ТРЕЛ В-H" << "ТС Pt100  a = 0.003850" << "Подстройка";
    QTest::newRow("ГАЛД В") << 1 << "ГАЛД В" << "Сопротивление (0...400 Ом)" << "Подстройка";
    QTest::newRow("ФЕНН Б") << 2 << "КАВТОН-ФЕНН Б-Ex" << "ТС Pt100 a = 0.003850" << "Дискретный выход";
}

void TestDualInputPage::menusOfTheDevicePage()
{
    QFETCH(int, device);
    QFETCH(QString, model);
    QFETCH(QString, sensor);
    QFETCH(QString, submenu);
    // The page opens by its position among the found devices, which is why the search had to cover
    // the whole line.
    m_window->screen()->onOpenDevice(0, device);
    // The page of the row before goes first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Held weakly, so a page deleted in the middle of the test reads as null and not as a dangling
    // pointer.
    QPointer<TabDevice> page = lastPage(m_window);
    QVERIFY(page);

    QStringList topLevel;
    ModelMenu *menus = page->menuModel();
    for (int row = 0; row < menus->rowCount(); ++row)
        topLevel << menus->index(row, 0).data().toString();
    // The top level must match in content and order, while the submenu of the row only has to be
    // found somewhere in the tree.
    QCOMPARE(topLevel, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));
    QVERIFY(findMenu(menus, submenu).isValid());

    // Each menu is opened before its cells are compared, because the table is read as it stands
    // after openMenu.
    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(cell(page->tableModel(), QStringLiteral("Модель")), model);
    QCOMPARE(cell(page->tableModel(), QStringLiteral("Метрологическая версия ПО")), QStringLiteral("1.02.3"));

    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    QCOMPARE(cell(page->tableModel(), QStringLiteral("Тип сенсора")), sensor);
    QCOMPARE(cell(page->tableModel(), QStringLiteral("Стандарт шкалы")), QStringLiteral("ITS-90"));

    QVERIFY(openMenu(page, QStringLiteral("Статусы")));
    QCOMPARE(cell(page->tableModel(), QStringLiteral("Режим симуляции статусов")), QStringLiteral("выкл"));
}

// The full application object is needed here because the test creates real widgets.
QTEST_MAIN(TestDualInputPage)
#include "tst_dualinput_page.moc"
