/*
 * Keeps the list of simulated models and builds a device from its type. make() creates a basic
 * device, finds the model by type and lets its set-up function replace the device with the model's
 * own and attach the command handlers. Models added at run time live in a second list that is
 * searched before the built-in table, so they can stand in for a built-in type until removeAdded()
 * clears them.
 */
#include "simmodels.h"

#include "simbolka.h"
#include "simbrek.h"
#include "simdualinput.h"
#include "simfenna.h"
#include "simmoldr.h"
#include "simostraa1.h"
#include "simostraa2.h"
#include "simostrab.h"
#include "simostrac.h"
#include "simtrelax.h"
#include "simtrelb.h"
#include "simzild.h"
#include "simzolt.h"

namespace {

void setUpOstraA1(SimulatedDevice &d)
{
    // The arguments are read from d before the assignment overwrites it. The handlers come second,
    // since the assignment replaces the whole device, handlers included; the other set-up
    // functions keep this order too.
    d = SimOstraA1::device(d.pollingAddress, d.deviceId);
    d.handlers = SimOstraA1::handlers();
}

void setUpOstraA2(SimulatedDevice &d)
{
    d = SimOstraA2::device(d.pollingAddress, d.deviceId);
    d.handlers = SimOstraA2::handlers();
}

void setUpOstraC(SimulatedDevice &d)
{
    d = SimOstraC::device(d.pollingAddress, d.deviceId);
    d.handlers = SimOstraC::handlers();
}

void setUpOstraB(SimulatedDevice &d)
{
    d = SimOstraB::device(d.expandedDeviceType, d.pollingAddress, d.deviceId);
    d.handlers = SimOstraB::handlers();
}

void setUpFennA(SimulatedDevice &d)
{
    d = SimFennA::device(d.pollingAddress, d.deviceId);
    d.handlers = SimFennA::handlers();
}

void setUpTrelB(SimulatedDevice &d)
{
    d = SimTrelB::device(d.pollingAddress, d.deviceId);
    d.handlers = SimTrelB::handlers();
}

void setUpMoldR(SimulatedDevice &d)
{
    d = SimMoldR::device(d.expandedDeviceType, d.pollingAddress, d.deviceId);
    d.handlers = SimMoldR::handlers(d.expandedDeviceType);
}

// The type is a template argument, so each instance is a plain function with the one signature the
// table stores.
template <quint16 deviceType> void setUpZild(SimulatedDevice &d)
{
    d = SimZild::device(d.pollingAddress, deviceType, d.deviceId);
    d.handlers = SimZild::handlers();
}

template <quint16 deviceType> void setUpTrelAX(SimulatedDevice &d)
{
    d = SimTrelAX::device(d.pollingAddress, deviceType, d.deviceId);
    d.handlers = SimTrelAX::handlers();
}

void setUpZolt(SimulatedDevice &d)
{
    d = SimZolt::device(d.pollingAddress, d.expandedDeviceType, d.deviceId);
    d.handlers = SimZolt::handlers();
}

void setUpBolkA(SimulatedDevice &d)
{
    d = SimBolkA::device(d.pollingAddress, d.deviceId);
    d.handlers = SimBolkA::handlers();
}

void setUpBrekA(SimulatedDevice &d)
{
    d = SimBrek::deviceA(d.pollingAddress, d.deviceId);
    d.handlers = SimBrek::handlersA();
}

void setUpBrekB(SimulatedDevice &d)
{
    d = SimBrek::deviceB(d.pollingAddress, d.deviceId);
    d.handlers = SimBrek::handlersB();
}

void setUpDualInput(SimulatedDevice &d)
{
    // Taken before d is replaced, so that the device and its handlers are built for the same
    // requested type.
    const quint16 type = d.expandedDeviceType;
    d = SimDualInput::device(type, d.pollingAddress, d.deviceId);
    d.handlers = SimDualInput::handlers(type);
}

// One line per simulated model: {device type, model class, set-up function}.
const QList<SimModel> &table()
{
    // Built on the first call and constant afterwards, so pointers that find() returns into it
    // stay valid. Several types may share one set-up function if it takes the type from the
    // device.
    static const QList<SimModel> models{
        {SimOstraA1::deviceType, QStringLiteral("DeviceOstraA1"), setUpOstraA1},
        {SimOstraA2::deviceType, QStringLiteral("DeviceOstraA2"), setUpOstraA2},
        {SimOstraC::deviceType, QStringLiteral("DeviceOstraC"), setUpOstraC},
        {SimOstraB::deviceTypeB2, QStringLiteral("DeviceOstraB2"), setUpOstraB},
        {SimOstraB::deviceTypeK, QStringLiteral("DeviceVexorK"), setUpOstraB},
        {SimTrelB::deviceType, QStringLiteral("DeviceTrelB"), setUpTrelB},
        {SimFennA::deviceType, QStringLiteral("DeviceFennA"), setUpFennA},
        {SimMoldR::dalmType, QStringLiteral("DeviceDalm"), setUpMoldR},
        {SimMoldR::teskType, QStringLiteral("DeviceTesk"), setUpMoldR},
        {SimZild::deviceTypeA, QStringLiteral("DeviceZildA"), setUpZild<SimZild::deviceTypeA>},
        {SimZild::deviceTypeB, QStringLiteral("DeviceZildB"), setUpZild<SimZild::deviceTypeB>},
        {SimTrelAX::deviceTypeA, QStringLiteral("DeviceTrelA"), setUpTrelAX<SimTrelAX::deviceTypeA>},
        {SimTrelAX::deviceTypeK, QStringLiteral("DeviceTrelK"), setUpTrelAX<SimTrelAX::deviceTypeK>},
        {SimZolt::deviceTypeA, QStringLiteral("DeviceZoltA"), setUpZolt},
        {SimZolt::deviceTypeB, QStringLiteral("DeviceZoltB"), setUpZolt},
        {SimDualInput::trelC, QStringLiteral("DeviceTrelC"), setUpDualInput},
        {SimDualInput::galdV, QStringLiteral("DeviceGaldV"), setUpDualInput},
        {SimDualInput::fennB, QStringLiteral("DeviceFennB"), setUpDualInput},
        {SimBolkA::deviceType, QStringLiteral("DeviceBolkA"), setUpBolkA},
        {SimBrek::deviceTypeA, QStringLiteral("DeviceBrekA"), setUpBrekA},
        {SimBrek::deviceTypeB, QStringLiteral("DeviceBrekB"), setUpBrekB},
    };
    return models;
}

QList<SimModel> &added()
{
    // Lives until the program ends, so models added by one test are still there for the next
    // unless removeAdded() is called.
    static QList<SimModel> models;
    return models;
}

} // namespace

