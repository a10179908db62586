// The port actions as a user meets them: the real main window over two simulated HART lines named
// in conf.ini, a search, a device page opened from the tree, and the menu entries that save and
// load a device configuration file, read and rewrite all data, and write the open device's
// settings into like devices. The file dialogs are replaced by a runner that names the file.
#include "configtestdevice.h"
#include "configurator.h"
#include "deviceconfigfile.h"
#include "devicemodels.h"
#include "haction.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "hartdevicecommon.h"
#include "hartdevicekey.h"
#include "hartdeviceserialentry.h"
#include "harthandler.h"
#include "hartsimulator.h"
#include "harttaskhandler.h"
#include "hbutton.h"
#include "hmenubar.h"
#include "hparameter.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "menuactioninput.h"
#include "modeldevices.h"
#include "modellog.h"
#include "modelports.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "porthandler.h"
#include "screen.h"
#include "settings.h"
#include "simbolka.h"
#include "simcommands.h"
#include "simmodels.h"
#include "systemhandler.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <mutex>

namespace {

// Rosemount's 644 and a second type of the same maker: no model of this program serves them, so
// the generic device does, with the universal and common-practice commands.
constexpr quint16 otherMaker = 0x26;
constexpr quint16 genericType = 0x2618;
constexpr quint16 secondType = 0x2619;
// A type that only this test registers: it has a serial-number procedure that asks for input.
constexpr quint16 numberedType = 0x7779;
constexpr int busy = 32;
constexpr int actionMs = 60000;
const QString configFilter = QStringLiteral("Конфигурация HART-устройства (*.pelconf)");

SimulatedDevice original(int address, quint16 type, quint32 id)
{
    SimulatedDevice device = SimulatedDevice::other(address, otherMaker, type, id);
    device.tag = QStringLiteral("ORIG");
    device.descriptor = QStringLiteral("ORIGINAL DESCR");
    device.message = QStringLiteral("ORIGINAL MESSAGE");
    device.finalAssembly = 4321;
    return device;
}

// Addresses above the devices answer command 0 with an error code: one short exchange each and
// never a device, so a search over 0 ... 15 stays quick.
void answerBusy(HartSimulator &sim, int from)
{
    for (int address = from; address <= 15; ++address) {
        sim.addDevice(SimulatedDevice::other(address, 0x99, 0x9999, quint32(0x500 + address)));
        Failure failure = Failure::code(busy, 0);
        failure.pollingAddress = address;
        sim.addFailure(failure);
    }
}

// The generic device also writes the units and damping of its device variables, which the
// simulator does not keep; they answer as a device does, with the data they took.
void acceptOtherWrites(HartSimulator &sim)
{
    for (int command : {53, 55}) {
        sim.setHandler(command, [](SimulatedDevice &, const QByteArray &data) {
            SimReply reply;
            reply.data = data;
            return reply;
        });
    }
}

int writeRequests(const HartSimulator &sim)
{
    int count = 0;
    for (const SimRequest &request : sim.requests()) {
        if (request.command == 6 || request.command == 17 || request.command == 18 || request.command == 19 ||
            request.command == 22)
            ++count;
    }
    return count;
}

bool logHas(const QString &text, int level)
{
    for (const ModelLogItem &item : ModelLog::instance()->items()) {
        if (item.text == text && item.level == level)
            return true;
    }
    return false;
}

QString logTexts()
{
    QStringList texts;
    for (const ModelLogItem &item : ModelLog::instance()->items())
        texts << item.text;
    return texts.join(QLatin1Char('\n'));
}

int logCount(const QString &text)
{
    int count = 0;
    for (const ModelLogItem &item : ModelLog::instance()->items())
        count += item.text == text ? 1 : 0;
    return count;
}

} // namespace

class TestDeviceConfigActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveChangeLoadRestoresDevice();
    void deviceLackingAReadSavesWhatItGave();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void cancelledDialogStartsNothing();
    void fileOfOneMeterIntoAnother();
    void writeSelectedCopiesToLikeDeviceOnSecondPort();
    void writeSelectedRefusedByLikeDevice();
    void actionOnDeletedDeviceFails();
    void serialNumbersWithoutWindow();
    void groupSerialNumbersFromTheMenu();

