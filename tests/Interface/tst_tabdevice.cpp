#include "appearancesetup.h"
#include "appicons.h"
#include "appmodelparameters.h"
#include "appstyle.h"
#include "devicemodels.h"
#include "deviceunknown.h"
#include "hartdevice.h"
#include "harthandler.h"
#include "hartmenu.h"
#include "hartresponsecode.h"
#include "harttaskhandler.h"
#include "hbutton.h"
#include "htableview.h"
#include "htreeview.h"
#include "menuref.h"
#include "modelmenu.h"
#include "parameters.h"
#include "settings.h"
#include "tabdevice.h"

#include "hartsimulator.h"
#include "portrunner.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QtTest>
#include <memory>

namespace {
constexpr int readTimeoutMs = 20000;

int findRow(const AppModelParameters *model, const QString &name)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row, 0)).toString() == name)
            return row;
    }
    return -1;
}

QModelIndex findMenu(const ModelMenu *model, const QString &name)
{
    for (const QModelIndex &index : collectModelIndexes(const_cast<ModelMenu *>(model))) {
        if (index.data().toString() == name)
            return index;
    }
    return QModelIndex();
}
} // namespace

// The device page over a real port worker and the simulated generic device.
class TestTabDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void menuReadsItselfAndTagIsWritten();
    void readOnlyValueHasNoEditor();
    void refusedWriteShowsErrorAndDeviceKeepsValue();
    void longTagOutsideLatin1IsNeverSent();
    void failedReadDoesNotRestartItself();
    void tickedValueJoinsUserMenu();
    void draggedRowMovesItsOwnItemPastHiddenOnes();
    void searchWhilePaintingDetachesPage();
    void chosenMenuStartsAtItsTop();

private:
    HartDevice *currentDevice();
    TabDevice *openPage();
    bool openMenu(const QString &name);
    bool editValue(const QString &name, const QString &text);
    bool waitForIdle(int timeoutMs = readTimeoutMs);

    std::unique_ptr<HartTaskHandler> m_tasks;
    std::unique_ptr<HartSimulator> m_sim;
    std::unique_ptr<PortRunner> m_port;
    QPointer<TabDevice> m_page;
};

void TestTabDevice::initTestCase()
{
    setupAppearance();
    initDefaultResponseCodes();
    DeviceModels::registerAll();
    Settings *settings = Settings::instance();
    settings->setValue(idIsReadMenuAfterWrite, true);
    settings->setValue(idSelectUserParameters, true);
    settings->prSearchLimit.setValue(0);
    settings->prSearchMode.setValue(0);
    m_tasks = std::make_unique<HartTaskHandler>();

    m_sim = std::make_unique<HartSimulator>();
    QVERIFY(m_sim->isOpen());
    m_sim->addDevice(SimulatedDevice::other(0, 0x26, 0x2601, 0x123456));
    PortRunner::Options options;
    options.resend = 0;
    m_port = std::make_unique<PortRunner>(m_sim->portName(), options);
    m_tasks->setPortWalker([this](const HartTaskHandler::PortVisitor &visit) { m_port->visit(visit); });
    // The delay is the port thread's to read: set it there, before the servicing starts.
    QVERIFY(m_port->run([](HartHandler &handler) {
        QVERIFY(handler.search());
        for (HartDevice *device : handler.devices())
            device->interCommandDelay = 10;
    }));
    QVERIFY(currentDevice());
    m_port->setServicing(true);
}

void TestTabDevice::init()
{
    m_sim->clearFailures();
    Settings::instance()->setValue(idIsReadMenuAfterWrite, true);
}

void TestTabDevice::cleanup()
{
    delete m_page;
    QVERIFY(waitForIdle());
}

void TestTabDevice::cleanupTestCase()
{
    m_port.reset();
    m_sim.reset();
}

HartDevice *TestTabDevice::currentDevice()
{
    HartDevice *device = nullptr;
    m_port->visit([&](HartHandler *handler) {
        handler->lock();
        const QList<HartDevice *> devices = handler->devices();
        device = devices.isEmpty() ? nullptr : devices.first();
        handler->unlock();
    });
    return device;
}

