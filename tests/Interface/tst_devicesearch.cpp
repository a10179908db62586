// The program's main road, end to end: the real main window over a simulated HART line named in
// conf.ini, a device search from the settings page, the devices in the device tree, port
// switching, and a port setting that the running worker takes.
#include "appicons.h"
#include "configurator.h"
#include "devicemodels.h"
#include "devicepagesteps.h"
#include "editfield.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "harthandler.h"
#include "hartsimulator.h"
#include "logrecorder.h"
#include "harttaskhandler.h"
#include "hbutton.h"
#include "hintspinbox.h"
#include "htableview.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "modeldevices.h"
#include "modelports.h"
#include "modelportsitemdelegate.h"
#include "openpage.h"
#include "porthandler.h"
#include "portparameters.h"
#include "prfield.h"
#include "screen.h"
#include "settings.h"
#include "systemhandler.h"
#include "tabdevice.h"
#include "tabport.h"
#include "tabsettings.h"
#include "testhartdevice.h"
#include "watchdog.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A device type that only this test registers: its procedure "Запрос" waits for its input window.
constexpr quint16 otherMaker = 0x0026;
constexpr quint16 askingType = 0x7777;
constexpr int askingProcedure = TestHartDevice::ProcedureAsks;

struct TreeRow
{
    QString text;
    int type;
    QList<TreeRow> children;
};

QList<TreeRow> treeRows(QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    QList<TreeRow> rows;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        rows.append(
            {index.data().toString(), index.data(ModelDevices::TypeRole).toInt(), treeRows(model, index)});
    }
    return rows;
}

QStringList texts(const QList<TreeRow> &rows)
{
    QStringList out;
    for (const TreeRow &row : rows)
        out << row.text;
    return out;
}

} // namespace

class TestDeviceSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void searchShowsDevicesInAddressOrder();
    void portPageTimeoutReachesTheWorker();
    void switchingOffDuringASearchIsPrompt();
    void searchWithoutPortsEndsAtOnce();
    void stopButtonWaitsForTheSearchToEnd();
    void switchingOffWhileAProcedureWaitsIsPrompt();
    void lineBackWithAnotherDeviceIsMarked();
    void readAllDuringASearchIsRefused();
    void symlinkedPortIsSearchedAfterARefresh();
    void portSettingsKeepTheDevicesAndTheirEdits();
    void droppingEditedDevicesIsAsked();

private:
    // conf.ini of a user who has the simulator's line as his one port, switched on; the port is
    // the simulator's own path unless another is given.
    void writeConf(int timeout, int searchLimit, bool switchedOn = true, const QString &portName = QString());
    void openWindow();
    ModelPorts *ports() const { return SystemHandler::instance()->modelPorts; }
    PortHandler *port() const { return ports()->ports().value(0, nullptr); }
    Screen *screen() const { return m_window->screen(); }
    template <typename Page> Page *openPage() const { return ::openPage<Page>(screen()); }
    void pressSearch();
    bool waitForSearchEnd(int ms);
    QPoint checkBoxPoint(int row) const;
    QPoint editButtonPoint(int row) const;
    HartDevice *deviceAt(int position);
    // Finds a device with an edit of its tag on its open page; the page, or null.
    TabDevice *searchAndEditTag();
    // Answers the next question box of the window with the button so named, recording its text.
    void answerNextQuestion(const QString &button);

    QStringList m_questions;

    QTemporaryDir m_documents;
    QString m_portName;
    QPointer<MainWindow> m_window;
    std::unique_ptr<HartSimulator> m_simulator;
};

void TestDeviceSearch::initTestCase()
{
    qRegisterMetaType<uchar>("uchar");
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_documents.isValid());
    Configurator::setDocumentsFolder(m_documents.path());
    DeviceModels::registerAll();
    HartDeviceBuilder::registerDevice<TestHartDevice>(otherMaker, askingType);
}