private:
    void writeConf(int searchLimit);
    void openWindow();
    bool search();
    ModelPorts *ports() const { return SystemHandler::instance()->modelPorts; }
    // Opens the device page of the device at this position of the port's list.
    bool openDevicePage(int port, int position);
    // Triggers the menu entry and waits for the end of the port action it starts; the overall
    // result, or -1 when the action did not end.
    int runEntry(int entry, uchar action);
    // The file dialogs name this file; the captions, folders and filters they were shown.
    void answerDialogsWith(const QString &file, const QString &filter = configFilter);

    QTemporaryDir m_documents;
    QPointer<MainWindow> m_window;
    std::unique_ptr<HartSimulator> m_simA;
    std::unique_ptr<HartSimulator> m_simB;
    QStringList m_dialogs;
};

void TestDeviceConfigActions::initTestCase()
{
    qRegisterMetaType<uchar>("uchar");
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_documents.isValid());
    Configurator::setDocumentsFolder(m_documents.path());
    DeviceModels::registerAll();
    HartDeviceBuilder::registerDevice<ConfigTestDevice>(otherMaker, numberedType);
}

void TestDeviceConfigActions::init()
{
    QDir(m_documents.path()).removeRecursively();
    QDir().mkpath(m_documents.path() + QStringLiteral("/HART Pelmix"));
    m_simA = std::make_unique<HartSimulator>();
    m_simB = std::make_unique<HartSimulator>();
    QVERIFY2(m_simA->isOpen(), qPrintable(m_simA->errorString()));
    QVERIFY2(m_simB->isOpen(), qPrintable(m_simB->errorString()));
    acceptOtherWrites(*m_simA);
    acceptOtherWrites(*m_simB);
    m_dialogs.clear();
}

void TestDeviceConfigActions::cleanup()
{
    delete m_window;
    m_simA.reset();
    m_simB.reset();
}