TabDevice *TestTabDevice::openPage()
{
    // As the page host does: the device list is held while the page registers for its end.
    m_port->visit([&](HartHandler *handler) {
        handler->lock();
        const QList<HartDevice *> devices = handler->devices();
        if (!devices.isEmpty())
            m_page = new TabDevice(devices.first(), nullptr);
        handler->unlock();
    });
    if (m_page) {
        m_page->resize(900, 600);
        m_page->show();
    }
    return m_page;
}

bool TestTabDevice::openMenu(const QString &name)
{
    const QModelIndex index = findMenu(m_page->menuModel(), name);
    if (!index.isValid())
        return false;
    m_page->menuView()->setCurrentIndex(index);
    if (!QTest::qWaitFor([&] { return m_page->currentMenu() && m_page->currentMenu()->name == name; }, 5000))
        return false;
    // Read, and shown as read: the finish notice reaches the page queued.
    if (!QTest::qWaitFor(
            [&] { return m_page->currentMenu()->initState && m_page->tableModel()->readState(); },
            readTimeoutMs))
        return false;
    return waitForIdle();
}

bool TestTabDevice::waitForIdle(int timeoutMs)
{
    const bool idle = QTest::qWaitFor([&] { return m_tasks->taskCount() == 0; }, timeoutMs);
    // The finish notice reaches the page queued.
    QCoreApplication::processEvents();
    return idle;
}

bool TestTabDevice::editValue(const QString &name, const QString &text)
{
    AppModelParameters *model = m_page->tableModel();
    const int row = findRow(model, name);
    if (row < 0)
        return false;
    const QModelIndex cell = model->index(row, 1);
    // The table opens its editor when the current cell changes.
    m_page->tableView()->setCurrentIndex(cell);
    if (!m_page->tableView()->indexWidget(cell))
        m_page->tableView()->edit(cell);
    QWidget *editor = m_page->tableView()->indexWidget(cell);
    if (!editor)
        return false;
    auto *line = editor->findChild<QLineEdit *>();
    if (!line)
        return false;
    line->selectAll();
    // QTest types ASCII only; other letters arrive as a typed-in text would.
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        QTest::keyClicks(line, text);
    else
        line->insert(text);
    QTest::keyClick(line, Qt::Key_Return);
    // The view closes the editor from the event loop, as it does for a user.
    return QTest::qWaitFor([&] { return !m_page->tableView()->indexWidget(cell); }, 5000);
}

void TestTabDevice::menuReadsItselfAndTagIsWritten()
{
    QVERIFY(openPage());
    QVERIFY(openMenu(QStringLiteral("Информация")));
    AppModelParameters *model = m_page->tableModel();
    const int tagRow = findRow(model, QStringLiteral("Тег"));
    QVERIFY(tagRow >= 0);
    QCOMPARE(model->data(model->index(tagRow, 1)).toString(), m_sim->device(0).tag);
    QVERIFY(m_page->writeButton()->isEnabled());

    // Packed ASCII has no lower case: the editor writes it in capitals.
    QVERIFY(editValue(QStringLiteral("Тег"), QStringLiteral("newtag")));
    QCOMPARE(model->data(model->index(tagRow, 1)).toString(), QStringLiteral("NEWTAG"));
    // Changed and not yet written.
    QCOMPARE(model->data(model->index(tagRow, 1), Qt::ForegroundRole).value<QColor>(),
             AppStyle::instance()->color(2));

    QTest::mouseClick(m_page->writeButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->device(0).tag, QStringLiteral("NEWTAG"), readTimeoutMs);
    QVERIFY(waitForIdle());
    // Read back after the write: no longer changed.
    QTRY_VERIFY_WITH_TIMEOUT(m_page->currentMenu()->initState && model->readState(), readTimeoutMs);
    QVERIFY(waitForIdle());
    const int row = findRow(model, QStringLiteral("Тег"));
    QCOMPARE(model->data(model->index(row, 1)).toString(), QStringLiteral("NEWTAG"));
    QVERIFY(!model->data(model->index(row, 1), Qt::ForegroundRole).isValid());
}

