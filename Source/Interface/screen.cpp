/*
 * Shows settings, port, device and monitor pages in one shared grid cell. openItem picks an open
 * method by a kind number, and each of these first tells the present pages to go through
 * closeAllPages, then puts a new one in with addPage. Pages are not deleted here: a Tab is
 * connected to the closing signal as it is added and acts on it itself. Ports and devices are
 * looked up by position, so their pages are made with the port model locked.
 */
#include "screen.h"

#include "harthandler.h"
#include "modelports.h"
#include "porthandler.h"
#include "systemhandler.h"
#include "tab.h"
#include "tabdevice.h"
#include "tabmonitor.h"
#include "tabport.h"
#include "tabsettings.h"

#include <QGridLayout>
#include <QMutexLocker>
#include <QPaintEvent>
#include <QPainter>

namespace {

ModelPorts *portModel()
{
    SystemHandler *system = SystemHandler::instance();
    return system ? system->modelPorts : nullptr;
}

} // namespace

Screen::Screen(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAutoFillBackground(true);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
}

void Screen::openItem(int kind, int portIndex, int devicePos)
{
    switch (kind) {
    case 0:
        onOpenSettings();
        break;
    case 1:
        onOpenPort(portIndex);
        break;
    case 2:
        onOpenDevice(portIndex, devicePos);
        break;
    case 3:
        onOpenMonitor();
        break;
    default:
        break;
    }
}

void Screen::closeAllPages()
{
    // Cleared before the signal, so that a slot called by it does not find the device of a closing
    // page.
    m_currentDevice = nullptr;
    emit signalDiactivateAllTabs();
}

void Screen::addPage(QWidget *page)
{
    // A page that is no Tab still enters the grid but gets no closing notice.
    if (auto *tab = qobject_cast<Tab *>(page))
        connect(this, &Screen::signalDiactivateAllTabs, tab, &Tab::onDiactivate);
    m_grid->addWidget(page, 0, 0);
}

void Screen::onOpenSettings()
{
    closeAllPages();
    addPage(new TabSettings(this));
}

void Screen::onOpenMonitor()
{
    closeAllPages();
    addPage(new TabMonitor(this));
}

void Screen::onOpenPort(int portIndex)
{
    closeAllPages();
    ModelPorts *ports = portModel();
    if (!ports)
        return;
    // The lock spans the range check and the making of the page, so the index cannot go stale
    // between them. A bad index leaves no new page, as the old ones have already been told to
    // close.
    QMutexLocker lock(&ports->mutex());
    if (portIndex < 0 || portIndex >= ports->ports().size())
        return;
    addPage(new TabPort(ports->ports().at(portIndex), this));
}

void Screen::onOpenPortButton(int portIndex)
{
    emit signalClearDeivceSelection();
    onOpenPort(portIndex);
}

void Screen::onOpenDevice(int portIndex, int deivcePos)
{
    closeAllPages();
    ModelPorts *ports = portModel();
    if (!ports)
        return;
    // Port model, then the port, then its device list: the program's lock order. The worker cannot
    // delete the device while the list is locked, and the page registers for the device's end
    // notice before the lock goes.
    QMutexLocker lock(&ports->mutex());
    if (portIndex < 0 || portIndex >= ports->ports().size())
        return;
    ports->ports().at(portIndex)->withHartHandler([&](HartHandler *handler) {
        // lock() and unlock() are paired by hand: a return added between them would leave the
        // device list locked.
        handler->lock();
        const QList<HartDevice *> devices = handler->devices();
        // The position is checked under the lock, since the list may have changed after the caller
        // picked it.
        if (deivcePos >= 0 && deivcePos < devices.size()) {
            m_currentDevice = devices.at(deivcePos);
            addPage(new TabDevice(m_currentDevice, this));
        }
        handler->unlock();
    });
}

void Screen::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Fills only the area that needs repainting.
    painter.fillRect(event->rect(), QColor(111, 119, 125, 255));
}
