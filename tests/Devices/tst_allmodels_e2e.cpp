// Every model the program registers, on one simulated line as `hartsim --model` serves them: one
// search finds each as its own class, and each is polled and read as a whole.
#include "hartcommand.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "harthandler.h"

#include "modelline.h"
#include "simmodels.h"

#include <QtTest>
#include <memory>
#include <typeinfo>

// Puts one simulated device per registered type on a single line, searches once, then walks the
// found devices beside the registered keys. The index ties it all together: it is the polling
// address, the offset of the device id and the position in both lists, so the search has to return
// the devices in address order.
class TestAllModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }
    void oneLineOfEveryModel();
};

void TestAllModels::oneLineOfEveryModel()
{
    const std::vector<HartDeviceBuilder::DeviceKey> &keys = HartDeviceBuilder::registeredTypes();
    // Registering or dropping a type changes this count, so the number moves together with the
    // registry.
    QCOMPARE(int(keys.size()), 21);
    ModelLine line;
    for (size_t i = 0; i < keys.size(); ++i) {
        QCOMPARE(keys[i].manufacturerId, quint16(SimulatedDevice::makerCode));
        // The key at index 5 gets polling address 5 and device id 0x000105, which the loop below
        // expects back.
        line.addModel(keys[i].deviceType, int(i), quint32(0x000100 + i));
    }
    QVERIFY(line.search());
    const QList<HartDevice *> found = line.devices();
    QCOMPARE(found.size(), int(keys.size()));

    for (int i = 0; i < found.size(); ++i) {
        HartDevice *device = found[i];
        const quint16 type = keys[size_t(i)].deviceType;
        const QString label = QStringLiteral("0x%1").arg(type, 0, 16);
        // A fresh object from the builder serves as the reference for class and model name.
        const std::unique_ptr<HartDevice> expected(
            HartDeviceBuilder::createDevice(SimulatedDevice::makerCode, type));
        QVERIFY2(typeid(*device) == typeid(*expected), qPrintable(label));
        QCOMPARE(device->modelName, expected->modelName);
        QCOMPARE(device->expandedDeviceType(), type);
        QCOMPARE(int(device->pollingAddress()), i);
        QCOMPARE(device->deviceId(), quint32(0x000100 + i));

        bool polled = false;
        QVERIFY(line.onPort([&](HartHandler &handler) { polled = handler.poll(device); }));
        QVERIFY2(polled, qPrintable(label));
        // A model the simulator plays answers every read command it registered.
        if (SimModels::find(type)) {
            // Drops the search and poll requests, so the comparison below sees those of readAll
            // alone.
            line.clear();
            QVERIFY2(line.readAll(device), qPrintable(label));
            QList<int> reads;
            for (const HartCommand *command : qAsConst(device->commands)) {
                if (command->kind == HartCommand::Read)
                    reads << command->number;
            }
            // Whole lists are compared, so a read sent twice or out of the order of the device's
            // commands fails too.
            QCOMPARE(line.commands(), reads);
        }
    }
}

QTEST_GUILESS_MAIN(TestAllModels)
#include "tst_allmodels_e2e.moc"