void TestTabDevice::readOnlyValueHasNoEditor()
{
    QVERIFY(openPage());
    QVERIFY(openMenu(QStringLiteral("Информация")));
    AppModelParameters *model = m_page->tableModel();
    const int row = findRow(model, QStringLiteral("Код модели"));
    QVERIFY(row >= 0);
    const QModelIndex cell = model->index(row, 1);
    const QString before = model->data(cell).toString();
    m_page->tableView()->setCurrentIndex(cell);
    QVERIFY(!m_page->tableView()->indexWidget(cell));
    m_page->tableView()->edit(cell);
    QVERIFY(!m_page->tableView()->indexWidget(cell));
    QCOMPARE(model->data(cell).toString(), before);
}

void TestTabDevice::refusedWriteShowsErrorAndDeviceKeepsValue()
{
    // Without the read-back the error stays on the value.
    Settings::instance()->setValue(idIsReadMenuAfterWrite, false);
    QVERIFY(openPage());
    QVERIFY(openMenu(QStringLiteral("Информация")));
    const QString kept = m_sim->device(0).tag;
    m_sim->setFailure(Failure::code(7, 18));

    QVERIFY(editValue(QStringLiteral("Тег"), QStringLiteral("REFUSED")));
    QTest::mouseClick(m_page->writeButton(), Qt::LeftButton);
    QVERIFY(waitForIdle());

    AppModelParameters *model = m_page->tableModel();
    int row = findRow(model, QStringLiteral("Тег"));
    QTRY_COMPARE(model->data(model->index(row, 0), Qt::DecorationRole).value<QIcon>().cacheKey(),
                 AppIcons::instance()->icon(AppIcons::iconError).cacheKey());
    const QString tooltip = model->data(model->index(row, 0), Qt::ToolTipRole).toString();
    QVERIFY2(tooltip.contains(QStringLiteral("ошибка 7")), qPrintable(tooltip));
    QCOMPARE(m_sim->device(0).tag, kept);

    // Read again, the device's own value comes back.
    m_sim->clearFailures();
    QTest::mouseClick(m_page->readButton(), Qt::LeftButton);
    QVERIFY(waitForIdle());
    row = findRow(model, QStringLiteral("Тег"));
    QTRY_COMPARE(model->data(model->index(row, 1)).toString(), kept);
}

void TestTabDevice::longTagOutsideLatin1IsNeverSent()
{
    QVERIFY(openPage());
    QVERIFY(openMenu(QStringLiteral("Информация")));
    const QString longTag = QStringLiteral("M\u00FChle 7");
    QVERIFY(editValue(QStringLiteral("Длинный Тег"), longTag));
    // The assembly number's field holds 24 bits: far more than three digits.
    QVERIFY(editValue(QStringLiteral("Номер сборки"), QStringLiteral("123456")));
    QTest::mouseClick(m_page->writeButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->device(0).longTag, longTag, readTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->device(0).finalAssembly, 123456u, readTimeoutMs);
    QVERIFY(waitForIdle());
    QTRY_VERIFY_WITH_TIMEOUT(m_page->currentMenu()->initState && m_page->tableModel()->readState(),
                             readTimeoutMs);
    QVERIFY(waitForIdle());

    // Cyrillic has no Latin-1 code: the editor refuses it and says why.
    Settings::instance()->setValue(idIsReadMenuAfterWrite, false);
    QVERIFY(editValue(QStringLiteral("Длинный Тег"), QStringLiteral("Датчик")));
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = m_page->window()->findChild<QMessageBox *>()));
    QVERIFY2(box->text().contains(QStringLiteral("«Длинный Тег»")) &&
                 box->text().contains(QStringLiteral("Latin-1")),
             qPrintable(box->text()));
    box->close();
    AppModelParameters *model = m_page->tableModel();
    QCOMPARE(model->data(model->index(findRow(model, QStringLiteral("Длинный Тег")), 1)).toString(), longTag);

    // A value that arrives otherwise (a configuration file) is refused before sending, never
    // sent as "??????", and the log names it.
    HartDevice *device = currentDevice();
    QVERIFY(m_port->run([device](HartHandler &) {
        std::lock_guard<std::mutex> lock(device->valueMutex);
        HParameter *longTag = static_cast<DeviceUnknown *>(device)->infoCommon.info_long_tag;
        static_cast<ParameterString *>(longTag)->setText(QStringLiteral("Датчик"));
        longTag->markEdited(); // a file the user loaded gives the user's edits
    }));
    m_sim->clearRequests();
    QTest::mouseClick(m_page->writeButton(), Qt::LeftButton);
    QVERIFY(waitForIdle());
    const int row = findRow(model, QStringLiteral("Длинный Тег"));
    QTRY_COMPARE(model->data(model->index(row, 0), Qt::DecorationRole).value<QIcon>().cacheKey(),
                 AppIcons::instance()->icon(AppIcons::iconError).cacheKey());
    const QString tooltip = model->data(model->index(row, 0), Qt::ToolTipRole).toString();
    QCOMPARE(tooltip,
             QStringLiteral("Команда 22 - ошибка формирования запроса: значение параметра «Длинный Тег» "
                            "не может быть передано!"));
    for (const SimRequest &request : m_sim->requests())
        QVERIFY(request.command != 22);
    QCOMPARE(m_sim->device(0).longTag, longTag);
}

