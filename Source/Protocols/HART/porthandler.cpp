#include "porthandler.h"

#include "configuratorbackend.h"
#include "harthandler.h"
#include "uart.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QSerialPortInfo>

PortHandler::PortHandler(const PortSettings &settings, QObject *parent)
    : ExternalDeviceHandler(parent), m_settings(settings)
{
    qRegisterMetaType<HartActionInputPtr>("HartActionInputPtr");
}

PortHandler::~PortHandler()
{
    emit signalDestroyAction();
    // Interrupt before the wait, so that an exchange, a search or a procedure waiting for its
    // input window ends at its next step instead of holding the GUI thread.
    interrupt();
    stop();
}

QString PortHandler::actionName(uchar action)
{
    switch (action) {
    case ActionSearch:
        return tr("Поиск устройств");
    case ActionWriteSelected:
        return tr("Запись выбранных настроек");
    case ActionReadAll:
        return tr("Чтение всех данных");
    case ActionRewriteAll:
        return tr("Перезапись всех данных");
    case ActionReadAndSave:
        return tr("Чтение и сохранение настроек");
    case ActionReadAndLoad:
        return tr("Чтение и загрузка настроек");
    case ActionSerialNumbers:
        return tr("Запись заводских номеров...");
    default:
        return QString();
    }
}

bool PortHandler::isLoggedAction(uchar action)
{
    return action != ActionSearch;
}

bool PortHandler::isLockingAction(uchar action)
{
    return action != ActionSearch;
}

PortSettings PortHandler::listedPort(const QString &portName, const QString &serialNumber,
                                     const QString &description, const QString &manufacturer)
{
    PortSettings record;
    record.type = manufacturer == QLatin1String("FTDI") ? 1 : 0;
    record.portName = portName;
    record.serialNumber = serialNumber;
    record.description = description;
    return record;
}

void PortHandler::availablePorts(QList<PortSettings> &list)
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        if (info.isNull())
            continue;
        list.append(
            listedPort(info.portName(), info.serialNumber(), info.description(), info.manufacturer()));
    }
}

QString PortHandler::systemPath(const QString &portName)
{
    if (portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./")) ||
        portName.startsWith(QLatin1String("../")))
        return portName;
    return QLatin1String("/dev/") + portName;
}

bool PortHandler::sameLocation(const QString &portName, const QString &otherName)
{
    if (portName == otherName)
        return true;
    const QString canonical = QFileInfo(systemPath(portName)).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(systemPath(otherName)).canonicalFilePath();
}

bool PortHandler::opensByName(const PortSettings &port, const QList<PortSettings> &listed)
{
    // A bare name such as "ttyUSB0" is the system's: its list decides (/dev holds serial ports
    // without hardware too). A name with a directory is the user's own path, "pts/3" opening as
    // /dev/pts/3.
    if (!port.portName.contains(QLatin1Char('/')) || !QFileInfo::exists(systemPath(port.portName)))
        return false;
    for (const PortSettings &record : listed) {
        if (!sameLocation(port.portName, record.portName))
            continue;
        // The name now belongs to a listed adapter: the port only when nothing says it is another.
        return port.serialNumber.isEmpty() || port.serialNumber == record.serialNumber;
    }
    return true;
}

void PortHandler::setSettings(const PortSettings &settings)
{
    {
        QMutexLocker lock(&m_mutex);
        m_settings = settings;
    }
    applySettings();
}

void PortHandler::setCheck(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_settings.check = on;
}

void PortHandler::setName(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_settings.name = name;
}

