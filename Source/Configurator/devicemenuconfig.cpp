/*
 * Keeps each device type's user parameter list in memory and mirrors it to an INI file of its own.
 * A read looks in the cache first and goes to the file only on a miss, while a change enters the
 * cache before it is written. One serializing function serves both directions, the mode of the
 * opened store choosing between them. A list whose write fails is also held in a second map, from
 * which a later call tries again.
 */
#include "devicemenuconfig.h"

#include "configurator.h"
#include "configuratorbackend.h"
#include "modellog.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QStringList>

namespace {

// A few device types are open at a time; the cache starts over rather than grow.
constexpr int cacheLimit = 5;
// Upper bound handed to the store with refMenuCount, for reading and writing alike.
constexpr int maxEntries = 999;

const QString groupName = QStringLiteral("MENU");

// Function-local, so the map is built at its first use and lives until the program ends.
QMap<quint32, MenuRefList> &cache()
{
    static QMap<quint32, MenuRefList> lists;
    return lists;
}

// Lists whose file could not be written, kept until a write succeeds.
QMap<quint32, MenuRefList> &pending()
{
    static QMap<quint32, MenuRefList> lists;
    return lists;
}

// Runs before an insertion and compares with "greater than", so six lists can be held at once;
// with six present the map is emptied and the new one starts it again. Clearing ends every
// reference handed out by deviceMenuConfig.
void makeRoom()
{
    if (cache().size() > cacheLimit)
        cache().clear();
}

// Each number is followed by a semicolon, the last one too: 3, 0, 12 becomes "3;0;12;". An empty
// path gives an empty text.
QString pathText(const QVector<int> &path)
{
    QString text;
    for (int number : path)
        text += QString::number(number) + QLatin1Char(';');
    return text;
}

// False, with an empty path, when a part is no number: a path read as 0 would lead to another menu.
bool pathFromText(const QString &text, QVector<int> &path)
{
    // "3;0;12;" splits into four parts, the last one empty, and the loop drops it. An empty text
    // loses its only part and counts as a valid empty path, whereas the gap in "3;;12" stays and
    // fails the conversion.
    QStringList parts = text.split(QLatin1Char(';'));
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    path.clear();
    path.reserve(parts.size());
    for (const QString &part : qAsConst(parts)) {
        bool ok = false;
        path.append(part.toInt(&ok));
        if (!ok) {
            path.clear();
            return false;
        }
    }
    return true;
}

} // namespace

quint32 deviceMenuKey(quint16 manufacturerId, quint16 deviceType)
{
    // The cast comes before the shift because a quint16 would be promoted to a signed int. Maker
    // 0x0011 and type 0x1234 give 0x00111234.
    return quint32(manufacturerId) << 16 | deviceType;
}

QString deviceMenuConfigPath(quint32 key)
{
    const Configurator *configurator = Configurator::instance();
    if (!configurator)
        return QString();
    // Joined without a separator, so userDataPath() has to end with a slash.
    const QString folder = configurator->userDataPath() + QLatin1String("DeviceConfig/");
    QDir().mkpath(folder);
    // Hexadecimal without leading zeros: key 0x00111234 is stored in "111234.ini".
    return folder + QString::number(key, 16) + QLatin1String(".ini");
}

