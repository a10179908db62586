// Feeds arbitrary bytes to the INI-like file store's reader.
//
// The first byte chooses the case: 0 the bytes are a configuration file, read group by group with
// every kind of lookup; 1 they are the payload of a "@Variant(" value; 2 they are a text that is
// written as a value between two keys and a following group, which must all read back, so no
// value can break the line structure of a file.

#include "configuratorbackenddirect.h"
#include "parameters.h"
#include "settingsitem.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

const QString caption = QStringLiteral("fuzz");
QList<ListItem> items{{QStringLiteral("a"), 1}};

struct Fixture
{
    // In memory where possible: every save syncs its file to disk.
    QTemporaryDir dir{
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/fuzz_configstore-XXXXXX")};
    QString fileName = dir.filePath(QStringLiteral("conf.ini"));
    // One store for every input, as the program keeps one for its configuration files.
    ConfiguratorBackendDirect store;
    SharedTextList sharedTexts{16, 4};

    ParameterDouble d{&caption, 0.5, 1.8, 1};
    ParameterFloat f{&caption, NAN, NAN, 1};
    ParameterInt i{&caption, -10, 10, 1};
    ParameterEnum e{&caption, &items, 1};
    ParameterString s{&caption, 32, 1};
    ParameterStringEnum se{&caption, &sharedTexts, 1};
    ParameterTime t{&caption, 1};
    ParameterDate date{&caption, 1};
    ParameterDateTime dateTime{&caption, 1};
    ParameterHostAddress host{&caption, 1};
    ParameterPath path{&caption, 1};
    ParameterStyle style{&caption, 1};

    SettingsItem flag{true, QStringLiteral("idIsSaveOnClose")};
    SettingsItem number{250, QStringLiteral("idSplitterMain")};
    SettingsItem code{1u, QStringLiteral("idColorScheme")};
    SettingsItem bytes{QByteArray(), QStringLiteral("idGeometryMain")};
};

Fixture *fixture = nullptr;

void writeFile(const QByteArray &content)
{
    QFile file(fixture->fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        std::abort();
}

void readConfiguration(const QByteArray &content)
{
    writeFile(content);
    ConfiguratorBackendDirect &store = fixture->store;
    store.open(ConfiguratorBackend::ModeRead, fixture->fileName);
    // Out of file order and twice, so the search wraps around.
    for (const char *group : {"SETTINGS", "PORTS", "G0", "COMMON", "SETTINGS", "DEVICE"}) {
        store.readGroup(QLatin1String(group));
        const int count = store.valueInt(QStringLiteral("portsCount"), 0, 999, 0);
        store.beginGroup(QStringLiteral("p"), 0);
        for (int index = 0; index < qMin(count, 4); ++index) {
            store.setArrayIndex(index);
            QString name;
            store.string(QStringLiteral("portName"), name);
            store.valueInt(QStringLiteral("timeout"), 2000, 100000, 1);
        }
        store.endGroup();

        int key = 0;
        for (HParameter *p : std::initializer_list<HParameter *>{
                 &fixture->d, &fixture->f, &fixture->i, &fixture->e, &fixture->s, &fixture->se, &fixture->t,
                 &fixture->date, &fixture->dateTime, &fixture->host, &fixture->path, &fixture->style})
            store.parametr(QStringLiteral("v%1").arg(key++), p);
        for (SettingsItem *item : {&fixture->flag, &fixture->number, &fixture->code, &fixture->bytes})
            item->serialize(&store);
        store.writeGroup();
    }
    store.close();
}

void writeAndReadBack(const QByteArray &text)
{
    const QString value = QString::fromUtf8(text);
    ConfiguratorBackendDirect &store = fixture->store;
    store.open(ConfiguratorBackend::ModeWrite, fixture->fileName);
    store.readGroup(QStringLiteral("A"));
    store.saveString(QStringLiteral("k"), value);
    store.saveString(QStringLiteral("z"), QStringLiteral("z"));
    store.writeGroup();
    store.readGroup(QStringLiteral("B"));
    store.saveString(QStringLiteral("z"), QStringLiteral("b"));
    store.writeGroup();
    if (!store.close())
        std::abort();

    store.open(ConfiguratorBackend::ModeRead, fixture->fileName);
    QString k, z, b;
    store.readGroup(QStringLiteral("A"));
    store.string(QStringLiteral("z"), z);
    store.string(QStringLiteral("k"), k);
    store.writeGroup();
    store.readGroup(QStringLiteral("B"));
    store.string(QStringLiteral("z"), b);
    store.writeGroup();
    store.close();
    if (z != QLatin1String("z") || b != QLatin1String("b"))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Every missing key is reported on the debug output; that would drown the fuzzer's own output
    // and cost most of its time.
    QLoggingCategory::setFilterRules(QStringLiteral("pelmix.configstore.debug=false"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // Destroyed at exit, which removes the temporary folder.
    static Fixture instance;
    fixture = &instance;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    switch (data[0] % 3) {
    case 0:
        readConfiguration(input);
        break;
    case 1:
        ConfiguratorBackendDirect::textToValue(QStringLiteral("@Variant(") +
                                               QString::fromLatin1(input.constData(), input.size()) +
                                               QLatin1Char(')'));
        break;
    default:
        writeAndReadBack(input);
        break;
    }
    return 0;
}
