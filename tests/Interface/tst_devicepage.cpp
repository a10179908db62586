#include "appmodelparameters.h"
#include "configurator.h"
#include "devicemenuconfig.h"
#include "devicemodels.h"
#include "hartdevice.h"
#include "hartmenu.h"
#include "harttaskhandler.h"
#include "hbutton.h"
#include "htableview.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "modellog.h"
#include "modelmenu.h"
#include "modelports.h"
#include "screen.h"
#include "settings.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include "devicepagesteps.h"
#include "hartsimulator.h"

#include "parameterfloat.h"

#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace DevicePageSteps;

namespace {
const uchar actionSearch = 1;

bool logHasError(const QString &part)
{
    for (const ModelLogItem &item : ModelLog::instance()->items()) {
        if (item.level == 0 && item.text.contains(part))
            return true;
    }
    return false;
}
} // namespace

// The whole program, offscreen, against the simulated generic device: search, open the device's
// page, read a menu, edit and write a value.
class TestDevicePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readEditAndWrite();
    void searchAgainWhilePaintingClosesPage();
    void userMenuKeptForTheDeviceType();
    void namesReadWholeAtTheStartSize();
    void editKeptWhenAnotherMenuReads();
    void numberEditedDigitByDigitIsWritten();

private:
    TabDevice *page() const { return lastPage(m_window); }
    bool editValue(TabDevice *page, const QString &name, const QString &text)
    {
        return DevicePageSteps::editValue(m_window, page, name, text);
    }

    QTemporaryDir m_documents;
    std::unique_ptr<HartSimulator> m_simulator;
    QPointer<MainWindow> m_window;
};

void TestDevicePage::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_documents.isValid());
    Configurator::setDocumentsFolder(m_documents.path());
    DeviceModels::registerAll();
    m_window = new MainWindow;
    m_window->resize(1000, 700);
    m_window->show();
    Settings::instance()->setValue(idIsReadMenuAfterWrite, true);

    m_simulator = std::make_unique<HartSimulator>();
    QVERIFY(m_simulator->isOpen());
    SimulatedDevice device = SimulatedDevice::other(0, 0x26, 0x2601, 0x0ABCDE);
    // Four digits: an English or C system locale would group them.
    device.upperRange = 2500.0f;
    m_simulator->addDevice(device);
    listOnlyPort(m_simulator->portName());
    ModelPorts *ports = SystemHandler::instance()->modelPorts;
    QCOMPARE(ports->switchedOnCount(), 1);
}

void TestDevicePage::cleanupTestCase()
{
    delete m_window;
    m_simulator.reset();
}