void PortHandler::serialize(ConfiguratorBackend *backend)
{
    PortSettings s = m_settings;
    backend->string(QStringLiteral("name"), s.name);
    backend->string(QStringLiteral("portName"), s.portName);
    backend->string(QStringLiteral("serialNumber"), s.serialNumber);
    backend->string(QStringLiteral("description"), s.description);

    // The store takes a value only where it is valid; one that is not keeps the value before
    // reading (a new port's default) and is noted. The exchange's own bounds are the valid ones.
    int check = s.check ? 1 : 0;
    int type = s.type;
    int flow = s.flow;
    backend->integer(QStringLiteral("check"), check, 0, 1);
    backend->integer(QStringLiteral("type"), type, 0, 1);
    backend->integer(QStringLiteral("timeout"), s.timeout, PortSettings::minTimeout, PortSettings::maxTimeout);
    backend->integer(QStringLiteral("resend"), s.resend, 0, PortSettings::maxResend);
    backend->integer(QStringLiteral("flow"), flow, PortSettings::FlowNone, PortSettings::FlowRtsKeying);
    backend->boolean(QStringLiteral("dynamicOpen"), s.dynamicOpen);
    backend->boolean(QStringLiteral("logPortData"), s.logPortData);

    if (backend->isWriting())
        return;
    s.check = check != 0;
    s.type = quint8(type);
    s.flow = quint8(flow);
    setSettings(s);
}

void PortHandler::updateThreadState()
{
    const bool on = m_settings.runs();
    if (on == isRunning())
        return;
    if (on) {
        start();
    } else {
        interrupt();
        stop();
    }
}

bool PortHandler::setAction(int action)
{
    if (action == ActionSearch) {
        const HartSearchOptions options = HartSearchOptions::fromSettings();
        QMutexLocker lock(&m_mutex);
        m_searchOptions = options;
    }
    m_requestedAction.store(action);
    return true;
}

void PortHandler::interrupt()
{
    QMutexLocker lock(&m_mutex);
    if (!m_workerAlive)
        return;
    m_interruptRequested.store(true);
    m_uart->onInterrupt();
    m_hartHandler->onInterrupt();
}

void PortHandler::applySettings()
{
    QMutexLocker lock(&m_mutex);
    if (m_workerAlive)
        m_settingsPending = true;
}

bool PortHandler::withHartHandler(const std::function<void(HartHandler *)> &visit)
{
    QMutexLocker lock(&m_mutex);
    if (!m_workerAlive)
        return false;
    visit(m_hartHandler);
    return true;
}

bool PortHandler::isWorkerAlive() const
{
    QMutexLocker lock(&m_mutex);
    return m_workerAlive;
}

void PortHandler::onDeviceProgress(int value)
{
    emit signalProgress(m_handlerIndex, value);
}

void PortHandler::onInterruptActionMenu()
{
    interrupt();
}

void PortHandler::configurePort(UART *uart) const
{
    uart->setPortName(m_settings.portName);
    uart->setBaudRate(baudRate, QSerialPort::AllDirections);
    uart->setFlowControl(QSerialPort::NoFlowControl);
    uart->setStopBits(QSerialPort::OneStop);
    uart->setDataBits(QSerialPort::Data8);
    uart->setParity(QSerialPort::OddParity);
}

void PortHandler::process()
{
    auto *uart = new UART;
    {
        QMutexLocker lock(&m_mutex);
        configurePort(uart);
        m_workerPortName = m_settings.portName;
    }
    auto *handler = new HartHandler(uart, uart);
    handler->setPortIndex(m_handlerIndex);

    // The handler lives here, the port in the GUI thread: these arrive queued.
    connect(handler, &HartHandler::signalProgressChanged, this, &PortHandler::onDeviceProgress);
    connect(handler, &HartHandler::signalDeviceListUpdate, this, &PortHandler::signalDeviceListUpdate);
    connect(handler, &HartHandler::signalDevicePresenceChanged, this,
            &PortHandler::signalDevicePresenceChanged);
    connect(handler, &HartHandler::signalOpenActionMenu, this, &PortHandler::signalOpenActionMenu);
    connect(handler, &HartHandler::signalCloseActionMenu, this, &PortHandler::signalCloseActionMenu);
    // A cancelled input window interrupts the port at once, from this thread.
    connect(handler, &HartHandler::signalInterruptActionMenu, this, &PortHandler::onInterruptActionMenu,
            Qt::DirectConnection);

    {
        QMutexLocker lock(&m_mutex);
        m_uart = uart;
        m_hartHandler = handler;
        m_workerAlive = true;
        m_settingsPending = true;
    }
    // A new worker has no devices: nothing to serve before the first request.
    m_currentAction.store(ActionNone);

    while (isRunning()) {
        takePendingSettings();
        const int current = m_currentAction.load();
        if (m_requestedAction.load() != ActionNone && (current == ActionNone || current == ActionService)) {
            const int requested = m_requestedAction.exchange(ActionNone);
            if (requested != ActionNone)
                m_currentAction.store(requested);
        }
        runAction(m_currentAction.load());
        sleepWhileRunning(passPauseMs);
    }

    {
        QMutexLocker lock(&m_mutex);
        m_workerAlive = false;
        m_uart = nullptr;
        m_hartHandler = nullptr;
    }
    // A request this worker never took must not start by surprise when the port is switched on
    // again; the port model counts the port as interrupted.
    m_requestedAction.store(ActionNone);
    m_interruptRequested.store(false);
    // The HartHandler owns the port's devices; they go before the serial port.
    delete handler;
    delete uart;
}

