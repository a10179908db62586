/*
 * Stands in for a running port in graph tests. GraphFixture builds devices, shows them to the
 * model through a port walker and pushes values into it as polls would; FeedDuringBuild probes
 * whether a second thread can feed the model while widgets are being built. The walker captures
 * the fixture, so the fixture has to outlive the model's last walk.
 */
#include "graphfixture.h"

#include "deviceparametermeascommon.h"
#include "deviceunknown.h"
#include "hparameter.h"
#include "modelgraphic.h"
#include "parameterdouble.h"

#include <QEvent>
#include <chrono>
#include <future>

GraphFixture::GraphFixture(int deviceCount, int portIndex) : m_portIndex(portIndex)
{
    for (int i = 0; i < deviceCount; ++i) {
        const quint16 type = 0xA1;
        auto device = std::make_unique<DeviceUnknown>(type);
        HartIdentity identity;
        // The type goes in high byte first: 0xA1 gives 0x00 and 0xA1. Byte 11 and the polling
        // address tell the devices apart: device 0 gets 1 and address 0.
        identity.bytes[1] = quint8(type >> 8);
        identity.bytes[2] = quint8(type);
        identity.bytes[11] = quint8(i + 1);
        identity.pollingAddress = quint8(i);
        device->setIdentity(identity);
        device->build();
        device->setMeasureEnabled(true);
        m_devices.push_back(std::move(device));
    }
}

GraphFixture::~GraphFixture() = default;

void GraphFixture::attach(ModelGraphic *model)
{
    model->setPortWalker([this](const ModelGraphic::PortVisitor &visit) {
        // The model sees raw pointers; the devices stay owned by m_devices.
        QList<HartDevice *> devices;
        for (const auto &device : m_devices)
            devices.append(device.get());
        visit(m_portIndex, devices);
    });
    model->rebuild();
}

void GraphFixture::feed(ModelGraphic *model, int i, double current, double pv, bool failed)
{
    DeviceParameterMeasCommon &meas = device(i)->measCommon;
    meas.prValueVI->setValue(current);
    meas.prValuePV->setValue(pv);
    // A failed poll still carries both numbers, but marked as failed.
    const quint8 state = failed ? HParameter::StateFailed : HParameter::StateRead;
    meas.prValueVI->readState = state;
    meas.prValuePV->readState = state;
    model->appendDeviceValues(meas, m_portIndex, device(i)->pollingAddress());
}

FeedDuringBuild::FeedDuringBuild(ModelGraphic *model, int portIndex, int address)
    : m_model(model), m_portIndex(portIndex), m_address(address)
{
}

FeedDuringBuild::~FeedDuringBuild()
{
    finish();
}

bool FeedDuringBuild::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded && !m_tried) {
        // One feed per object: assigning a new thread over a joinable one would terminate the
        // program.
        m_tried = true;
        ModelGraphic::DeviceReadings readings;
        for (ModelGraphic::VariableReading &reading : readings) {
            reading.present = true;
            reading.value = 4.0;
            reading.readState = HParameter::StateRead;
        }
        std::promise<void> fed;
        std::future<void> done = fed.get_future();
        m_feeder = std::thread([this, readings, fed = std::move(fed)]() mutable {
            m_model->appendReadings(readings, m_portIndex, m_address);
            fed.set_value();
        });
        // A feed that waits for the build stays blocked until the build ends: it is joined then.
        m_fedDuringBuild = done.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    }
    return QObject::eventFilter(watched, event);
}

void FeedDuringBuild::finish()
{
    // Not joinable before a feed or after the first join, so the destructor may call this again.
    // Call it after the build, or a feed waiting for the build would block the join for good.
    if (m_feeder.joinable())
        m_feeder.join();
}