void TestDeviceSearch::init()
{
    m_questions.clear();
    QDir(m_documents.path()).removeRecursively();
    QDir().mkpath(m_documents.path() + QStringLiteral("/HART Pelmix"));
    m_simulator = std::make_unique<HartSimulator>();
    QVERIFY2(m_simulator->isOpen(), qPrintable(m_simulator->errorString()));
}

void TestDeviceSearch::cleanup()
{
    delete m_window;
    m_simulator.reset();
}

void TestDeviceSearch::writeConf(int timeout, int searchLimit, bool switchedOn, const QString &portName)
{
    m_portName = portName.isEmpty() ? m_simulator->portName() : portName;
    QFile file(m_documents.path() + QStringLiteral("/HART Pelmix/conf.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QString text = QStringLiteral("[SETTINGS]\n"
                                        "idReadAfterSearch=false\n"
                                        "idIsSaveOnClose=false\n"
                                        "prSearchMode=1\n"
                                        "prSearchLimit=%3\n"
                                        "[PORTS]\n"
                                        "portsCount=1\n"
                                        "p\\0\\name=Стенд\n"
                                        "p\\0\\portName=%1\n"
                                        "p\\0\\serialNumber=SIM1\n"
                                        "p\\0\\description=Симулятор\n"
                                        "p\\0\\check=%4\n"
                                        "p\\0\\type=1\n"
                                        "p\\0\\timeout=%2\n"
                                        "p\\0\\resend=0\n"
                                        "p\\0\\flow=0\n"
                                        "p\\0\\dynamicOpen=false\n"
                                        "p\\0\\logPortData=false\n")
                             .arg(m_portName)
                             .arg(timeout)
                             .arg(searchLimit)
                             .arg(switchedOn ? 1 : 0);
    file.write(text.toUtf8());
}

void TestDeviceSearch::openWindow()
{
    m_window = new MainWindow;
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(port());
    QCOMPARE(port()->settings().portName, m_portName);
    QTRY_VERIFY(port()->isWorkerAlive());
}

void TestDeviceSearch::pressSearch()
{
    TabSettings *page = openPage<TabSettings>();
    QVERIFY(page);
    QCOMPARE(page->searchButton()->text(), QStringLiteral("Поиск устройств"));
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    QCOMPARE(page->searchButton()->text(), QStringLiteral("Завершить поиск"));
    QVERIFY(!page->portList()->isEnabled());
    QVERIFY(!page->refreshButton()->isEnabled());
}

bool TestDeviceSearch::waitForSearchEnd(int ms)
{
    QSignalSpy finish(ports(), &ModelPorts::signalSeachFinish);
    if (!ports()->isSearching())
        return true;
    return finish.wait(ms);
}

QPoint TestDeviceSearch::checkBoxPoint(int row) const
{
    HTableView *list = openPage<TabSettings>()->portList();
    const QRect rect = list->visualRect(ports()->index(row, 0));
    const QStyleOption plain;
    const QRect indicator = list->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &plain);
    return QPoint(rect.left() + 3 + indicator.width() / 2 + 1, rect.center().y());
}

QPoint TestDeviceSearch::editButtonPoint(int row) const
{
    TabSettings *page = openPage<TabSettings>();
    return page->delegate()->buttonRect(page->portList()->visualRect(ports()->index(row, 0))).center();
}

HartDevice *TestDeviceSearch::deviceAt(int position)
{
    HartDevice *device = nullptr;
    QMutexLocker lock(&ports()->mutex());
    port()->withHartHandler([&](HartHandler *handler) {
        handler->lock();
        device = handler->devices().value(position, nullptr);
        handler->unlock();
    });
    return device;
}

