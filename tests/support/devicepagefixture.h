#pragma once

#include "mainwindow.h"
#include "simulateddevice.h"

#include <QPointer>
#include <QTemporaryDir>
#include <memory>

class HartSimulator;

// The whole program, offscreen, with one simulated device on its only port: a temporary Documents
// folder, the line with the device, the main window started on it. A device-page test starts it in
// initTestCase and stops it in cleanupTestCase (the window goes before the line it talks to).
class DevicePageFixture
{
public:
    DevicePageFixture();
    ~DevicePageFixture();
    DevicePageFixture(const DevicePageFixture &) = delete;
    DevicePageFixture &operator=(const DevicePageFixture &) = delete;

    // False, with a warning that says why, when the folder, the line or the port is not there.
    bool start(const SimulatedDevice &device);
    void stop();
    MainWindow *window() const { return m_window; }
    // The line, to look at what the simulated device holds (and to make it misbehave).
    HartSimulator *simulator() const { return m_simulator.get(); }

private:
    QTemporaryDir m_documents;
    std::unique_ptr<HartSimulator> m_simulator;
    QPointer<MainWindow> m_window;
};