void TestDeviceConfigActions::writeConf(int searchLimit)
{
    QFile file(m_documents.path() + QStringLiteral("/HART Pelmix/conf.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QString text = QStringLiteral("[SETTINGS]\n"
                                  "idReadAfterSearch=false\n"
                                  "idMeasureAfterSearch=true\n"
                                  "idIsSaveOnClose=false\n"
                                  "prSearchMode=1\n"
                                  "prSearchLimit=%1\n"
                                  "[PORTS]\n"
                                  "portsCount=2\n")
                       .arg(searchLimit);
    const QString port = QStringLiteral("p\\%1\\name=%2\n"
                                        "p\\%1\\portName=%3\n"
                                        "p\\%1\\serialNumber=SIM%1\n"
                                        "p\\%1\\check=1\n"
                                        "p\\%1\\type=1\n"
                                        "p\\%1\\timeout=300\n"
                                        "p\\%1\\resend=0\n"
                                        "p\\%1\\flow=0\n"
                                        "p\\%1\\dynamicOpen=false\n"
                                        "p\\%1\\logPortData=false\n");
    text += port.arg(0).arg(QStringLiteral("Стенд А"), m_simA->portName());
    text += port.arg(1).arg(QStringLiteral("Стенд Б"), m_simB->portName());
    file.write(text.toUtf8());
}

void TestDeviceConfigActions::openWindow()
{
    m_window = new MainWindow;
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCOMPARE(ports()->ports().size(), 2);
    QTRY_VERIFY(ports()->ports().at(0)->isWorkerAlive() && ports()->ports().at(1)->isWorkerAlive());
    m_window->setFileDialogRunner(
        [](QWidget *, const QString &, const QString &, const QString &, bool) -> MainWindow::FileChoice {
            qFatal("A file dialog was opened without an answer");
            return {};
        });
}

bool TestDeviceConfigActions::search()
{
    QSignalSpy finish(ports(), &ModelPorts::signalSeachFinish);
    ports()->startSearch();
    return finish.wait(actionMs);
}

bool TestDeviceConfigActions::openDevicePage(int port, int position)
{
    ModelDevices *tree = m_window->deviceModel();
    for (int row = 0; row < tree->rowCount(); ++row) {
        const QModelIndex portIndex = tree->index(row, 0);
        if (portIndex.data(ModelDevices::PortPositionRole).toInt() != port || tree->rowCount(portIndex) == 0)
            continue;
        m_window->deviceTree()->setCurrentIndex(tree->index(position, 0, portIndex));
        return m_window->screen()->currentDevice() != nullptr;
    }
    return false;
}

int TestDeviceConfigActions::runEntry(int entry, uchar action)
{
    QSignalSpy finish(ports(), &ModelPorts::signalActionFinish);
    m_window->menu()->findAction(entry)->trigger();
    if (finish.isEmpty() && !finish.wait(actionMs))
        return -1;
    if (finish.first().at(0).value<uchar>() != action)
        return -2;
    // The window is usable again once the action has ended.
    if (!m_window->menuBar()->isEnabled())
        return -3;
    return finish.first().at(1).value<uchar>();
}

void TestDeviceConfigActions::answerDialogsWith(const QString &file, const QString &filter)
{
    m_window->setFileDialogRunner([this, file, filter](QWidget *parent, const QString &caption,
                                                       const QString &folder, const QString &offered,
                                                       bool save) {
        m_dialogs << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(caption, folder, offered, save ? "save" : "open")
                         .arg(parent == m_window ? "window" : "other");
        return MainWindow::FileChoice{file, filter};
    });
}

void TestDeviceConfigActions::saveChangeLoadRestoresDevice()
{
    m_simA->addDevice(original(0, genericType, 0x111111));
    writeConf(0);
    openWindow();
    QVERIFY(search());
    QVERIFY(openDevicePage(0, 0));

    // Typed without the suffix, with the configuration filter selected: the suffix is added.
    const QString folder = Configurator::instance()->userDataPath();
    const QString path = folder + QStringLiteral("/device.pelconf");
    answerDialogsWith(folder + QStringLiteral("/device"));
    QCOMPARE(runEntry(actionSaveDeviceConfig, PortHandler::ActionReadAndSave), 0);
    QCOMPARE(m_dialogs,
             QStringList(QStringLiteral("Сохранение конфигурации HART-устройства...|%1|%2|save|window")
                             .arg(folder, configFilter)));
    QVERIFY(QFile::exists(path));
    QTRY_VERIFY(logHas(QStringLiteral("Конфигурация HART-устройства сохранена в файл %1").arg(path), 1));

    m_simA->updateDevice(0, [](SimulatedDevice &d) {
        d.tag = QStringLiteral("CHANGED");
        d.descriptor = QStringLiteral("OTHER DESCR");
        d.message = QStringLiteral("SOMEBODY CHANGED IT");
        d.finalAssembly = 99;
        d.damping = 7.5f;
        d.longTag = QStringLiteral("CHANGED LONG TAG");
    });
    QCOMPARE(runEntry(actionReadAll, PortHandler::ActionReadAll), 0);

    // Loading puts the values into the device object only.
    m_dialogs.clear();
    answerDialogsWith(path);
    m_simA->clearRequests();
    QCOMPARE(runEntry(actionLoadDeviceConfig, PortHandler::ActionReadAndLoad), 0);
    QCOMPARE(m_dialogs,
             QStringList(QStringLiteral("Загрузка конфигурации HART-устройства...|%1|%2|open|window")
                             .arg(folder, configFilter)));
    QTRY_VERIFY(logHas(QStringLiteral("Конфигурация HART-устройства загружена из файла %1").arg(path), 1));
    QCOMPARE(writeRequests(*m_simA), 0);
    QCOMPARE(m_simA->device(0).tag, QStringLiteral("CHANGED"));

    QCOMPARE(runEntry(actionRewriteAll, PortHandler::ActionRewriteAll), 0);
    const SimulatedDevice restored = m_simA->device(0);
    QCOMPARE(restored.tag, QStringLiteral("ORIG"));
    QCOMPARE(restored.descriptor, QStringLiteral("ORIGINAL DESCR"));
    QCOMPARE(restored.message, QStringLiteral("ORIGINAL MESSAGE"));
    QCOMPARE(restored.finalAssembly, quint32(4321));
    QCOMPARE(restored.damping, 0.5f);
    QCOMPARE(restored.longTag, QStringLiteral("HART SIMULATOR"));
}

void TestDeviceConfigActions::deviceLackingAReadSavesWhatItGave()
{
    SimulatedDevice device = original(0, genericType, 0x121212);
    device.lackingCommands = {16};
    m_simA->addDevice(device);
    writeConf(0);
    openWindow();
    QVERIFY(search());
    QVERIFY(openDevicePage(0, 0));

    const QString path = Configurator::instance()->userDataPath() + QStringLiteral("/lacking.pelconf");
    answerDialogsWith(path);
    QCOMPARE(runEntry(actionSaveDeviceConfig, PortHandler::ActionReadAndSave), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    QVERIFY2(saved.contains(QStringLiteral("infoCommon.info_tag=ORIG")), qPrintable(saved));
    // The assembly number never came: the file holds no made-up value for it.
    QVERIFY2(!saved.contains(QStringLiteral("info_asm_number")), qPrintable(saved));

    // Nor is one written back into the device.
    m_simA->clearRequests();
    QCOMPARE(runEntry(actionRewriteAll, PortHandler::ActionRewriteAll), 0);
    for (const SimRequest &request : m_simA->requests())
        QVERIFY(request.command != 19);
    QCOMPARE(m_simA->device(0).finalAssembly, quint32(4321));
    QCOMPARE(m_simA->device(0).tag, QStringLiteral("ORIG"));
}

void TestDeviceConfigActions::refusedFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    const QString foreign = QStringLiteral("Файл не содержит данные для выбранного устройства!");
    // What a device of another type or maker would have saved.
    QTest::newRow("other type") << QByteArray(
                                       "[DEVICE]\ninfoCommon.info_device_type=9753\n"
                                       "infoCommon.info_manufacture_id=38\ninfoCommon.info_tag=FOREIGN\n\n")
                                << foreign;
    QTest::newRow("not a configuration") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << foreign;
    // The tag comes before the damaged value: nothing at all may be taken.
    QTest::newRow("damaged value") << QByteArray(
                                          "[DEVICE]\ninfoCommon.info_device_type=9752\n"
                                          "infoCommon.info_manufacture_id=38\ninfoCommon.info_tag=FOREIGN\n"
                                          "infoCommon.info_pv_damping=fast\n\n")
                                   << QStringLiteral("Файл повреждён: недопустимое значение параметра "
                                                     "«Демпфирование»: infoCommon.info_pv_damping=fast");
}

void TestDeviceConfigActions::refusedFileChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    m_simA->addDevice(original(0, genericType, 0x222222));
    writeConf(0);
    openWindow();
    QVERIFY(search());
    QVERIFY(openDevicePage(0, 0));

    const QString path = m_documents.filePath(QStringLiteral("foreign.pelconf"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    answerDialogsWith(path);
    m_simA->clearRequests();
    QCOMPARE(runEntry(actionLoadDeviceConfig, PortHandler::ActionReadAndLoad), 1);
    QTRY_VERIFY2(logHas(message, 0), qPrintable(logTexts()));
    QVERIFY(logHas(QStringLiteral("Ошибка загрузки конфигурации HART-устройства из файла %1").arg(path), 0));
    QCOMPARE(writeRequests(*m_simA), 0);

    // The device object keeps what the device gave: no value waits to be written.
    int checked = 0;
    QStringList changed;
    ports()->visitRunningPortDevices([&](int, const QList<HartDevice *> &devices) {
        for (HartDevice *device : devices) {
            QList<HParameter *> all, unread;
            QVERIFY(collectDeviceParameters(device, all, unread));
            QVERIFY(unread.isEmpty());
            std::lock_guard<std::mutex> lock(device->valueMutex);
            for (const HParameter *parameter : qAsConst(all)) {
                ++checked;
                if (parameter->isChanged())
                    changed << QString::fromLatin1(parameter->key);
            }
        }
    });
    QVERIFY(checked > 2);
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char(' '))));
}