void TestDeviceSearch::searchShowsDevicesInAddressOrder()
{
    // Added out of order: the tree follows the polling addresses.
    m_simulator->addDevice(SimulatedDevice::other(2, 0x0011, 0x1103, 3003));
    m_simulator->addDevice(SimulatedDevice::other(0, otherMaker, 0x2606, 1001));
    m_simulator->addDevice(SimulatedDevice::maker(1, 0xEB0C, 2002));
    writeConf(300, 1);
    openWindow();

    QElapsedTimer timer;
    timer.start();
    pressSearch();
    QVERIFY(waitForSearchEnd(60000));
    qInfo("search of addresses 0 to 15: %lld ms", timer.elapsed());

    // The page that showed the stop button was replaced by a fresh one.
    TabSettings *page = openPage<TabSettings>();
    QVERIFY(page);
    QCOMPARE(page->searchButton()->text(), QStringLiteral("Поиск устройств"));
    QVERIFY(page->portList()->isEnabled());

    ModelDevices *tree = m_window->deviceModel();
    const QList<TreeRow> top = treeRows(tree);
    QCOMPARE(texts(top), QStringList({"Настройки", "Стенд", "Монитор"}));
    QCOMPARE(texts(top.at(1).children), QStringList({"3051 Rosemount", "ТРЕЛ А-H", "FMU860 Endress+Hauser"}));
    QVERIFY(m_window->deviceTree()->isExpanded(tree->index(1, 0)));
    const QModelIndex first = tree->index(0, 0, tree->index(1, 0));
    QCOMPARE(first.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // Switching the port off in the port list ends its worker and empties the tree.
    QTest::mouseClick(page->portList()->viewport(), Qt::LeftButton, {}, checkBoxPoint(0));
    QVERIFY(!port()->settings().check);
    QVERIFY(!port()->isRunning());
    QCOMPARE(texts(treeRows(tree)), QStringList({"Настройки", "Монитор"}));

    // On again: a new worker, a port without devices until the next search.
    page = openPage<TabSettings>();
    QTest::mouseClick(page->portList()->viewport(), Qt::LeftButton, {}, checkBoxPoint(0));
    QVERIFY(port()->settings().check);
    QTRY_VERIFY(port()->isWorkerAlive());
    const QList<TreeRow> again = treeRows(tree);
    QCOMPARE(texts(again), QStringList({"Настройки", "Стенд", "Монитор"}));
    QVERIFY(again.at(1).children.isEmpty());
}

// Replies come 700 ms late: a search at the stored 300 ms timeout finds nothing; after the
// timeout is set to 1500 ms on the port page, the next search finds the device.
void TestDeviceSearch::portPageTimeoutReachesTheWorker()
{
    m_simulator->addDevice(SimulatedDevice::other(0, otherMaker, 0x2606, 1001));
    m_simulator->setFailure(Failure::delay(700));
    writeConf(300, 1);
    openWindow();

    // Only address 0, chosen on the settings page.
    auto *range =
        qobject_cast<QComboBox *>(openPage<TabSettings>()->addressRangeField()->field()->inputWidget());
    QVERIFY(range);
    range->setCurrentIndex(0);
    QCOMPARE(Settings::instance()->searchAddressLimit(), 0);

    pressSearch();
    QVERIFY(waitForSearchEnd(10000));
    ModelDevices *tree = m_window->deviceModel();
    QVERIFY(treeRows(tree).at(1).children.isEmpty());

    // The row's "Параметры" button opens the port page and clears the tree's current item.
    TabSettings *settingsPage = openPage<TabSettings>();
    QTest::mouseClick(settingsPage->portList()->viewport(), Qt::LeftButton, {}, editButtonPoint(0));
    TabPort *portPage = openPage<TabPort>();
    QVERIFY(portPage);
    QVERIFY(!m_window->deviceTree()->selectionModel()->currentIndex().isValid());
    QCOMPARE(portPage->rows().size(), 9);
    QCOMPARE(portPage->rows().at(1)->label()->text(), QStringLiteral("Таймаут, мс"));

    auto *timeout = qobject_cast<HIntSpinBox *>(portPage->rows().at(1)->field()->inputWidget());
    QVERIFY(timeout);
    QCOMPARE(timeout->value(), 300);
    timeout->setFocus();
    timeout->selectAll();
    QTest::keyClicks(timeout, QStringLiteral("1500"));
    QTest::keyClick(timeout, Qt::Key_Return);
    QCOMPARE(port()->settings().timeout, 1500);
    QVERIFY(Settings::instance()->portsChanged);
    // Applying rebuilt the port model and the tree; the port page stays open.
    QCOMPARE(openPage<TabPort>(), portPage);

    m_window->deviceTree()->setCurrentIndex(tree->index(0, 0));
    pressSearch();
    QVERIFY(waitForSearchEnd(10000));
    QCOMPARE(texts(treeRows(tree).at(1).children), QStringList({"3051 Rosemount"}));
}

// The port list is locked during a search, so the port is switched off through the port model as
// its check box does; the window must not wait for the search to run out.
void TestDeviceSearch::switchingOffDuringASearchIsPrompt()
{
    m_simulator->setFailure(FailureMode::Silence);
    writeConf(300, 2);
    openWindow();
    pressSearch();
    QVERIFY(m_simulator->waitForRequests(2, 5000));

    QSignalSpy finish(ports(), &ModelPorts::signalActionFinish);
    QElapsedTimer timer;
    timer.start();
    {
        Watchdog watchdog(5, "switching a searching port off");
        ports()->setData(ports()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    }
    QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!port()->isRunning());
    QTRY_COMPARE(finish.count(), 1);
    QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultInterrupted));
    QTRY_COMPARE(openPage<TabSettings>()->searchButton()->text(), QStringLiteral("Поиск устройств"));
}

