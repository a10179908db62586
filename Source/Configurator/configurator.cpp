/*
 * Works out the program's folders and moves conf.ini and graphic.ini between the live objects and
 * the backend. Saving and loading run the same serializer calls; the mode given to open() decides
 * the direction. A save ends in closeSave(), which closes the store and keeps the error text,
 * while a load goes through load(), which checks the file, closes it and only then sets a damaged
 * one aside. Both files share the one m_backend, so one must be closed before the next is opened.
 */
#include "configurator.h"

#include "configuratorbackenddirect.h"
#include "devicemenuconfig.h"
#include "modellog.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {
Configurator *s_instance = nullptr;
// Read only while a configurator is being constructed, so a later change does not move an existing
// one.
QString s_documentsFolder;

// No padding is added: 0x00E0 gives "E0/" and 0 gives "0/", so the folders on disk must be named
// the same way.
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
    // Needs m_applicationPath already set, since that is the fallback when there is no Documents
    // folder.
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
    // The hook captures this, so it must not outlive the object. The instance check keeps an older
    // configurator from removing the hook of one constructed later.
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

// For codes 0x26 and 0x0A the result ends in "devices/26/A/".
QString Configurator::devicePath(quint16 manufacturerId, quint16 deviceType) const
{
    return manufacturerPath(manufacturerId) + hexFolder(deviceType);
}

QString Configurator::deviceConfigPath() const
{
    // The text is copied into the return value while the lock is held, so setDeviceConfigPath()
    // cannot change it in the middle of the copy.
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
    // Opening also clears the error, the replaced values and the group state left by the previous
    // file.
    m_backend->open(mode, confPath());
    m_backend->readGroup(QStringLiteral("SETTINGS"));
    if (Settings *settings = Settings::instance())
        settings->serialize(m_backend.get());
    // In read mode this writes nothing; it drops the group's text and key path so that the next
    // group starts empty.
    m_backend->writeGroup();
    m_backend->readGroup(QStringLiteral("PORTS"));
    if (m_portsSerializer)
        m_portsSerializer(m_backend.get());
    m_backend->writeGroup();
}

bool Configurator::closeSave()
{
    // Closing comes first: in write mode it puts the new file in place, and that step can still
    // set the error text used below.
    const bool saved = m_backend->close();
    m_saveError = saved ? QString()
                        : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_backend->fileName()),
                                                       m_backend->errorString());
    return saved;
}

QString Configurator::saveError() const
{
    return m_saveError;
}

bool Configurator::saveConf()
{
    serializeConf(ConfiguratorBackend::ModeWrite);
    return closeSave();
}

QString Configurator::keepDamaged(const QString &fileName)
{
    QString kept = fileName + QLatin1String(".damaged");
    // exists() follows links and is false for a dangling one, hence the separate link test.
    for (int n = 2; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++n)
        kept = fileName + QLatin1String(".damaged.") + QString::number(n);
    // QFile::rename() does not overwrite an existing file, so a name taken since the loop makes it
    // fail and the damaged file stays where it is.
    if (!QFile::rename(fileName, kept)) {
        logError(tr("Файл %1 повреждён и прочитан не полностью; сохранить его копию не удалось")
                     .arg(QDir::toNativeSeparators(fileName)));
        return QString();
    }
    logError(tr("Файл %1 повреждён и прочитан не полностью; он сохранён как %2")
                 .arg(QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(kept)));
    return kept;
}

void Configurator::logReplaced(const QString &fileName, const QStringList &replaced)
{
    // One line for the file, however many values it names.
    if (!replaced.isEmpty())
        logError(tr("Файл %1: значения, которые программа не может взять, заменены значениями по умолчанию: %2")
                     .arg(QDir::toNativeSeparators(fileName), replaced.join(QLatin1String("; "))));
}

void Configurator::load(const QString &fileName, const QStringList &groups,
                        const std::function<void()> &serialize)
{
    serialize();
    // Must be asked before close(): once the file is closed, only a missing one counts as whole.
    const bool whole = m_backend->isWhole(groups);
    const QStringList replaced = m_backend->replacedValues();
    // Closed before keepDamaged() runs, as Windows refuses to rename a file that is still open.
    m_backend->close();
    if (!whole)
        keepDamaged(fileName);
    logReplaced(fileName, replaced);
}

void Configurator::loadConf()
{
    load(confPath(), {QStringLiteral("SETTINGS"), QStringLiteral("PORTS")},
         [this] { serializeConf(ConfiguratorBackend::ModeRead); });
}

bool Configurator::saveGraphicConf()
{
    // Without a graph model there is nothing to write, and an existing file must not be emptied.
    if (!m_graphicSerializer)
        return false;
    m_backend->open(ConfiguratorBackend::ModeWrite, graphicConfPath());
    m_graphicSerializer(m_backend.get());
    return closeSave();
}

void Configurator::loadGraphicConf()
{
    if (!m_graphicSerializer)
        return;
    load(graphicConfPath(), {QStringLiteral("COMMON")}, [this] {
        m_backend->open(ConfiguratorBackend::ModeRead, graphicConfPath());
        m_graphicSerializer(m_backend.get());
    });
}

QStringList Configurator::saveOnClose()
{
    QStringList failures;
    const Settings *settings = Settings::instance();
    // saveConf() stands last so that it runs only when the other conditions hold. Its error text
    // is taken at once, because the next closeSave() overwrites it.
    if (settings && settings->changed && settings->value(idIsSaveOnClose).toBool() && !saveConf())
        failures.append(saveError());
    if (m_graphicChanged && m_graphicChanged() && !saveGraphicConf())
        failures.append(saveError());
    failures += savePendingDeviceMenuConfigs();
    return failures;
}