void TestTabDevice::failedReadDoesNotRestartItself()
{
    QVERIFY(openPage());
    QVERIFY(waitForIdle());
    m_port->visit([](HartHandler *handler) {
        handler->lock();
        for (HartMenu *menu : handler->devices().first()->menus)
            menu->setInitState(false);
        handler->unlock();
    });
    m_sim->setFailure(FailureMode::Silence);
    const int before = m_sim->requestCount();
    m_page->menuView()->setCurrentIndex(findMenu(m_page->menuModel(), QStringLiteral("Переменные")));
    QTRY_VERIFY(m_page->currentMenu() && m_page->currentMenu()->name == QStringLiteral("Переменные"));
    QVERIFY(m_sim->requestCount() > before || m_tasks->taskCount() > 0);
    QVERIFY(waitForIdle());
    QVERIFY(!m_page->currentMenu()->initState);
    QVERIFY(!m_page->writeButton()->isEnabled());
    // The refresh after the failed read started nothing.
    QCoreApplication::processEvents();
    QCOMPARE(m_tasks->taskCount(), 0);

    // Selecting the menu again does read it.
    m_sim->clearFailures();
    m_page->menuView()->setCurrentIndex(findMenu(m_page->menuModel(), QStringLiteral("Информация")));
    QVERIFY(openMenu(QStringLiteral("Переменные")));
}

void TestTabDevice::tickedValueJoinsUserMenu()
{
    QVERIFY(openPage());
    QVERIFY(openMenu(QStringLiteral("Информация")));
    AppModelParameters *model = m_page->tableModel();
    QVERIFY(model->isCheckable());
    const int row = findRow(model, QStringLiteral("Тег"));
    QVERIFY(row >= 0);
    // The table may be rebuilt once the user menu appears: keep the parameter, not the row.
    const HParameter *ticked = model->row(row)->parameter;
    QVERIFY(model->setData(model->index(row, 0), int(Qt::Checked), Qt::CheckStateRole));
    QTRY_VERIFY(findMenu(m_page->menuModel(), QStringLiteral("Пользовательское")).isValid());
    QCOMPARE(ModelMenu::userMenu()->items.size(), 1);
    QCOMPARE(static_cast<const HParameter *>(ModelMenu::userMenu()->items.first().parameter()), ticked);

    // Cleared again in the user menu itself.
    QVERIFY(openMenu(QStringLiteral("Пользовательское")));
    QCOMPARE(model->rowCount(), 1);
    QVERIFY(model->setData(model->index(0, 0), int(Qt::Unchecked), Qt::CheckStateRole));
    QTRY_VERIFY(ModelMenu::userMenu()->items.isEmpty());
}