void TestDeviceSearch::searchWithoutPortsEndsAtOnce()
{
    writeConf(300, 0, false);
    m_window = new MainWindow;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCOMPARE(ports()->switchedOnCount(), 0);

    QSignalSpy finish(ports(), &ModelPorts::signalActionFinish);
    TabSettings *page = openPage<TabSettings>();
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    QCOMPARE(finish.count(), 1);
    QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultError));
    TabSettings *fresh = openPage<TabSettings>();
    QVERIFY(fresh != page);
    QCOMPARE(fresh->searchButton()->text(), QStringLiteral("Поиск устройств"));
    QVERIFY(fresh->refreshButton()->isEnabled());
}

// The stop button interrupts the port; the page keeps the stop button until the port has
// reported, then a fresh page shows the start button.
void TestDeviceSearch::stopButtonWaitsForTheSearchToEnd()
{
    m_simulator->setFailure(FailureMode::Silence);
    writeConf(300, 2);
    openWindow();
    pressSearch();
    QVERIFY(m_simulator->waitForRequests(1, 5000));

    QSignalSpy finish(ports(), &ModelPorts::signalActionFinish);
    TabSettings *page = openPage<TabSettings>();
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    QCOMPARE(page->searchButton()->text(), QStringLiteral("Завершить поиск"));
    QVERIFY(finish.wait(3000));
    QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultInterrupted));
    QCOMPARE(openPage<TabSettings>()->searchButton()->text(), QStringLiteral("Поиск устройств"));
    QVERIFY(port()->isRunning());
}

