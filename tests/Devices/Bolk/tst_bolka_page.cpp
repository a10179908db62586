// The whole program, offscreen, with a БОЛК-А on a simulated line: its device page shows the
// meter's menus, reads them and shows the values the meter holds.
#include "appmodelparameters.h"
#include "mainwindow.h"
#include "modelmenu.h"
#include "modelports.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include "devicepagesteps.h"
#include "hartsimulator.h"
#include "simbolka.h"
#include "simmodels.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace DevicePageSteps;

namespace {
QString cell(const AppModelParameters *model, const QString &name)
{
    const int row = findRow(model, name);
    return row < 0 ? QStringLiteral("<missing>") : model->data(model->index(row, 1)).toString();
}
} // namespace

class TestBolkAPage : public QObject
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

void TestBolkAPage::initTestCase()
{
    QVERIFY(m_documents.isValid());
    m_simulator = std::make_unique<HartSimulator>();
    QVERIFY(m_simulator->isOpen());
    m_simulator->addDevice(SimModels::make(SimBolkA::deviceType, 0, 0x000518));
    m_window = startProgram(m_documents.path(), m_simulator->portName());
    QCOMPARE(SystemHandler::instance()->modelPorts->switchedOnCount(), 1);
}

void TestBolkAPage::cleanupTestCase()
{
    delete m_window;
    m_simulator.reset();
}

void TestBolkAPage::menusOfTheDevicePage()
{
    QPointer<TabDevice> page = searchAndOpenFirst(m_window);
    QVERIFY(page);

    QStringList topLevel;
    ModelMenu *menus = page->menuModel();
    for (int row = 0; row < menus->rowCount(); ++row)
        topLevel << menus->index(row, 0).data().toString();
    for (const QString &name : {"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Переменные"})
        QVERIFY2(topLevel.contains(name), qPrintable(topLevel.join(", ")));
    for (const QString &name : {"Токовый выход", "Основные", "Дополнительные"})
        QVERIFY2(findMenu(menus, name).isValid(), qPrintable(name));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    const AppModelParameters *table = page->tableModel();
    QCOMPARE(cell(table, QStringLiteral("Модель")), QStringLiteral("БОЛК-А"));
    QCOMPARE(cell(table, QStringLiteral("Производитель")), QStringLiteral("КАВТОН"));
    QCOMPARE(cell(table, QStringLiteral("Тип сенсора")), QStringLiteral("ЗЕКТ10"));
    QCOMPARE(cell(table, QStringLiteral("Код сенсора")), QStringLiteral("Два датчика уровня"));

    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    table = page->tableModel();
    QCOMPARE(cell(table, QStringLiteral("Полярность сенсора")), QStringLiteral("Обратная"));
    QCOMPARE(cell(table, QStringLiteral("Наличие дисплея")), QStringLiteral("дисплей есть"));
    QCOMPARE(cell(table, QStringLiteral("Режим")), QStringLiteral("Уровень"));
    QCOMPARE(cell(table, QStringLiteral("Ошибка сенсора")), QStringLiteral("выкл"));
    QCOMPARE(cell(table, QStringLiteral("Ошибка конфигурации")), QStringLiteral("вкл"));
}

QTEST_MAIN(TestBolkAPage)
#include "tst_bolka_page.moc"
