#pragma once

#include <QList>
#include <memory>
#include <vector>

class DeviceUnknown;
class ModelGraphic;

// Generic devices on one port as a search leaves them, polling on, walked by a graph model as if
// they stood in a running port's device list; polls are fed straight into the model.
class GraphFixture
{
public:
    explicit GraphFixture(int deviceCount, int portIndex = 0);
    ~GraphFixture();

    // Makes the model walk these devices, then rebuilds it.
    void attach(ModelGraphic *model);
    // One poll of device i: loop current and PV; the other values stay.
    void feed(ModelGraphic *model, int i, double current, double pv, bool failed = false);

    DeviceUnknown *device(int i) const { return m_devices.at(size_t(i)).get(); }
    int portIndex() const { return m_portIndex; }

private:
    std::vector<std::unique_ptr<DeviceUnknown>> m_devices;
    int m_portIndex;
};
