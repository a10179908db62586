// The whole program, offscreen, with a ЗОЛТ-А on a simulated line: its device page shows the
// gauge's menus, reads them, and shows the values the gauge holds, the password masked.
#include "appmodelparameters.h"
#include "mainwindow.h"
#include "modelmenu.h"
#include "modelports.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include "devicepagesteps.h"
#include "hartsimulator.h"
#include "simmodels.h"
#include "simzolt.h"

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

class TestZoltPage : public QObject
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

void TestZoltPage::initTestCase()
{
    QVERIFY(m_documents.isValid());
    m_simulator = std::make_unique<HartSimulator>();
    QVERIFY(m_simulator->isOpen());
    m_simulator->addDevice(SimModels::make(SimZolt::deviceTypeA, 0, 0x000321));
    m_window = startProgram(m_documents.path(), m_simulator->portName());
    QCOMPARE(SystemHandler::instance()->modelPorts->switchedOnCount(), 1);
}

void TestZoltPage::cleanupTestCase()
{
    delete m_window;
    m_simulator.reset();
}

void TestZoltPage::menusOfTheDevicePage()
{
    QPointer<TabDevice> page = searchAndOpenFirst(m_window);
    QVERIFY(page);

    QStringList topLevel;
    ModelMenu *menus = page->menuModel();
    for (int row = 0; row < menus->rowCount(); ++row)
        topLevel << menus->index(row, 0).data().toString();
    for (const QString &name :
         {"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Переменные"})
        QVERIFY2(topLevel.contains(name), qPrintable(topLevel.join(", ")));

    QVERIFY(findMenu(menus, QStringLiteral("Дополнительные")).isValid());

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(cell(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("ЗОЛТ-А"));
    QCOMPARE(cell(page->tableModel(), QStringLiteral("Производитель")), QStringLiteral("КАВТОН"));

    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    const AppModelParameters *table = page->tableModel();
    QCOMPARE(cell(table, QStringLiteral("Чувствительность")), QStringLiteral("80%"));
    QCOMPARE(cell(table, QStringLiteral("Мощность")), QStringLiteral("средняя"));
    QCOMPARE(cell(table, QStringLiteral("Блок-дистанция")), QStringLiteral("300 мм"));
    QCOMPARE(cell(table, QStringLiteral("Ток ошибок группы 1")), QStringLiteral("3600 мкА"));
    QCOMPARE(cell(table, QStringLiteral("Режим токового выхода")), QStringLiteral("уровень, дистанция"));
    QCOMPARE(cell(table, QStringLiteral("Пароль доступа к меню пользователя")), QStringLiteral("••••"));
}

QTEST_MAIN(TestZoltPage)
#include "tst_zolt_page.moc"