void TestDeviceConfigActions::cancelledDialogStartsNothing()
{
    m_simA->addDevice(original(0, genericType, 0x333333));
    writeConf(0);
    openWindow();
    QVERIFY(search());
    QVERIFY(openDevicePage(0, 0));
    answerDialogsWith(QString());
    QSignalSpy start(ports(), &ModelPorts::signalActionStart);
    for (int entry : {actionSaveDeviceConfig, actionLoadDeviceConfig})
        m_window->menu()->findAction(entry)->trigger();
    QCOMPARE(m_dialogs.size(), 2);
    QVERIFY(start.isEmpty());
    QVERIFY(
        QDir(Configurator::instance()->userDataPath()).entryList({QStringLiteral("*.pelconf")}).isEmpty());
}

// The user's road with two БОЛК-А on one line: the first one's file, the second one's page,
// "Загрузить параметры текущего устройства...", "Записать". The settings move; the second meter
// keeps its address and its tag, and the next search finds both.
void TestDeviceConfigActions::fileOfOneMeterIntoAnother()
{
    SimulatedDevice first = SimModels::make(SimBolkA::deviceType, 0, 0x0B0001);
    first.tag = QStringLiteral("LEVEL-A");
    first.damping = 2.5f;
    m_simA->addDevice(first);
    SimulatedDevice second = SimModels::make(SimBolkA::deviceType, 1, 0x0B0002);
    second.tag = QStringLiteral("LEVEL-B");
    m_simA->addDevice(second);
    answerBusy(*m_simA, 2);
    answerBusy(*m_simB, 0);
    writeConf(1);
    openWindow();
    QVERIFY(search());
    QVERIFY(openDevicePage(0, 0));
    const QString path = Configurator::instance()->userDataPath() + QStringLiteral("/level-a.pelconf");
    answerDialogsWith(path);
    QCOMPARE(runEntry(actionSaveDeviceConfig, PortHandler::ActionReadAndSave), 0);

    QVERIFY(openDevicePage(0, 1));
    QCOMPARE(m_window->screen()->currentDevice()->pollingAddress(), 1);
    QCOMPARE(runEntry(actionLoadDeviceConfig, PortHandler::ActionReadAndLoad), 0);
    HButton *write = nullptr;
    for (HButton *button : m_window->screen()->findChildren<HButton *>()) {
        if (button->text() == QStringLiteral("Записать") && button->isVisible())
            write = button;
    }
    QVERIFY(write);
    QTRY_VERIFY(write->isEnabled());
    QTest::mouseClick(write, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_simA->device(1).damping, 2.5f, actionMs);
    QTRY_COMPARE_WITH_TIMEOUT(HartTaskHandler::instance()->taskCount(), 0, actionMs);
    QCOMPARE(m_simA->device(1).pollingAddress, 1);
    QCOMPARE(m_simA->device(1).tag, QStringLiteral("LEVEL-B"));
    QCOMPARE(m_simA->device(0).pollingAddress, 0);

    QVERIFY(search());
    int found = 0;
    ports()->visitRunningPortDevices(
        [&found](int, const QList<HartDevice *> &devices) { found += devices.size(); });
    QCOMPARE(found, 2);
}

