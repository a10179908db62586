/*
 * Checks the registry that turns a manufacturer ID and device type into a device model, and then
 * checks the models it builds. Each test starts from a cleared registry, fills it through
 * DeviceModels, asks HartDeviceBuilder for a device and inspects the class, names, timings or rows
 * it gets back. Registered models are also built, to show that the base build steps ran and that
 * editable rows have a way to be written. A skipped base step aborts the process, so
 * buildCheckStops() restarts this executable with an environment variable that names a faulty
 * model, and childBuild() builds that model in the child process.
 */
#include "Brek/devicebrekb.h"
#include "Trel/devicetrela.h"
#include "commontexts.h"
#include "devicemodels.h"
#include "deviceunknown.h"
#include "hartdevicebuilder.h"
#include "hartdevicetypeentry.h"
#include "hparameter.h"
#include "settings.h"

#include <QProcess>
#include <QtTest>
#include <memory>

// Models that forget one base build step; the check must stop the program naming the step.
class SkipsListItems : public HartDeviceCommon
{
protected:
    // The empty body never calls HartDeviceCommon::buildListItems(), and that missing call is what
    // the build check has to report.
    void buildListItems() override {}
};

class SkipsParameters : public HartDeviceCommon
{
protected:
    void buildParameters() override {}
};

class SkipsMenuList : public HartDeviceCommon
{
protected:
    void buildMenuList() override {}
};

// Omits two steps at once, to show that the check names the earlier one, list items, and not
// actions.
class SkipsListItemsAndActions : public HartDeviceCommon
{
protected:
    void buildListItems() override {}
    void buildActions() override {}
};

// Reaches the base step of HartDevice itself, which must never run.
class CallsDeviceBase : public HartDevice
{
protected:
    // The qualified call bypasses virtual dispatch and lands in HartDevice's own body. The class
    // derives straight from HartDevice, so no HartDeviceCommon step stands in between.
    void buildListItems() override { HartDevice::buildListItems(); }
};

class TestDeviceRegistry : public QObject
{
    Q_OBJECT

private slots:
    // The program creates the shared texts before any device; models point into them.
    void initTestCase()
    {
        CommonTexts::create();
        // editableRowsAreWritten() reaches this object through Settings::instance(), so it has to
        // exist before that test runs.
        Settings::create();
    }
    void init();
    void emptyRegistryGivesGenericDevice();
    void registeredPairsInOrder();
    void createDevice_data();
    void createDevice();
    void createForDevice();
    void modelIdentity_data();
    void modelIdentity();
    void editableRowsAreWritten_data();
    void editableRowsAreWritten();
    void buildCheckStops_data();
    void buildCheckStops();
    void childBuild();

private:
    static const char *childEnv;
};

// Set by buildCheckStops() and read by childBuild(). Its value is the name of the faulty model to
// build, and when it is unset childBuild() skips.
const char *TestDeviceRegistry::childEnv = "PELMIX_BUILD_CHILD";

// QtTest calls this before each test function and again before each data row, but after the
// matching _data function. Registrations therefore don't carry over into a test body, and each
// body registers what it needs.
void TestDeviceRegistry::init()
{
    HartDeviceBuilder::clear();
}

void TestDeviceRegistry::emptyRegistryGivesGenericDevice()
{
    // With nothing registered and no generic device installed there is no fallback, so the result
    // is null.
    QCOMPARE(HartDeviceBuilder::createDevice(0x6C3B, 0xEB0C), nullptr);
    DeviceModels::installGenericDevice();
    std::unique_ptr<HartDevice> device(HartDeviceBuilder::createDevice(0x6C3B, 0xEB0C));
    QVERIFY(dynamic_cast<DeviceUnknown *>(device.get()));
    // Installing the generic device must not add an entry to the list of registered types.
    QVERIFY(HartDeviceBuilder::registeredTypes().empty());
}

