#include "commontexts.h"
#include "configuratorbackenddirect.h"
#include "parameterenum.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parameterstringenum.h"
#include "porthandler.h"
#include "portparameters.h"
#include "settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

PortSettings listedUsbPort()
{
    PortSettings s;
    s.check = true;
    s.type = 1;
    s.portName = QStringLiteral("ttyUSB0");
    s.description = QStringLiteral("USB Serial");
    s.serialNumber = QStringLiteral("FT123");
    return s;
}

} // namespace

class TestPortParameters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Settings::create(); }

    void nineParametersInOrder()
    {
        PortParameters set;
        const QList<HParameter *> list = set.parameters();
        QCOMPARE(list.size(), 9);
        const QStringList captions = {"Название",
                                      "Таймаут",
                                      "Количество перезапросов",
                                      "Режим работы порта",
                                      "Управление потоком",
                                      "Журналирование обмена",
                                      "Порт",
                                      "Описание",
                                      "Серийный номер"};
        const QList<int> types = {HParameter::TypeString,     HParameter::TypeInt,    HParameter::TypeInt,
                                  HParameter::TypeEnum,       HParameter::TypeEnum,   HParameter::TypeEnum,
                                  HParameter::TypeStringEnum, HParameter::TypeString, HParameter::TypeString};
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(*list.at(i)->name(), captions.at(i));
            QCOMPARE(int(list.at(i)->type()), types.at(i));
            QCOMPARE(list.at(i)->isWritable(), i < 7);
        }
        QCOMPARE(set.timeout->minimum(), 300);
        QCOMPARE(set.timeout->maximum(), 10000);
        QCOMPARE(*set.timeout->unitText, QStringLiteral("мс"));
        QCOMPARE(set.resend->minimum(), 0);
        QCOMPARE(set.resend->maximum(), 5);
        QCOMPARE(set.flow->items(), CommonTexts::instance()->list(3));
        QCOMPARE(set.openMode->items(), CommonTexts::instance()->list(2));
        QCOMPARE(set.logging->items(), CommonTexts::instance()->list(4));
        QCOMPARE(int(set.name->maxLength()), 255);
    }

    void loadShowsThePortUnchanged()
    {
        PortSettings s;
        s.name = QStringLiteral("Линия");
        s.portName = QStringLiteral("ttyUSB0");
        s.description = QStringLiteral("USB Serial");
        s.serialNumber = QStringLiteral("FT123");
        s.timeout = 1500;
        s.resend = 2;
        s.dynamicOpen = true;
        s.flow = 3;
        s.logPortData = true;
        PortHandler port(s);
        PortParameters set;
        set.load(&port);
        QCOMPARE(set.name->value(), QStringLiteral("Линия"));
        QCOMPARE(set.timeout->value(), 1500);
        QCOMPARE(set.resend->value(), 2);
        QCOMPARE(int(set.openMode->value()), 1);
        QCOMPARE(int(set.flow->value()), 3);
        QCOMPARE(int(set.logging->value()), 1);
        QCOMPARE(set.portName->value(), QStringLiteral("ttyUSB0"));
        QCOMPARE(set.description->value(), QStringLiteral("USB Serial"));
        QCOMPARE(set.serialNumber->value(), QStringLiteral("FT123"));
        for (int i = 0; i < 6; ++i)
            QVERIFY(!set.parameters().at(i)->isChanged());
    }

    // A hand-edited conf.ini: the page shows what the exchange works with; a stored value outside
    // the exchange's bounds is not taken, the port keeps its default.
    void loadShowsTheValuesInUse_data()
    {
        QTest::addColumn<QByteArray>("timeout");
        QTest::addColumn<QByteArray>("resend");
        QTest::addColumn<int>("shownTimeout");
        QTest::addColumn<int>("shownResend");
        QTest::newRow("below") << QByteArray("-5") << QByteArray("-1") << PortSettings::defaultTimeout
                               << PortSettings::defaultResend;
        QTest::newRow("above") << QByteArray("20000") << QByteArray("2147483647") << PortSettings::defaultTimeout
                               << PortSettings::defaultResend;
        QTest::newRow("edges") << QByteArray("300") << QByteArray("5") << 300 << 5;
        QTest::newRow("no number") << QByteArray("x") << QByteArray("") << PortSettings::defaultTimeout
                                   << PortSettings::defaultResend;
    }
    void loadShowsTheValuesInUse()
    {
        QFETCH(QByteArray, timeout);
        QFETCH(QByteArray, resend);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("conf.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[PORTS]\nportsCount=1\np\\0\\portName=ttyS7\np\\0\\timeout=" + timeout +
                   "\np\\0\\resend=" + resend + "\n\n");
        file.close();
        PortHandler port{PortSettings()};
        ConfiguratorBackendDirect backend;
        backend.open(ConfiguratorBackend::ModeRead, path);
        backend.readGroup(QStringLiteral("PORTS"));
        backend.beginGroup(QStringLiteral("p"), 0);
        port.serialize(&backend);
        backend.close();
        QCOMPARE(port.settings().portName, QStringLiteral("ttyS7"));

        PortParameters set;
        set.load(&port);
        QTEST(set.timeout->value(), "shownTimeout");
        QTEST(set.resend->value(), "shownResend");
        QVERIFY(!set.timeout->isChanged());
        QVERIFY(!set.resend->isChanged());
    }

    void applyChangesOnlyTheEditableFields()
    {
        const PortSettings s = listedUsbPort();
        PortHandler port(s);
        PortParameters set;
        set.load(&port);
        set.name->setText(QStringLiteral("Стенд"));
        set.timeout->setValue(700);
        set.resend->setValue(3);
        set.openMode->setValue(1);
        set.flow->setValue(1);
        set.logging->setValue(1);
        set.serialNumber->setText(QStringLiteral("other"));
        set.description->setText(QStringLiteral("other"));
        set.apply(&port);

        const PortSettings after = port.settings();
        QCOMPARE(after.name, QStringLiteral("Стенд"));
        QCOMPARE(after.timeout, 700);
        QCOMPARE(after.resend, 3);
        QVERIFY(after.dynamicOpen);
        QCOMPARE(int(after.flow), 1);
        QVERIFY(after.logPortData);
        QCOMPARE(after.portName, QStringLiteral("ttyUSB0"));
        QCOMPARE(after.serialNumber, QStringLiteral("FT123"));
        QCOMPARE(after.description, QStringLiteral("USB Serial"));
        QVERIFY(after.check);
        QCOMPARE(int(after.type), 1);
        QVERIFY(!set.name->isChanged());
        QVERIFY(!set.timeout->isChanged());
    }

    // A typed name that the system does not list is a port of its own: the listed adapter's
    // details do not stay with it. A listed one brings its details.
    void newPortNameBringsItsDetails()
    {
        const PortSettings s = listedUsbPort();
        PortSettings other;
        other.portName = QStringLiteral("ttyUSB1");
        other.description = QStringLiteral("Другой");
        other.serialNumber = QStringLiteral("FT456");
        other.type = 1;
        PortHandler port(s);
        PortParameters set;
        set.load(&port, {s, other});

        set.portName->setText(QStringLiteral("/dev/pts/4"));
        set.apply(&port);
        QCOMPARE(port.settings().portName, QStringLiteral("/dev/pts/4"));
        QCOMPARE(port.settings().serialNumber, QString());
        QCOMPARE(port.settings().description, QString());
        QCOMPARE(int(port.settings().type), 0);
        QVERIFY(port.settings().check);

        set.portName->setText(QStringLiteral("ttyUSB1"));
        set.apply(&port);
        QCOMPARE(port.settings().serialNumber, QStringLiteral("FT456"));
        QCOMPARE(set.description->value(), QStringLiteral("Другой"));
        QCOMPARE(int(port.settings().type), 1);
    }
};

QTEST_GUILESS_MAIN(TestPortParameters)
#include "tst_portparameters.moc"
