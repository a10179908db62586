#pragma once

#include <QList>
#include <QObject>
#include <atomic>
#include <memory>
#include <thread>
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

// Watches a widget while the GUI thread builds children under it (a plot's graphs, a page's
// plots): at the first child added it lets another thread feed the model, as a port thread does
// after a poll, and notes whether that feed got through within a few seconds or had to wait for
// the whole build.
class FeedDuringBuild : public QObject
{
public:
    FeedDuringBuild(ModelGraphic *model, int portIndex, int address);
    ~FeedDuringBuild() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Waits for the feed's thread to end.
    void finish();

    bool tried() const { return m_tried; }
    bool fedDuringBuild() const { return m_fedDuringBuild; }

private:
    ModelGraphic *m_model;
    int m_portIndex;
    int m_address;
    bool m_tried = false;
    bool m_fedDuringBuild = false;
    std::thread m_feeder;
};