void TestDeviceRegistry::registeredPairsInOrder()
{
    DeviceModels::registerAll();
    // The order is part of the check: a model moved within registerAll() fails here even if every
    // pair is still present.
    const quint16 expected[] = {0xEB0C, 0xEB08, 0xEB17, 0xEB19, 0xEB14, 0xEB0B, 0xEB11,
                                0xEB04, 0xEB1C, 0xEB09, 0xEB02, 0xEB0F, 0xEB16, 0xEB15,
                                0xEB06, 0xEB0E, 0xEB1B, 0xEB1A, 0xEB18, 0xEB12, 0xEB13};
    const auto &types = HartDeviceBuilder::registeredTypes();
    // A mismatch returns from the test here, which keeps the loop below from indexing past the end
    // of expected.
    QCOMPARE(types.size(), std::size(expected));
    for (size_t i = 0; i < types.size(); ++i) {
        QCOMPARE(types[i].manufacturerId, quint16(0x6C3B));
        QCOMPARE(types[i].deviceType, expected[i]);
    }
}

void TestDeviceRegistry::createDevice_data()
{
    QTest::addColumn<quint16>("maker");
    QTest::addColumn<quint16>("type");
    // An empty class name stands for the generic device, DeviceUnknown.
    QTest::addColumn<QString>("className");
    QTest::newRow("TrelA") << quint16(0x6C3B) << quint16(0xEB0C) << QStringLiteral("DeviceTrelA");
    QTest::newRow("BrekB") << quint16(0x6C3B) << quint16(0xEB13) << QStringLiteral("DeviceBrekB");
    // The type 0xEB0C is registered, but under 0x6C3B. Both halves of the pair must match, so this
    // row expects the generic device.
    QTest::newRow("other maker") << quint16(0x0011) << quint16(0xEB0C) << QString();
    QTest::newRow("unknown type") << quint16(0x6C3B) << quint16(0x1234) << QString();
    QTest::newRow("HART 5 device, maker 0") << quint16(0) << quint16(0xEB0C) << QString();
}

void TestDeviceRegistry::createDevice()
{
    QFETCH(quint16, maker);
    QFETCH(quint16, type);
    QFETCH(QString, className);
    DeviceModels::registerAll();

    std::unique_ptr<HartDevice> device(HartDeviceBuilder::createDevice(maker, type));
    QVERIFY(device);
    if (className == QLatin1String("DeviceTrelA")) {
        QVERIFY(dynamic_cast<DeviceTrelA *>(device.get()));
    } else if (className == QLatin1String("DeviceBrekB")) {
        QVERIFY(dynamic_cast<DeviceBrekB *>(device.get()));
    } else {
        QVERIFY(dynamic_cast<DeviceUnknown *>(device.get()));
        // The generic device is named from the catalogue by the type it was made for.
        QCOMPARE(device->modelName, hartDeviceTypeName(type));
        QVERIFY(device->makerName.isEmpty());
    }
}

void TestDeviceRegistry::createForDevice()
{
    DeviceModels::registerAll();
    HartDevice probe;
    HartIdentity identity;
    // Bytes 1 and 2 hold the device type and bytes 17 and 18 the manufacturer, high byte first:
    // 0xEB, 0x13 gives 0xEB13 and 0x6C, 0x3B gives 0x6C3B, the pair registered for DeviceBrekB.
    identity.bytes[1] = 0xEB;
    identity.bytes[2] = 0x13;
    identity.bytes[17] = 0x6C;
    identity.bytes[18] = 0x3B;
    probe.setIdentity(identity);
    std::unique_ptr<HartDevice> device(HartDeviceBuilder::createForDevice(probe));
    QVERIFY(dynamic_cast<DeviceBrekB *>(device.get()));
}