void TestDevicePage::readEditAndWrite()
{
    ModelPorts *ports = SystemHandler::instance()->modelPorts;
    QSignalSpy finished(ports, &ModelPorts::signalActionFinish);
    ports->startSearch();
    QVERIFY(finished.wait(timeoutMs));
    QCOMPARE(finished.at(0).at(0).value<uchar>(), actionSearch);

    // Reading all data after the search locks the window; the page opens once it is free again.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->screen()->isEnabled(), timeoutMs);
    m_window->screen()->onOpenDevice(0, 0);
    QPointer<TabDevice> devicePage = page();
    QVERIFY(devicePage);

    // The menu reads itself when it is opened.
    QVERIFY(openMenu(devicePage, QStringLiteral("Информация")));
    AppModelParameters *model = devicePage->tableModel();
    const QString oldTag = m_simulator->device(0).tag;
    QCOMPARE(model->data(model->index(findRow(model, QStringLiteral("Тег")), 1)).toString(), oldTag);

    // A read-only value gets no editor.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->screen()->isEnabled(), timeoutMs);
    const QModelIndex fixed = model->index(findRow(model, QStringLiteral("Код модели")), 1);
    devicePage->tableView()->setCurrentIndex(fixed);
    devicePage->tableView()->edit(fixed);
    QVERIFY(!devicePage->tableView()->indexWidget(fixed));

    // Changed and written: the device holds the new tag, and the menu is read back.
    QVERIFY(editValue(devicePage, QStringLiteral("Тег"), QStringLiteral("PELMIX")));
    QVERIFY(devicePage->writeButton()->isEnabled());
    QTest::mouseClick(devicePage->writeButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_simulator->device(0).tag, QStringLiteral("PELMIX"), timeoutMs);
    QVERIFY(waitForTasks());
    QTRY_VERIFY_WITH_TIMEOUT(devicePage->currentMenu()->initState && model->readState(), timeoutMs);
    QVERIFY(waitForTasks());
    QCOMPARE(model->data(model->index(findRow(model, QStringLiteral("Тег")), 1)).toString(),
             QStringLiteral("PELMIX"));

    // A write the device refuses: the error is logged, the device keeps the old value, and the
    // page, after the read-back, keeps the typed one as the user's edit, still pending.
    m_simulator->setFailure(Failure::code(7, 18));
    QVERIFY(editValue(devicePage, QStringLiteral("Тег"), QStringLiteral("REFUSED")));
    QTest::mouseClick(devicePage->writeButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(logHasError(QStringLiteral("Команда 18 - ошибка 7")), timeoutMs);
    QVERIFY(waitForTasks());
    QTRY_VERIFY_WITH_TIMEOUT(devicePage->currentMenu()->initState && model->readState(), timeoutMs);
    QVERIFY(waitForTasks());
    QCOMPARE(m_simulator->device(0).tag, QStringLiteral("PELMIX"));
    QTRY_COMPARE(model->data(model->index(findRow(model, QStringLiteral("Тег")), 1)).toString(),
                 QStringLiteral("REFUSED"));
    QVERIFY(model->data(model->index(findRow(model, QStringLiteral("Тег")), 1), Qt::ForegroundRole).isValid());
    m_simulator->clearFailures();
}

void TestDevicePage::searchAgainWhilePaintingClosesPage()
{
    // The device is polled (measuring after a search is on) while its page paints its values.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->screen()->isEnabled(), timeoutMs);
    m_window->screen()->onOpenDevice(0, 0);
    QPointer<TabDevice> devicePage = page();
    QVERIFY(devicePage);
    QVERIFY(openMenu(devicePage, QStringLiteral("Переменные")));

    // A new search deletes the device in the port thread: the page must go without touching it.
    ModelPorts *ports = SystemHandler::instance()->modelPorts;
    QSignalSpy finished(ports, &ModelPorts::signalActionFinish);
    ports->startSearch();
    QElapsedTimer watchdog;
    watchdog.start();
    while (devicePage && watchdog.elapsed() < timeoutMs) {
        devicePage->tableView()->viewport()->repaint();
        devicePage->menuView()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    QVERIFY2(!devicePage, "the page did not go with its device");
    QVERIFY(finished.count() > 0 || finished.wait(timeoutMs));

    // The device found again has a page of its own.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->screen()->isEnabled(), timeoutMs);
    m_window->screen()->onOpenDevice(0, 0);
    QVERIFY(page());
    QVERIFY(openMenu(page(), QStringLiteral("Информация")));
}

void TestDevicePage::userMenuKeptForTheDeviceType()
{
    Settings::instance()->setValue(idSelectUserParameters, true);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->screen()->isEnabled(), timeoutMs);
    m_window->screen()->onOpenDevice(0, 0);
    QPointer<TabDevice> devicePage = page();
    QVERIFY(devicePage);
    QVERIFY(openMenu(devicePage, QStringLiteral("Информация")));
    AppModelParameters *model = devicePage->tableModel();
    QVERIFY(model->isCheckable());
    QVERIFY(model->setData(model->index(findRow(model, QStringLiteral("Тег")), 0), int(Qt::Checked),
                           Qt::CheckStateRole));
    QTRY_VERIFY(findMenu(devicePage->menuModel(), QStringLiteral("Пользовательское")).isValid());

    // Written to the device type's menu file.
    quint32 key = 0;
    SystemHandler::instance()->modelPorts->visitRunningPortDevices(
        [&](int, const QList<HartDevice *> &devices) {
            if (!devices.isEmpty())
                key = deviceMenuKey(devices.first()->manufacturerId(), devices.first()->expandedDeviceType());
        });
    QVERIFY(deviceMenuConfigPath(key).startsWith(m_documents.path()));
    MenuRefList stored;
    QVERIFY(loadDeviceMenuConfig(stored, key));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored, devicePage->menuModel()->configuration());

    // The device's page opened again starts with the user menu, which holds the tag.
    m_window->screen()->onOpenDevice(0, 0);
    QTRY_VERIFY(!devicePage);
    devicePage = page();
    QVERIFY(devicePage);
    const QModelIndex first = devicePage->menuModel()->index(0, 0);
    QCOMPARE(first.data().toString(), QStringLiteral("Пользовательское"));
    QVERIFY(openMenu(devicePage, QStringLiteral("Пользовательское")));
    model = devicePage->tableModel();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->data(model->index(0, 0)).toString(), QStringLiteral("Тег"));

    // Cleared in the user menu itself: the file is emptied.
    QVERIFY(model->setData(model->index(0, 0), int(Qt::Unchecked), Qt::CheckStateRole));
    QTRY_VERIFY(!findMenu(devicePage->menuModel(), QStringLiteral("Пользовательское")).isValid());
    QVERIFY(loadDeviceMenuConfig(stored, key));
    QVERIFY(stored.isEmpty());
    Settings::instance()->setValue(idSelectUserParameters, false);
}

