/*
 * Builds the simulated line before the program, because the window is started with the line's port
 * name. A failed start returns at once and leaves what it has created to stop().
 */
#include "devicepagefixture.h"

#include "devicepagesteps.h"
#include "hartsimulator.h"
#include "modelports.h"
#include "systemhandler.h"

#include <QDebug>

DevicePageFixture::DevicePageFixture() = default;

DevicePageFixture::~DevicePageFixture()
{
    stop();
}

bool DevicePageFixture::start(const SimulatedDevice &device)
{
    if (!m_documents.isValid()) {
        qWarning() << "no temporary Documents folder:" << m_documents.errorString();
        return false;
    }
    m_simulator = std::make_unique<HartSimulator>();
    if (!m_simulator->isOpen()) {
        qWarning() << "the simulated line has no pseudo-terminal";
        return false;
    }
    m_simulator->addDevice(device);
    m_window = DevicePageSteps::startProgram(m_documents.path(), m_simulator->portName());
    const int switchedOn = SystemHandler::instance()->modelPorts->switchedOnCount();
    if (switchedOn != 1) {
        qWarning() << "ports switched on:" << switchedOn << "instead of 1";
        return false;
    }
    return true;
}

// The window pointer is a QPointer and turns null on deletion, so the destructor's call after an
// explicit stop deletes nothing twice.
void DevicePageFixture::stop()
{
    delete m_window;
    m_simulator.reset();
}