void serializeDeviceMenuConfig(ConfiguratorBackend *store, MenuRefList &list)
{
    const bool writing = store->isWriting();
    store->readGroup(groupName);
    if (writing)
        store->writeGroupBuffer(groupName);
    // When writing, the count comes from the list; when reading, it comes from the file and sizes
    // the list, so that list[n] below exists.
    const int count = store->valueInt(QStringLiteral("refMenuCount"), list.size(), maxEntries, 0);
    if (!writing)
        list.resize(count);
    store->beginGroup(QStringLiteral("m"), 0);
    for (int n = 0; n < count; ++n) {
        store->setArrayIndex(n);
        MenuRef &entry = list[n];
        if (writing) {
            store->saveString(QStringLiteral("p"), pathText(entry.path));
            store->saveString(QStringLiteral("i"), QString::number(entry.index));
        } else {
            QString path;
            QString index;
            store->loadString(QStringLiteral("p"), path);
            store->loadString(QStringLiteral("i"), index);
            // An entry that cannot be read stays in the list and out of the menu, as one that
            // does not resolve for the device.
            bool indexOk = false;
            // A failed toInt gives 0, which would pass for a real index; the flag tells the two
            // apart, and such an entry gets -1, as a negative one does.
            entry.index = index.trimmed().toInt(&indexOk);
            if (!pathFromText(path, entry.path))
                store->noteReplaced(QStringLiteral("p"), path, QCoreApplication::translate("DeviceMenuConfig", "не взято"));
            if (!indexOk || entry.index < 0) {
                store->noteReplaced(QStringLiteral("i"), index, QCoreApplication::translate("DeviceMenuConfig", "не взято"));
                entry.index = -1;
            }
        }
    }
    store->endGroup();
    store->writeGroup();
}

bool saveDeviceMenuConfig(const MenuRefList &list, quint32 key)
{
    Configurator *configurator = Configurator::instance();
    if (!configurator)
        return false;
    ConfiguratorBackend *store = configurator->backend();
    store->open(ConfiguratorBackend::ModeWrite, deviceMenuConfigPath(key));
    // The serializer takes a changeable list because reading fills it, hence the copy of the const
    // one.
    MenuRefList copy = list;
    serializeDeviceMenuConfig(store, copy);
    return configurator->closeSave();
}

bool loadDeviceMenuConfig(MenuRefList &list, quint32 key)
{
    Configurator *configurator = Configurator::instance();
    if (!configurator)
        return false;
    ConfiguratorBackend *store = configurator->backend();
    const QString path = deviceMenuConfigPath(key);
    store->open(ConfiguratorBackend::ModeRead, path);
    serializeDeviceMenuConfig(store, list);
    // The replaced values are collected while the store is still open on this file.
    Configurator::logReplaced(path, store->replacedValues());
    return store->close();
}

const MenuRefList &deviceMenuConfig(quint16 manufacturerId, quint16 deviceType)
{
    const quint32 key = deviceMenuKey(manufacturerId, deviceType);
    auto found = cache().find(key);
    if (found != cache().end())
        return found.value();
    MenuRefList list;
    loadDeviceMenuConfig(list, key);
    makeRoom();
    // Also an empty list, so that a missing file is not looked for again.
    return cache().insert(key, list).value();
}

void setDeviceMenuConfig(quint16 manufacturerId, quint16 deviceType, const MenuRefList &list)
{
    const quint32 key = deviceMenuKey(manufacturerId, deviceType);
    // Room is made before the list is copied in, so the argument must not be a reference into the
    // cache: clearing would destroy it first.
    makeRoom();
    cache().insert(key, list);
    if (saveDeviceMenuConfig(list, key)) {
        pending().remove(key);
        return;
    }
    // Checked before the insertion below, so repeated failures of one file log once. A successful
    // write removes the key, and the next failure is logged again.
    if (!pending().contains(key)) {
        if (const Configurator *configurator = Configurator::instance())
            logError(
                QCoreApplication::translate("DeviceMenuConfig", "Ошибка сохранения меню пользователя: %1")
                    .arg(configurator->saveError()));
    }
    pending().insert(key, list);
}

QStringList savePendingDeviceMenuConfigs()
{
    QStringList failures;
    // Iterates over a copy, since a successful write removes its entry from the map itself.
    const QMap<quint32, MenuRefList> lists = pending();
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        if (saveDeviceMenuConfig(it.value(), it.key()))
            pending().remove(it.key());
        else
            failures.append(Configurator::instance()->saveError());
    }
    return failures;
}