void TestDeviceRegistry::modelIdentity_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QString>("model");
    QTest::addColumn<qint64>("pollPeriod");
    QTest::addColumn<int>("delay");
    // Rows that give no timings expect a poll period of 1000 and a delay of 150. The row name is
    // the type in hex, such as "EB0C".
    const auto row = [](quint16 type, const char *model, qint64 poll = 1000, int delay = 150) {
        QTest::addRow("%04X", type) << type << QString::fromUtf8(model) << poll << delay;
    };
    row(0xEB0C, "ТРЕЛ А-H");
    row(0xEB08, "КИВА Б-H");
    row(0xEB17, "ТРЕЛ В-H");
    row(0xEB19, "ТРЕЛ К");
    row(0xEB14, "ГАЛД В");
    row(0xEB0B, "КАВТОН-ФЕНН А-Ex");
    row(0xEB11, "КАВТОН-ФЕНН Б-Ex");
    row(0xEB04, "КВЕНТ-К");
    row(0xEB1C, "ОСТРА-А1");
    row(0xEB09, "ОСТРА-А2");
    row(0xEB02, "ОСТРА-Б2");
    row(0xEB0F, "ОСТРА-В");
    row(0xEB16, "КАВТОН-ТЕСК", 2000);
    row(0xEB15, "КАВТОН-ДАЛМ", 2000);
    row(0xEB06, "ЗИЛД А-H", 6000);
    row(0xEB0E, "ЗИЛД Б-H", 6000);
    row(0xEB1B, "ЗОЛТ-А", 6000, 300);
    row(0xEB1A, "ЗОЛТ-Б", 6000, 300);
    row(0xEB18, "БОЛК-А", 2500);
    row(0xEB12, "БРЕК-А");
    row(0xEB13, "БРЕК-Б");
}

void TestDeviceRegistry::modelIdentity()
{
    QFETCH(quint16, type);
    QFETCH(QString, model);
    QFETCH(qint64, pollPeriod);
    QFETCH(int, delay);
    DeviceModels::registerAll();

    std::unique_ptr<HartDevice> device(HartDeviceBuilder::createDevice(0x6C3B, type));
    QVERIFY(!dynamic_cast<DeviceUnknown *>(device.get()));
    QCOMPARE(device->modelName, model);
    QCOMPARE(device->makerName, QStringLiteral("КАВТОН"));
    QCOMPARE(device->pollPeriod(), pollPeriod);
    QCOMPARE(device->interCommandDelay, delay);

    // Every model calls every base step: the build passes its check.
    device->build();
    // 0x1F is binary 11111, so all five low bits must be set and no others. The static_cast is
    // unchecked and relies on each registered model deriving from HartDeviceCommon.
    QCOMPARE(static_cast<HartDeviceCommon *>(device.get())->buildFlags, quint8(0x1F));
}

void TestDeviceRegistry::editableRowsAreWritten_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<bool>("extended");
    // The rows are generated from the registry, so it must be filled here. A newly registered
    // model gets its normal and extended rows without a change to this test.
    DeviceModels::registerAll();
    for (const auto &entry : HartDeviceBuilder::registeredTypes()) {
        for (const bool extended : {false, true})
            QTest::addRow("%04X%s", entry.deviceType, extended ? " extended" : "")
                << entry.deviceType << extended;
    }
    // The generic device too.
    QTest::newRow("generic") << quint16(0x1234) << false;
}

void TestDeviceRegistry::editableRowsAreWritten()
{
    // A row the user may edit must reach the device through "Записать" or a rule; otherwise the
    // write answers there is nothing changed and the device keeps its value.
    QFETCH(quint16, type);
    QFETCH(bool, extended);
    // init() has emptied the registry since the data function ran, so the models are registered
    // again.
    DeviceModels::registerAll();
    DeviceModels::installGenericDevice();
    // The mode is set before the device is created and built. It is switched back before the
    // check, because a failing QVERIFY2 returns at once and would leave it on for later tests.
    Settings::instance()->extendedMode = extended;
    std::unique_ptr<HartDevice> device(HartDeviceBuilder::createDevice(0x6C3B, type));
    device->build();
    Settings::instance()->extendedMode = false;
    QStringList unwritten;
    // Collects every offending row as key and name, so one failure lists them all. A row without a
    // name text shows only its key.
    for (const HParameter *parameter : device->unwrittenEditableParameters())
        unwritten << QString::fromLatin1(parameter->key) + QLatin1Char(' ') +
                         (parameter->name() ? *parameter->name() : QString());
    QVERIFY2(unwritten.isEmpty(), qPrintable(unwritten.join(QLatin1String(", "))));
}