void TestDeviceConfigActions::writeSelectedCopiesToLikeDeviceOnSecondPort()
{
    SimulatedDevice source = original(0, genericType, 0x0A0A0A);
    source.tag = QStringLiteral("SOURCE");
    source.message = QStringLiteral("COPIED MESSAGE");
    source.finalAssembly = 777;
    source.damping = 4.5f;
    source.upperRange = 250.0f;
    m_simA->addDevice(source);
    answerBusy(*m_simA, 1);
    // The like device sits at another address than the selected one.
    m_simB->addDevice(original(2, genericType, 0x0B0B0B));
    m_simB->addDevice(SimulatedDevice::maker(1, 0xEB0C, 0x0C0C0C));
    m_simB->addDevice(original(0, secondType, 0x0D0D0D));
    answerBusy(*m_simB, 3);
    writeConf(1);
    openWindow();
    QVERIFY(search());
    QVERIFY(openDevicePage(0, 0));

    m_simA->clearRequests();
    m_simB->clearRequests();
    QCOMPARE(runEntry(actionWriteSelected, PortHandler::ActionWriteSelected), 0);

    const SimulatedDevice copy = m_simB->device(0);
    QCOMPARE(copy.damping, 4.5f);
    QCOMPARE(copy.upperRange, 250.0f);
    // The settings are copied, what names the instrument is not: two devices on the plant would
    // share a tag, or one would move onto another device's polling address.
    QCOMPARE(copy.tag, QStringLiteral("ORIG"));
    QCOMPARE(copy.message, QStringLiteral("ORIGINAL MESSAGE"));
    QCOMPARE(copy.finalAssembly, quint32(4321));
    QCOMPARE(copy.pollingAddress, 2);
    QCOMPARE(m_simB->device(2).pollingAddress, 0);
    // Neither the selected device nor the unlike ones are written.
    QCOMPARE(writeRequests(*m_simA), 0);
    QCOMPARE(m_simB->device(1).tag, QStringLiteral("SIM"));
    QCOMPARE(m_simB->device(2).tag, QStringLiteral("ORIG"));
    QTRY_COMPARE(logCount(QStringLiteral("Пропуск устройства - не соответсвует код производителя")), 1);
    QCOMPARE(logCount(QStringLiteral("Пропуск устройства - не соответсвует тип устройства")), 1);
    QVERIFY(logHas(QStringLiteral("Пропуск устройства - не соответсвует код производителя"), 4));
}