void TestDeviceSearch::switchingOffWhileAProcedureWaitsIsPrompt()
{
    m_simulator->addDevice(SimulatedDevice::other(0, otherMaker, askingType, 4004));
    writeConf(300, 0);
    openWindow();
    pressSearch();
    QVERIFY(waitForSearchEnd(10000));
    HartDevice *device = deviceAt(0);
    QVERIFY(device);

    QSignalSpy asks(port(), &PortHandler::signalOpenActionMenu);
    QSignalSpy taskEnd(HartTaskHandler::instance(), &HartTaskHandler::signalTaskFinish);
    QVERIFY(HartTaskHandler::instance()->startFunction(device, askingProcedure));
    QVERIFY(asks.wait(5000));

    // The port list is usable while a procedure runs: its check box switches the port off.
    TabSettings *page = openPage<TabSettings>();
    QVERIFY(page->portList()->isEnabled());
    QElapsedTimer timer;
    timer.start();
    {
        Watchdog watchdog(5, "switching a port off while its procedure waits for input");
        QTest::mouseClick(page->portList()->viewport(), Qt::LeftButton, {}, checkBoxPoint(0));
    }
    QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!port()->isRunning());
    QTRY_COMPARE(taskEnd.count(), 1);
    QVERIFY(taskEnd.first().at(1).value<uchar>() != 0);
    QCOMPARE(texts(treeRows(m_window->deviceModel())), QStringList({"Настройки", "Монитор"}));
}

// The modem is pulled, and one with another device at the same address is plugged in on the same
// path: the tree and the open page of the device say so, and no value on the page shows as current.
void TestDeviceSearch::lineBackWithAnotherDeviceIsMarked()
{
    Watchdog dog(90);
    QTemporaryDir lines;
    const QString link = lines.filePath(QStringLiteral("modem"));
    m_simulator->addDevice(SimulatedDevice::maker(0, 0xEB0C, 2002));
    QVERIFY(m_simulator->linkPort(link));
    writeConf(300, 0, true, link);
    openWindow();
    pressSearch();
    QVERIFY(waitForSearchEnd(10000));
    ModelDevices *tree = m_window->deviceModel();
    const QModelIndex portRow = tree->index(1, 0);
    QCOMPARE(texts(treeRows(tree).at(1).children), QStringList({"ТРЕЛ А-H"}));

    m_window->deviceTree()->setCurrentIndex(tree->index(0, 0, portRow));
    QPointer<TabDevice> page = openPage<TabDevice>();
    QVERIFY(page);
    QVERIFY(page->presenceLabel()->isHidden());
    // The page reads its menu when it opens.
    HTableView *table = page->tableView();
    const auto shownIcons = [table] {
        QList<qint64> keys;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QIcon icon = table->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
            if (!icon.isNull())
                keys.append(icon.cacheKey());
        }
        return keys;
    };
    const AppIcons *icons = AppIcons::instance();
    const qint64 success = icons->icon(AppIcons::iconSuccess).cacheKey();
    const qint64 measured = icons->icon(AppIcons::iconMeasured).cacheKey();
    QTRY_VERIFY_WITH_TIMEOUT(shownIcons().contains(success), 10000);

    m_simulator.reset();
    QVERIFY(QFile::remove(link));
    QTRY_COMPARE_WITH_TIMEOUT(texts(treeRows(tree).at(1).children), QStringList({"ТРЕЛ А-H (нет связи)"}),
                              10000);

    m_simulator = std::make_unique<HartSimulator>();
    m_simulator->addDevice(SimulatedDevice::maker(0, 0xEB0C, 7007));
    QVERIFY(m_simulator->linkPort(link));
    QTRY_COMPARE_WITH_TIMEOUT(texts(treeRows(tree).at(1).children),
                              QStringList({"ТРЕЛ А-H (другое устройство)"}), 20000);
    const QModelIndex deviceRow = tree->index(0, 0, portRow);
    QCOMPARE(deviceRow.data(Qt::DecorationRole).value<QIcon>().cacheKey(),
             icons->icon(AppIcons::iconError).cacheKey());
    // The same page, now saying why its values are not current.
    QCOMPARE(openPage<TabDevice>(), page.data());
    QTRY_VERIFY(!page->presenceLabel()->isHidden());
    QCOMPARE(page->presenceLabel()->text(), HartDevice::presenceNotice(HartDevice::Presence::Replaced));
    const QList<qint64> marks = shownIcons();
    QVERIFY(!marks.isEmpty());
    QVERIFY(!marks.contains(success));
    QVERIFY(!marks.contains(measured));
}