void PortHandler::takePendingSettings()
{
    PortSettings s;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_settingsPending)
            return;
        m_settingsPending = false;
        s = m_settings;
    }
    // Between exchanges, in the thread that owns the serial port. The name is compared as given:
    // the serial port reports a path under /dev without its "/dev/", so asking it would take
    // every other setting for a new port and drop the devices.
    if (m_workerPortName != s.portName) {
        m_workerPortName = s.portName;
        // A name typed on the port page: the line is opened anew under it, and the devices found
        // on the previous line are not this one's.
        if (m_uart->isOpen())
            m_uart->close();
        m_uart->setPortName(s.portName);
        m_hartHandler->retryLine();
        // The worker owns the list: read without the lock.
        if (!m_hartHandler->devices().isEmpty())
            m_hartHandler->discardDevices();
    }
    m_hartHandler->setTimeout(s.timeout);
    m_uart->setFlowMode(s.flow);
    m_uart->setCloseAfterTransfer(s.dynamicOpen);
    m_hartHandler->setResend(s.resend);
    m_hartHandler->setExchangeLogging(s.logPortData);
}

bool PortHandler::runOperation(int action)
{
    switch (action) {
    case ActionSearch: {
        HartSearchOptions options;
        {
            QMutexLocker lock(&m_mutex);
            options = m_searchOptions;
        }
        const bool ok = m_hartHandler->search(options);
        bool logging;
        {
            QMutexLocker lock(&m_mutex);
            logging = m_settings.logPortData;
        }
        // The devices just found get the port's exchange logging.
        m_hartHandler->setExchangeLogging(logging);
        return ok;
    }
    case ActionWriteSelected:
        return m_hartHandler->writeSelected();
    case ActionReadAll:
        return m_hartHandler->readAllDevices();
    case ActionRewriteAll:
        return m_hartHandler->rewriteAllDevices();
    case ActionReadAndSave:
        return m_hartHandler->readAndSave();
    case ActionReadAndLoad:
        return m_hartHandler->readAndLoad();
    case ActionSerialNumbers:
        return m_hartHandler->writeSerialNumbers();
    default:
        return false;
    }
}

void PortHandler::runAction(int action)
{
    switch (action) {
    case ActionSearch:
    case ActionWriteSelected:
    case ActionReadAll:
    case ActionRewriteAll:
    case ActionReadAndSave:
    case ActionReadAndLoad:
    case ActionSerialNumbers: {
        // A port that is down is tried at once, and reported once more, for every action.
        m_hartHandler->retryLine();
        // An action on the devices of a line that came back waits until they are known again.
        if (action != ActionSearch)
            m_hartHandler->identifyIfDue();
        const bool ok = runOperation(action);
        const uchar result =
            m_interruptRequested.load() ? ResultInterrupted : (ok ? ResultSuccess : ResultError);
        m_currentAction.store(ActionService);
        emit signalActionResult(uchar(action), result);
        break;
    }
    case ActionService:
        m_hartHandler->serviceStep();
        break;
    default:
        break;
    }
    if (m_interruptRequested.load() && isRunning())
        clearInterrupts();
}

void PortHandler::clearInterrupts()
{
    // Under the mutex, so that an interrupt arriving now sets all three flags or none is cleared.
    QMutexLocker lock(&m_mutex);
    m_interruptRequested.store(false);
    m_uart->clearInterrupt();
    m_hartHandler->clearInterrupt();
}
