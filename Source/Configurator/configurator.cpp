#include "configurator.h"

#include "configuratorbackenddirect.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {
Configurator *s_instance = nullptr;
QString s_documentsFolder;

QString hexFolder(quint16 code)
{
    return QString::number(code, 16).toUpper() + QLatin1Char('/');
}
} // namespace

Configurator::Configurator(QObject *parent)
    : QObject(parent), m_backend(std::make_unique<ConfiguratorBackendDirect>())
{
    m_applicationPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString documents = s_documentsFolder.isEmpty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                  : s_documentsFolder;
    m_userDataPath = userDataPathFor(documents, m_applicationPath);
    // A folder that cannot be created is not reported here: saving into it fails later.
    QDir().mkpath(m_userDataPath);
    s_instance = this;
    // The settings' own question "Сохранить конфигурацию?" saves through here.
    if (Settings *settings = Settings::instance())
        settings->saveConfiguration = [this]() { return saveConf(); };
}

Configurator::~Configurator()
{
    if (Settings *settings = Settings::instance(); settings && s_instance == this)
        settings->saveConfiguration = nullptr;
    if (s_instance == this)
        s_instance = nullptr;
}

Configurator *Configurator::instance()
{
    return s_instance;
}

void Configurator::setDocumentsFolder(const QString &path)
{
    s_documentsFolder = path;
}

QString Configurator::userDataPathFor(const QString &documents, const QString &applicationPath)
{
    if (documents.isEmpty())
        return applicationPath;
    return documents + QLatin1String("/HART Pelmix/");
}

QString Configurator::devicesPath() const
{
    return m_applicationPath + QLatin1String("devices/");
}

QString Configurator::manufacturerPath(quint16 manufacturerId) const
{
    return devicesPath() + hexFolder(manufacturerId);
}

QString Configurator::devicePath(quint16 manufacturerId, quint16 deviceType) const
{
    return manufacturerPath(manufacturerId) + hexFolder(deviceType);
}

QString Configurator::deviceConfigPath() const
{
    QMutexLocker lock(&m_pathMutex);
    return m_deviceConfigPath;
}

void Configurator::setDeviceConfigPath(const QString &path)
{
    QMutexLocker lock(&m_pathMutex);
    m_deviceConfigPath = path;
}

ConfiguratorBackend *Configurator::backend() const
{
    return m_backend.get();
}

void Configurator::serializeConf(uchar mode)
{
    m_backend->open(mode, confPath());
    m_backend->readGroup(QStringLiteral("SETTINGS"));
    if (Settings *settings = Settings::instance())
        settings->serialize(m_backend.get());
    m_backend->writeGroup();
    m_backend->readGroup(QStringLiteral("PORTS"));
    if (m_portsSerializer)
        m_portsSerializer(m_backend.get());
    m_backend->writeGroup();
}

bool Configurator::saveConf()
{
    serializeConf(ConfiguratorBackend::ModeWrite);
    return m_backend->close();
}

void Configurator::loadConf()
{
    serializeConf(ConfiguratorBackend::ModeRead);
    m_backend->close();
}

bool Configurator::saveGraphicConf()
{
    // Without a graph model there is nothing to write, and an existing file must not be emptied.
    if (!m_graphicSerializer)
        return false;
    m_backend->open(ConfiguratorBackend::ModeWrite, graphicConfPath());
    m_graphicSerializer(m_backend.get());
    return m_backend->close();
}

void Configurator::loadGraphicConf()
{
    if (!m_graphicSerializer)
        return;
    m_backend->open(ConfiguratorBackend::ModeRead, graphicConfPath());
    m_graphicSerializer(m_backend.get());
    m_backend->close();
}

void Configurator::saveOnClose()
{
    const Settings *settings = Settings::instance();
    if (settings && settings->changed && settings->value(idIsSaveOnClose).toBool())
        saveConf();
    if (m_graphicChanged && m_graphicChanged())
        saveGraphicConf();
}