// "Считать все данные" pressed while a search runs: refused with the reason; the search goes on,
// ends and says so, and the settings page returns to normal.
void TestDeviceSearch::readAllDuringASearchIsRefused()
{
    m_simulator->addDevice(SimulatedDevice::other(0, otherMaker, 0x2606, 1001));
    writeConf(300, 1);
    openWindow();
    LogRecorder log;

    // Before any device has been found a read-all reads nothing: no success.
    QSignalSpy finish(ports(), &ModelPorts::signalActionFinish);
    ports()->startReadAll();
    QCOMPARE(finish.size(), 1);
    QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultError));
    QCOMPARE(log.count(QStringLiteral("Нет найденных устройств: считывать нечего")), 1);
    QCOMPARE(m_simulator->requestCount(), 0);

    pressSearch();
    QVERIFY(m_simulator->waitForRequests(3, 5000));
    ports()->startReadAll();
    QCOMPARE(log.count(QStringLiteral("Задача «Чтение всех данных» не запущена: дождитесь завершения задачи "
                                      "«Поиск устройств»")),
             1);
    QVERIFY(ports()->isSearching());
    QVERIFY(waitForSearchEnd(60000));
    QTRY_COMPARE(log.count(QStringLiteral("Задача «Поиск устройств» успешно завершена")), 1);
    QCOMPARE(log.count(QStringLiteral("Задача «Чтение всех данных» успешно завершена")), 0);
    TabSettings *page = openPage<TabSettings>();
    QVERIFY(page);
    QCOMPARE(page->searchButton()->text(), QStringLiteral("Поиск устройств"));
    QVERIFY(page->portList()->isEnabled());
    QVERIFY(page->refreshButton()->isEnabled());

    // Once the search has ended the same press reads the device.
    ports()->startReadAll();
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("Задача «Чтение всех данных» успешно завершена")), 1,
                              20000);
}

TabDevice *TestDeviceSearch::searchAndEditTag()
{
    pressSearch();
    if (!waitForSearchEnd(10000) || !deviceAt(0))
        return nullptr;
    screen()->onOpenDevice(0, 0);
    TabDevice *page = DevicePageSteps::lastPage(m_window);
    if (!page || !DevicePageSteps::openMenu(page, QStringLiteral("Информация")) ||
        !DevicePageSteps::editValue(m_window, page, QStringLiteral("Тег"), QStringLiteral("EDITED")))
        return nullptr;
    // Back to the settings page, as the user goes to the port list.
    m_window->deviceTree()->setCurrentIndex(m_window->deviceModel()->index(0, 0));
    return page;
}

void TestDeviceSearch::answerNextQuestion(const QString &button)
{
    auto *timer = new QTimer(m_window);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [this, timer, button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->deleteLater();
        m_questions << box->text();
        for (QAbstractButton *candidate : box->buttons()) {
            if (candidate->text() == button) {
                candidate->click();
                return;
            }
        }
        box->reject();
    });
    timer->start();
}