QList<SimModel> SimModels::all()
{
    // Returns a new list, added models first. A type that is in both lists appears twice.
    return added() + table();
}

const SimModel *SimModels::find(quint16 deviceType)
{
    // The order decides which model wins: an added one hides a built-in one of the same type. A
    // pointer into the added list must not be kept across add() or removeAdded().
    const QList<SimModel> *lists[] = {&added(), &table()};
    for (const QList<SimModel> *list : lists) {
        for (const SimModel &model : *list) {
            if (model.deviceType == deviceType)
                return &model;
        }
    }
    return nullptr;
}

SimulatedDevice SimModels::make(quint16 deviceType, int pollingAddress, quint32 deviceId)
{
    // The set-up functions read address and identifier, and some the type, from the device they
    // are given, so it has to exist first. For an unknown type, or a model without a set-up
    // function, this basic device is the result.
    SimulatedDevice device = SimulatedDevice::maker(pollingAddress, deviceType, deviceId);
    if (const SimModel *model = find(deviceType)) {
        if (model->setUp)
            model->setUp(device);
    }
    return device;
}

void SimModels::add(const SimModel &model)
{
    // Put in front, so of two added models with the same type the later one is found.
    added().prepend(model);
}

void SimModels::removeAdded()
{
    added().clear();
}