// The first start, without stored sizes, on a laptop's screen: every parameter name of the generic
// device reads whole. (The status bits are sentences; no column holds them whole.)
void TestDevicePage::namesReadWholeAtTheStartSize()
{
    const QSize startSize = MainWindow::startSize(QRect(0, 0, 1366, 740));
    m_window->resize(startSize);
    ModelPorts *ports = SystemHandler::instance()->modelPorts;
    QSignalSpy finished(ports, &ModelPorts::signalActionFinish);
    ports->startSearch();
    QVERIFY(finished.wait(timeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->screen()->isEnabled(), timeoutMs);
    m_window->screen()->onOpenDevice(0, 0);
    QPointer<TabDevice> devicePage = page();
    QVERIFY(devicePage);
    QTRY_COMPARE(devicePage->window()->size(), startSize);
    HTableView *view = devicePage->tableView();
    const AppModelParameters *model = devicePage->tableModel();
    int names = 0;
    for (const QModelIndex &menu : collectModelIndexes(devicePage->menuModel())) {
        const QString menuName = menu.data().toString();
        if (menuName == QStringLiteral("Статусы"))
            continue;
        devicePage->menuView()->setCurrentIndex(menu);
        QTRY_VERIFY(devicePage->currentMenu() && devicePage->currentMenu()->name == menuName);
        QCoreApplication::processEvents();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex name = model->index(row, 0);
            const int needed = view->sizeHintForIndex(name).width();
            const int shown = view->columnWidth(0);
            QVERIFY2(shown >= needed, qPrintable(QStringLiteral("%1 / %2: %3 of %4 pixels")
                                                     .arg(menuName, name.data().toString())
                                                     .arg(shown)
                                                     .arg(needed)));
            ++names;
        }
    }
    QVERIFY(names > 20);
}

void TestDevicePage::editKeptWhenAnotherMenuReads()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_window->screen()->isEnabled(), timeoutMs);
    m_window->screen()->onOpenDevice(0, 0);
    QPointer<TabDevice> devicePage = page();
    QVERIFY(devicePage);
    QVERIFY(openMenu(devicePage, QStringLiteral("Конфигурация")));
    AppModelParameters *model = devicePage->tableModel();
    const int row = findRow(model, QStringLiteral("Демпфирование"));
    QVERIFY(row >= 0);
    auto *damping = static_cast<ParameterFloat *>(
        model->data(model->index(row, 0), AppModelParameters::ParameterRole).value<void *>());
    const float held = m_simulator->device(0).damping;
    QVERIFY(editValue(devicePage, QStringLiteral("Демпфирование"), QStringLiteral("4")));
    QCOMPARE(damping->value, 4.0f);

    // Another menu's read brings the damping's command again: the edit stays, still changed.
    QVERIFY(openMenu(devicePage, QStringLiteral("Информация")));
    m_simulator->clearRequests();
    QTest::mouseClick(devicePage->readButton(), Qt::LeftButton);
    QVERIFY(waitForTasks());
    QTRY_VERIFY_WITH_TIMEOUT(devicePage->currentMenu()->initState && model->readState(), timeoutMs);
    bool sent15 = false;
    for (const SimRequest &request : m_simulator->requests())
        sent15 = sent15 || request.command == 15;
    QVERIFY(sent15);
    QVERIFY(openMenu(devicePage, QStringLiteral("Конфигурация")));
    QCOMPARE(damping->value, 4.0f);
    QVERIFY(damping->isChanged());

    // Reading this very menu asks for the device's values: the edit goes.
    QTest::mouseClick(devicePage->readButton(), Qt::LeftButton);
    QVERIFY(waitForTasks());
    QTRY_VERIFY_WITH_TIMEOUT(devicePage->currentMenu()->initState && model->readState(), timeoutMs);
    QCOMPARE(damping->value, held);
    QVERIFY(!damping->isChanged());
}

// Under the C locale of the tests: one digit of 2500 changed in the table and written, as a user
// does it; the device holds the number that was typed.
void TestDevicePage::numberEditedDigitByDigitIsWritten()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_window->screen()->isEnabled(), timeoutMs);
    QPointer<TabDevice> devicePage = searchAndOpenFirst(m_window);
    QVERIFY(devicePage);
    QVERIFY(openMenu(devicePage, QStringLiteral("Конфигурация")));
    AppModelParameters *model = devicePage->tableModel();
    const QString name = QStringLiteral("Максимум преобразования PV");
    QVERIFY2(valueText(model, name).startsWith(QLatin1String("2500")), qPrintable(valueText(model, name)));

    const struct
    {
        int position;
        const char *digit;
        float written;
    } steps[] = {{3, "1", 2501.0f}, {0, "3", 3501.0f}};
    for (const auto &step : steps) {
        QTRY_VERIFY_WITH_TIMEOUT(m_window->screen()->isEnabled(), timeoutMs);
        const QModelIndex cell = model->index(findRow(model, name), 1);
        devicePage->tableView()->setCurrentIndex(cell);
        devicePage->tableView()->edit(cell);
        QWidget *editor = devicePage->tableView()->indexWidget(cell);
        auto *line = editor ? editor->findChild<QLineEdit *>() : nullptr;
        QVERIFY(line);
        line->deselect();
        line->setCursorPosition(step.position + 1);
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QLatin1String(step.digit));
        QTest::keyClick(line, Qt::Key_Return);
        QTest::mouseClick(devicePage->writeButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_simulator->device(0).upperRange, step.written, timeoutMs);
        QVERIFY(waitForTasks());
        QTRY_VERIFY_WITH_TIMEOUT(devicePage->currentMenu()->initState && model->readState(), timeoutMs);
    }
}

QTEST_MAIN(TestDevicePage)
#include "tst_devicepage.moc"