// The like device refuses the damping (write-protected): the action ends with an error that
// names it, the status bar does not call it done, and the copied damping stays an edit on that
// device while its value is what it holds. The range, taken, is its own now.
void TestDeviceConfigActions::writeSelectedRefusedByLikeDevice()
{
    SimulatedDevice source = original(0, genericType, 0x1A1A1A);
    source.damping = 4.5f;
    source.upperRange = 250.0f;
    m_simA->addDevice(source);
    m_simB->addDevice(original(0, genericType, 0x1B1B1B));
    m_simB->addFailure(Failure::code(7, 34));
    writeConf(0);
    openWindow();
    QVERIFY(search());
    QVERIFY(openDevicePage(0, 0));

    QCOMPARE(runEntry(actionWriteSelected, PortHandler::ActionWriteSelected), int(PortHandler::ResultError));
    QCOMPARE(m_simB->device(0).damping, 0.5f);
    QCOMPARE(m_simB->device(0).upperRange, 250.0f);
    HartDeviceCommon *like = nullptr;
    ports()->visitRunningPortDevices([&like](int port, const QList<HartDevice *> &devices) {
        if (port == 1 && !devices.isEmpty())
            like = dynamic_cast<HartDeviceCommon *>(devices.first());
    });
    QVERIFY(like);
    ParameterFloat *damping = like->infoCommon.info_pv_damping;
    ParameterFloat *upper = like->infoCommon.info_pv_range_val_hi;
    {
        std::lock_guard<std::mutex> values(like->valueMutex);
        QCOMPARE(damping->deviceValue(), 0.5f);
        QCOMPARE(damping->value, 4.5f);
        QVERIFY(damping->isChanged());
        QCOMPARE(upper->deviceValue(), 250.0f);
        QVERIFY(!upper->isChanged());
    }
    QTRY_VERIFY(logHas(QStringLiteral("Настройки не записаны в устройство «%1» (адрес 0)").arg(like->modelName), 0));
    QTRY_VERIFY(logHas(QStringLiteral("Задача «Запись выбранных настроек» завершена с ошибкой!"), 0));
    QCOMPARE(logCount(QStringLiteral("Задача «Запись выбранных настроек» успешно завершена")), 0);
}

void TestDeviceConfigActions::actionOnDeletedDeviceFails()
{
    m_simA->addDevice(original(0, genericType, 0x444444));
    writeConf(0);
    openWindow();
    QVERIFY(search());
    QVERIFY(openDevicePage(0, 0));
    HartDevice *opened = m_window->screen()->currentDevice();

    // Switching the port off and on again deletes the device object; the worker starts without
    // devices, so nothing can have taken the old one's place.
    const QModelIndex row = ports()->index(0, 0);
    QVERIFY(ports()->setData(row, Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(ports()->setData(row, Qt::Checked, Qt::CheckStateRole));
    QTRY_VERIFY(ports()->ports().at(0)->isWorkerAlive());
    for (uchar action : {PortHandler::ActionReadAndSave, PortHandler::ActionWriteSelected}) {
        QSignalSpy finish(ports(), &ModelPorts::signalActionFinish);
        if (action == PortHandler::ActionReadAndSave)
            ports()->startReadAndSave(opened);
        else
            ports()->startWriteSelected(opened);
        QVERIFY(!finish.isEmpty() || finish.wait(actionMs));
        QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultError));
    }
    QTRY_VERIFY(logHas(QStringLiteral("Выбранно некорректное устройство!"), 0));
}

