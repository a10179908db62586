#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ConfiguratorBackend;
class ConfiguratorBackendDirect;

// Where the program keeps its files, and the program's own configuration: the settings and the
// port list in conf.ini, the graph configuration in graphic.ini. GUI thread, except
// deviceConfigPath(), which port threads read while they save or load a device configuration.
//
// The port list and the graph model live in higher layers; they hand their serializers in at
// start-up. A serializer not installed writes and reads nothing.
class Configurator : public QObject
{
    Q_OBJECT

public:
    using Serializer = std::function<void(ConfiguratorBackend *backend)>;

    explicit Configurator(QObject *parent = nullptr);
    ~Configurator() override;

    // The configurator constructed last; null when none exists.
    static Configurator *instance();

    // Used in place of the Documents folder by configurators constructed afterwards (tests);
    // an empty text goes back to the real Documents folder.
    static void setDocumentsFolder(const QString &path);
    // The user data folder for a Documents folder: "HART Pelmix" inside it, or the program
    // folder when there is no Documents folder.
    static QString userDataPathFor(const QString &documents, const QString &applicationPath);

    static QString deviceConfigSuffix() { return QStringLiteral(".pelconf"); }

    // Every folder text ends with "/".
    const QString &userDataPath() const { return m_userDataPath; }
    const QString &applicationPath() const { return m_applicationPath; }
    QString devicesPath() const;
    // Codes as upper-case hexadecimal without leading zeros.
    QString manufacturerPath(quint16 manufacturerId) const;
    QString devicePath(quint16 manufacturerId, quint16 deviceType) const;
    QString confPath() const { return m_userDataPath + QLatin1String("conf.ini"); }
    QString graphicConfPath() const { return m_userDataPath + QLatin1String("graphic.ini"); }

    // The device configuration file chosen in the main window, for port actions 5 and 6.
    QString deviceConfigPath() const;
    void setDeviceConfigPath(const QString &path);

    void setPortsSerializer(Serializer serializer) { m_portsSerializer = std::move(serializer); }
    void setGraphicSerializer(Serializer serializer) { m_graphicSerializer = std::move(serializer); }
    void setGraphicChangedQuery(std::function<bool()> query) { m_graphicChanged = std::move(query); }

    ConfiguratorBackend *backend() const;

    // True when the file was written and put in place; otherwise saveError() tells why.
    bool saveConf();
    // A missing file or group keeps the current settings and gives an empty port list. A file that
    // cannot be read whole gives what it holds and is then kept aside (see keepDamaged).
    void loadConf();
    bool saveGraphicConf();
    void loadGraphicConf();
    // Closes the store after writing a file of the program's own; on failure saveError() gives
    // the file and the system's reason.
    bool closeSave();
    QString saveError() const;
    // On closing the main window: conf.ini when a setting changed and saving on close is on;
    // graphic.ini when the graph configuration changed; the menu files whose save failed earlier.
    // One text per file that could not be saved; empty when all went well.
    QStringList saveOnClose();

    // A damaged file is renamed to "<file>.damaged" (".damaged.2" and on when taken), so that
    // the next save neither overwrites it nor makes it the only backup; the log says so. The new
    // name, or empty when it stays where it is.
    static QString keepDamaged(const QString &fileName);
    // One log line naming the file and every value of it the store did not take; none when none.
    static void logReplaced(const QString &fileName, const QStringList &replaced);

private:
    void serializeConf(uchar mode);
    // Reads a file of the program's own through the serializer and keeps it aside when damaged;
    // the values the store refused are named in one line.
    void load(const QString &fileName, const QStringList &groups, const std::function<void()> &serialize);

    std::unique_ptr<ConfiguratorBackendDirect> m_backend;
    QString m_userDataPath;
    QString m_applicationPath;
    QString m_deviceConfigPath;
    QString m_saveError;
    mutable QMutex m_pathMutex;
    Serializer m_portsSerializer;
    Serializer m_graphicSerializer;
    std::function<bool()> m_graphicChanged;
};