// A modem named by a stable link (as under /dev/serial/by-id) that the system does not list:
// after "Обновить список портов" it is still a port, and the search finds its device.
void TestDeviceSearch::symlinkedPortIsSearchedAfterARefresh()
{
    QTemporaryDir lines;
    const QString link = lines.filePath(QStringLiteral("usb-modem-if00-port0"));
    m_simulator->addDevice(SimulatedDevice::maker(0, 0xEB0C, 2002));
    QVERIFY(m_simulator->linkPort(link));
    writeConf(300, 0, true, link);
    openWindow();

    TabSettings *page = openPage<TabSettings>();
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    QCOMPARE(port()->settings().portName, link);
    QVERIFY(!ports()->index(0, 0).data(ModelPorts::DetailsRole).toString().contains(QStringLiteral("нет в системе")));
    QTRY_VERIFY(port()->isWorkerAlive());

    LogRecorder log;
    pressSearch();
    QVERIFY(waitForSearchEnd(10000));
    QVERIFY(m_simulator->requestCount() > 0);
    QCOMPARE(texts(treeRows(m_window->deviceModel()).at(1).children), QStringList({"ТРЕЛ А-H"}));
    QTRY_COMPARE(log.count(QStringLiteral("Задача «Поиск устройств» успешно завершена")), 1);

    // Unplugged at the refresh, plugged in before the search: the search takes it.
    QVERIFY(QFile::remove(link));
    page = openPage<TabSettings>();
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    QVERIFY(port()->settings().absent);
    QVERIFY(ports()->index(0, 0).data(ModelPorts::DetailsRole).toString().contains(QStringLiteral("нет в системе")));
    QVERIFY(m_simulator->linkPort(link));
    m_simulator->clearRequests();
    log.clear();
    pressSearch();
    QVERIFY(waitForSearchEnd(10000));
    QVERIFY(m_simulator->requestCount() > 0);
    QCOMPARE(texts(treeRows(m_window->deviceModel()).at(1).children), QStringList({"ТРЕЛ А-H"}));
    QTRY_COMPARE(log.count(QStringLiteral("Задача «Поиск устройств» успешно завершена")), 1);
    QCOMPARE(openPage<TabSettings>()->searchButton()->text(), QStringLiteral("Поиск устройств"));
}

// Every setting of the port page reaches the running worker between exchanges; the devices found
// and the user's edit on one of them stay.
void TestDeviceSearch::portSettingsKeepTheDevicesAndTheirEdits()
{
    m_simulator->addDevice(SimulatedDevice::other(0, otherMaker, 0x2601, 0x0ABCDE));
    writeConf(300, 0);
    openWindow();
    QVERIFY(searchAndEditTag());
    QVERIFY(openPage<TabSettings>());
    HartDevice *device = deviceAt(0);
    const QString tag = m_simulator->device(0).tag;
    const QStringList found = texts(treeRows(m_window->deviceModel()).at(1).children);
    QCOMPARE(found.size(), 1);

    TabSettings *settingsPage = openPage<TabSettings>();
    QTest::mouseClick(settingsPage->portList()->viewport(), Qt::LeftButton, {}, editButtonPoint(0));
    TabPort *portPage = openPage<TabPort>();
    QVERIFY(portPage);
    const auto choose = [portPage](int row, const QString &text) {
        auto *box = qobject_cast<QComboBox *>(portPage->rows().at(row)->field()->inputWidget());
        QVERIFY(box);
        const int index = box->findText(text);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
    };
    choose(5, QStringLiteral("вкл"));
    choose(3, QStringLiteral("Открывать при передаче"));
    choose(4, QStringLiteral("RTS/CTS"));
    auto *timeout = qobject_cast<HIntSpinBox *>(portPage->rows().at(1)->field()->inputWidget());
    timeout->setFocus();
    timeout->selectAll();
    QTest::keyClicks(timeout, QStringLiteral("900"));
    QTest::keyClick(timeout, Qt::Key_Return);
    const PortSettings s = port()->settings();
    QVERIFY(s.logPortData);
    QVERIFY(s.dynamicOpen);
    QCOMPARE(int(s.flow), int(PortSettings::FlowHardware));
    QCOMPARE(s.timeout, 900);

    // The worker took the logging: the device's polls now show their bytes.
    bool logging = false;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QMutexLocker lock(&ports()->mutex());
            port()->withHartHandler([&logging](HartHandler *handler) { logging = handler->exchangeLogging(); });
            return logging;
        }(),
        5000);
    QCOMPARE(deviceAt(0), device);
    QCOMPARE(texts(treeRows(m_window->deviceModel()).at(1).children), found);
    QVERIFY(ports()->pendingEdits().join(QLatin1Char(' ')).contains(QStringLiteral("Тег")));
    // The device's page shows the edit still pending.
    screen()->onOpenDevice(0, 0);
    TabDevice *devicePage = DevicePageSteps::lastPage(m_window);
    QVERIFY(devicePage);
    QVERIFY(DevicePageSteps::openMenu(devicePage, QStringLiteral("Информация")));
    QCOMPARE(DevicePageSteps::valueText(devicePage->tableModel(), QStringLiteral("Тег")), QStringLiteral("EDITED"));
    QCOMPARE(m_simulator->device(0).tag, tag);
}

