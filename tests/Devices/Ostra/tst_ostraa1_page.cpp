// The whole program, offscreen, with an ОСТРА-А1 on a simulated line: its device page shows the
// transmitter's menus, reads them, and shows the values the transmitter holds.
#include "appmodelparameters.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simmodels.h"
#include "simostraa1.h"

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

private:
    DevicePageFixture m_program;
};

void TestOstraA1Page::initTestCase()
{
    SimulatedDevice transmitter = SimModels::make(SimOstraA1::deviceType, 0, 0x000321);
    transmitter.memory.insert(SimOstraA1::version, QByteArray::fromHex("0275"));
    QVERIFY(m_program.start(transmitter));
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

QTEST_MAIN(TestOstraA1Page)
#include "tst_ostraa1_page.moc"