void TestTabDevice::draggedRowMovesItsOwnItemPastHiddenOnes()
{
    QVERIFY(openPage());
    QVERIFY(openMenu(QStringLiteral("Информация")));
    AppModelParameters *model = m_page->tableModel();
    const QStringList names{QStringLiteral("Тег"), QStringLiteral("Длинный Тег"),
                            QStringLiteral("Номер сборки")};
    QList<HParameter *> picked;
    for (const QString &name : names) {
        const int row = findRow(model, name);
        QVERIFY(row >= 0);
        picked.append(model->row(row)->parameter);
        QVERIFY(model->setData(model->index(row, 0), int(Qt::Checked), Qt::CheckStateRole));
    }
    QTRY_VERIFY(findMenu(m_page->menuModel(), QStringLiteral("Пользовательское")).isValid());
    const auto order = [] {
        QList<HParameter *> items;
        for (const HartMenuItem &item : ModelMenu::userMenu()->items)
            items.append(item.parameter());
        return items;
    };
    QCOMPARE(order(), picked);

    // The first value is hidden: the user menu shows two rows for its three items.
    m_port->visit([&](HartHandler *handler) {
        handler->lock();
        picked.first()->setHidden(true);
        handler->unlock();
    });
    QVERIFY(openMenu(QStringLiteral("Пользовательское")));
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->row(0)->parameter, picked.at(1));

    // Row 0 dropped on row 1 moves its own item behind the third one, and so its stored entry.
    const MenuRefList before = m_page->menuModel()->configuration();
    QCOMPARE(before.size(), 3);
    emit model->signalMoveItems(0, 1);
    QCOMPARE(order(), (QList<HParameter *>{picked.at(0), picked.at(2), picked.at(1)}));
    QCOMPARE(m_page->menuModel()->configuration(), (MenuRefList{before.at(0), before.at(2), before.at(1)}));
    // A drop between rows has no target row and moves nothing.
    emit model->signalMoveItems(0, -1);
    QCOMPARE(order(), (QList<HParameter *>{picked.at(0), picked.at(2), picked.at(1)}));

    m_port->visit([&](HartHandler *handler) {
        handler->lock();
        picked.first()->setHidden(false);
        handler->unlock();
    });
    QVERIFY(waitForIdle());
    m_page->showMenu(ModelMenu::userMenu());
    for (int left = 3; left > 0; --left) {
        QTRY_COMPARE(model->rowCount(), left);
        QVERIFY(model->setData(model->index(0, 0), int(Qt::Unchecked), Qt::CheckStateRole));
    }
    QTRY_VERIFY(ModelMenu::userMenu()->items.isEmpty());
}

void TestTabDevice::searchWhilePaintingDetachesPage()
{
    QVERIFY(openPage());
    QVERIFY(openMenu(QStringLiteral("Переменные")));
    m_port->visit([](HartHandler *handler) {
        handler->lock();
        handler->devices().first()->setMeasureEnabled(true);
        handler->unlock();
    });
    // A search deletes the device while the page paints its polled values.
    m_port->post([](HartHandler &handler) { handler.search(); });
    QElapsedTimer watchdog;
    watchdog.start();
    while (m_page && watchdog.elapsed() < 15000) {
        m_page->tableView()->viewport()->repaint();
        m_page->menuView()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    QVERIFY2(!m_page, "the page did not go with its device");
    QVERIFY(QTest::qWaitFor([this] { return currentDevice() != nullptr; }, readTimeoutMs));
}

// A long menu scrolled down, then another menu chosen: the new menu shows from its first row, so
// a click meant for one of its rows lands on that row and not on one further down.
void TestTabDevice::chosenMenuStartsAtItsTop()
{
    QVERIFY(openPage());
    m_page->resize(900, 300);
    QVERIFY(openMenu(QStringLiteral("Статусы")));
    QScrollBar *bar = m_page->tableView()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QVERIFY(bar->value() > 0);

    QVERIFY(openMenu(QStringLiteral("Конфигурация")));
    QTRY_VERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    const QModelIndex first = m_page->tableModel()->index(0, 0);
    QCOMPARE(m_page->tableView()->indexAt(m_page->tableView()->visualRect(first).center()), first);

    // The same menu shown again after a read keeps where the user scrolled to.
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    QTest::mouseClick(m_page->readButton(), Qt::LeftButton);
    QVERIFY(waitForIdle());
    QTRY_VERIFY_WITH_TIMEOUT(m_page->currentMenu()->initState && m_page->tableModel()->readState(),
                             readTimeoutMs);
    QCOMPARE(bar->value(), scrolled);
}

QTEST_MAIN(TestTabDevice)
#include "tst_tabdevice.moc"