void TestDeviceConfigActions::serialNumbersWithoutWindow()
{
    m_simA->addDevice(original(0, numberedType, 0x0F0F0F));
    m_simB->addDevice(original(0, numberedType, 0x101010));
    writeConf(0);
    openWindow();
    QVERIFY(search());

    // As the group window makes them: one entry per device, by key.
    std::vector<std::unique_ptr<HartDeviceSpecItem>> owned;
    QList<HartDeviceSpecItem *> items;
    int number = 1001;
    ports()->visitRunningPortDevices([&](int, const QList<HartDevice *> &devices) {
        for (HartDevice *device : devices) {
            owned.emplace_back(new HartDeviceSpecItem(HartDeviceKey::of(*device), QStringLiteral("№")));
            owned.back()->value->setValue(number);
            number += 1001;
            items.append(owned.back().get());
        }
    });
    QCOMPARE(items.size(), 2);

    int windows = 0;
    ports()->setActionMenuOpener([&windows](const HartActionInputPtr &) { ++windows; });
    QSignalSpy finish(ports(), &ModelPorts::signalActionFinish);
    ports()->startSerialNumberWrite(&items);
    QVERIFY(finish.wait(actionMs));
    QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultSuccess));
    QCOMPARE(windows, 0);
    QCOMPARE(m_simA->device(0).finalAssembly, quint32(1001));
    QCOMPARE(m_simB->device(0).finalAssembly, quint32(2002));
}

// The user's road: the menu entry, the group window over two lines, a start number, "Записать".
void TestDeviceConfigActions::groupSerialNumbersFromTheMenu()
{
    m_simA->addDevice(original(0, numberedType, 0x0F0F0F));
    m_simB->addDevice(original(0, numberedType, 0x101010));
    writeConf(0);
    openWindow();
    QVERIFY(search());

    Settings::instance()->extendedMode = true;
    m_window->menu()->findAction(actionGroupSerialNumbers)->trigger();
    Settings::instance()->extendedMode = false;
    MenuActionInput *group = m_window->findChild<MenuActionInput *>();
    QVERIFY(group);
    QCOMPARE(group->windowTitle(), QString("Групповая запись серийных номеров"));
    HMenuBar *bar = m_window->menu();
    QCOMPARE(bar->serialNumberEntries().size(), 2);
    // One device a port: the row names the port and the model, without an address; the number is
    // the device's present id.
    QCOMPARE(*bar->serialNumberEntries()[0]->value->name(),
             ports()->ports().at(0)->settings().displayName() + ": «" + ConfigTestDevice().modelName + "»");
    QCOMPARE(bar->serialNumberEntries()[1]->value->value(), 0x101010);

    // A start too high for both devices to get a 24-bit id of their own is moved down.
    bar->serialNumberStart()->setValue(0xFFFFFF);
    QVERIFY(QMetaObject::invokeMethod(bar, "onSerialNumberStartChange"));
    QCOMPARE(bar->serialNumberStart()->value(), 0xFFFFFE);
    QCOMPARE(bar->serialNumberEntries()[0]->value->value(), 0xFFFFFE);
    QCOMPARE(bar->serialNumberEntries()[1]->value->value(), 0xFFFFFF);

    // The start number edited in the window: its binding numbers the rows.
    bar->serialNumberStart()->setValue(100);
    QVERIFY(QMetaObject::invokeMethod(bar, "onSerialNumberStartChange"));
    QCOMPARE(bar->serialNumberEntries()[0]->value->value(), 100);
    QCOMPARE(bar->serialNumberEntries()[1]->value->value(), 101);

    QSignalSpy finish(ports(), &ModelPorts::signalActionFinish);
    HButton *write = nullptr;
    for (HButton *button : group->findChildren<HButton *>()) {
        if (button->text() == "Записать")
            write = button;
    }
    QVERIFY(write);
    QTest::mouseClick(write, Qt::LeftButton);
    QVERIFY(finish.wait(actionMs));
    QCOMPARE(finish.size(), 1);
    QCOMPARE(finish.first().at(0).value<uchar>(), uchar(PortHandler::ActionSerialNumbers));
    QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultSuccess));
    QCOMPARE(m_simA->device(0).finalAssembly, quint32(100));
    QCOMPARE(m_simB->device(0).finalAssembly, quint32(101));
}

QTEST_MAIN(TestDeviceConfigActions)
#include "tst_deviceconfigactions.moc"