void TestDeviceRegistry::buildCheckStops_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("message");
    // The texts are matched literally, including the padding: two spaces before "method" here, one
    // for parameters and three for the menu list.
    QTest::newRow("list items") << QStringLiteral("SkipsListItems")
                                << QStringLiteral("checkBuildId(enumBuildId::listItems)")
                                << QStringLiteral(
                                       "build fail: HartDeviceCommon::buildListItems  method was not "
                                       "called in child device!");
    QTest::newRow("parameters") << QStringLiteral("SkipsParameters")
                                << QStringLiteral("checkBuildId(enumBuildId::parameters)")
                                << QStringLiteral(
                                       "build fail: HartDeviceCommon::buildParameters method was not "
                                       "called in child device!");
    QTest::newRow("menu list") << QStringLiteral("SkipsMenuList")
                               << QStringLiteral("checkBuildId(enumBuildId::menulist)")
                               << QStringLiteral(
                                      "build fail: HartDeviceCommon::buildMenuList   method was not "
                                      "called in child device!");
    // The first missing step in build order is the one named.
    QTest::newRow("first of two") << QStringLiteral("SkipsListItemsAndActions")
                                  << QStringLiteral("checkBuildId(enumBuildId::listItems)")
                                  << QStringLiteral(
                                         "build fail: HartDeviceCommon::buildListItems  method was not "
                                         "called in child device!");
    QTest::newRow("device base step")
        << QStringLiteral("CallsDeviceBase") << QStringLiteral("HartDevice::buildListItems")
        << QStringLiteral("call HartDeviceBase::buildListItems instead of this method");
}

// The check stops the program itself, so the failing build runs in a child copy of this test.
void TestDeviceRegistry::buildCheckStops()
{
    QFETCH(QString, model);
    QFETCH(QString, expression);
    QFETCH(QString, message);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childEnv), model);
    child.setProcessEnvironment(env);
    // The abort message goes to standard error, so the channels are merged for readAll() to return
    // it.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The argument limits the child to childBuild(), so it can't start buildCheckStops() again and
    // spawn further children.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childBuild")});
    // Fails if the child could not start or is still running after 20 seconds.
    QVERIFY(child.waitForFinished(20000));

    const QString err = QString::fromUtf8(child.readAll());
    // Depending on the platform, an abort shows up as a crash or only as a nonzero exit code, so
    // either is accepted.
    QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, qPrintable(err));
    // This is the opening of the line Qt prints for Q_ASSERT_X: location first, then the quoted
    // message. File and line number follow it and are not compared.
    QVERIFY2(err.contains(QStringLiteral("ASSERT failure in %1: \"%2\"").arg(expression, message)),
             qPrintable(err));
    // Catches a child that got through build() and failed for some other reason.
    QVERIFY2(!err.contains(QStringLiteral("child survived")), qPrintable(err));
}

void TestDeviceRegistry::childBuild()
{
    const QByteArray model = qgetenv(childEnv);
    // In an ordinary run of the whole test program the variable is unset, and this function has
    // nothing to build.
    if (model.isEmpty())
        QSKIP("runs only as the child of buildCheckStops");

    std::unique_ptr<HartDevice> device;
    if (model == "SkipsListItems")
        device = std::make_unique<SkipsListItems>();
    else if (model == "SkipsParameters")
        device = std::make_unique<SkipsParameters>();
    else if (model == "SkipsMenuList")
        device = std::make_unique<SkipsMenuList>();
    else if (model == "SkipsListItemsAndActions")
        device = std::make_unique<SkipsListItemsAndActions>();
    else
        device = std::make_unique<CallsDeviceBase>();
    // Expected to abort the process. The line after it is reached only if the check let the faulty
    // model through, and buildCheckStops() looks for that text.
    device->build();
    qCritical("child survived");
}

// Creates a QCoreApplication without a GUI, which applicationFilePath() needs to find the
// executable for the child.
QTEST_GUILESS_MAIN(TestDeviceRegistry)
#include "tst_deviceregistry.moc"