// A search or a refresh of the port list would drop a device holding an unwritten edit: the user
// is asked first; "Отмена" keeps everything, "Продолжить" goes on and the log names what went.
void TestDeviceSearch::droppingEditedDevicesIsAsked()
{
    m_simulator->addDevice(SimulatedDevice::other(0, otherMaker, 0x2601, 0x0ABCDE));
    writeConf(300, 0);
    openWindow();
    QVERIFY(searchAndEditTag());
    QVERIFY(openPage<TabSettings>());
    HartDevice *device = deviceAt(0);
    QVERIFY(device);

    TabSettings *page = openPage<TabSettings>();
    answerNextQuestion(QStringLiteral("Отмена"));
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    QCOMPARE(m_questions.size(), 1);
    QVERIFY2(m_questions.last().contains(QStringLiteral("Тег")), qPrintable(m_questions.last()));
    QCOMPARE(deviceAt(0), device);

    page = openPage<TabSettings>();
    answerNextQuestion(QStringLiteral("Отмена"));
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    QCOMPARE(m_questions.size(), 2);
    QVERIFY(!ports()->isSearching());
    QCOMPARE(page->searchButton()->text(), QStringLiteral("Поиск устройств"));
    QCOMPARE(deviceAt(0), device);

    // Switching the port off would drop it too.
    answerNextQuestion(QStringLiteral("Отмена"));
    QTest::mouseClick(page->portList()->viewport(), Qt::LeftButton, {}, checkBoxPoint(0));
    QCOMPARE(m_questions.size(), 3);
    QVERIFY(port()->settings().check);
    QCOMPARE(deviceAt(0), device);

    // So would another port name on the port page; refused, the page shows the port's own again.
    QTest::mouseClick(page->portList()->viewport(), Qt::LeftButton, {}, editButtonPoint(0));
    TabPort *portPage = openPage<TabPort>();
    QVERIFY(portPage);
    auto *name = qobject_cast<QComboBox *>(portPage->rows().at(6)->field()->inputWidget());
    QVERIFY(name);
    answerNextQuestion(QStringLiteral("Отмена"));
    name->setFocus();
    name->lineEdit()->selectAll();
    QTest::keyClicks(name->lineEdit(), QStringLiteral("/dev/pts/999"));
    QTest::keyClick(name->lineEdit(), Qt::Key_Return);
    QCOMPARE(m_questions.size(), 4);
    QCOMPARE(port()->settings().portName, m_portName);
    QTRY_COMPARE(name->currentText(), m_portName);
    QCOMPARE(deviceAt(0), device);

    m_window->deviceTree()->setCurrentIndex(m_window->deviceModel()->index(0, 0));
    page = openPage<TabSettings>();
    QVERIFY(page);
    LogRecorder log;
    answerNextQuestion(QStringLiteral("Продолжить"));
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    QCOMPARE(m_questions.size(), 5);
    QVERIFY(waitForSearchEnd(10000));
    bool named = false;
    for (const QString &text : log.texts())
        named = named || (text.contains(QStringLiteral("незаписанные изменения")) && text.contains(QStringLiteral("Тег")));
    QVERIFY2(named, qPrintable(log.texts().join(QLatin1Char('\n'))));
    QVERIFY(ports()->pendingEdits().isEmpty());
}

QTEST_MAIN(TestDeviceSearch)
#include "tst_devicesearch.moc"
