#include "devicemodels.h"
#include "hartdevicebuilder.h"
#include "hartdevicecommon.h"
#include "harthandler.h"
#include "hartresponsecode.h"
#include "modelgraphic.h"
#include "modelgraphicitem.h"

#include "hartsimulator.h"
#include "portrunner.h"

#include "commontexts.h"
#include "graphsamplestore.h"
#include "parameterenum.h"
#include "settings.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <mutex>

namespace {
constexpr int portIndex = 2;
constexpr quint16 otherMaker = 0x26;

// Samples of one variable, read under the model's lock as the graph window does.
QVector<double> samplesOf(ModelGraphic &model, int address, int kind)
{
    QVector<double> values;
    model.lock();
    if (const ModelGraphicItem *item =
            model.findItem(ModelGraphicItem::sourceKey(portIndex, address, kind))) {
        for (auto it = item->samples()->constBegin(); it != item->samples()->constEnd(); ++it)
            values.append(it->value);
    }
    model.unlock();
    return values;
}

// The exchange engine's feed reaches the model under test, as the application root's feed does.
std::mutex s_targetMutex;
ModelGraphic *s_target = nullptr;

void feedTarget(HartDevice *device, int port, int address)
{
    std::lock_guard<std::mutex> lock(s_targetMutex);
    if (s_target)
        s_target->appendDeviceValues(device, port, address);
}

void setTarget(ModelGraphic *model)
{
    std::lock_guard<std::mutex> lock(s_targetMutex);
    s_target = model;
}

bool hasGap(const QVector<double> &values)
{
    return std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
}
} // namespace

// Polling end to end: devices found by a search on a simulated port, polled by the port's service
// step, feed the graph model through the exchange engine's value feed.
class TestGraphFeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void treeFollowsSearchAndMeasureFlag();
    void pollsLandInTheirVariables();
    void failedPollIsAGap();
    void unitChangeKeepsTheEarlierSamples();

private:
    void serveUntil(const std::function<bool()> &condition, int timeoutMs = 15000);

    std::unique_ptr<HartSimulator> m_sim;
    std::unique_ptr<PortRunner> m_port;
    std::unique_ptr<ModelGraphic> m_model;
};

void TestGraphFeed::initTestCase()
{
    CommonTexts::create();
    Settings::create(this);
    initDefaultResponseCodes();
    Settings::instance()->setValue(idMeasureAfterSearch, true);
    Settings::instance()->prSearchLimit.setValue(1);
    Settings::instance()->prSearchMode.setValue(1);
    HartDeviceBuilder::clear();
    DeviceModels::installGenericDevice();
    HartHandler::setValueFeed(&feedTarget);

    m_sim = std::make_unique<HartSimulator>();
    SimulatedDevice first = SimulatedDevice::other(0, otherMaker, 0xE0A, 0x000100);
    SimulatedDevice second = SimulatedDevice::other(1, otherMaker, 0xE0B, 0x000101);
    second.loopCurrent = 12.0f;
    second.values[0] = 250.0f;
    second.units[0] = 32; // degC
    m_sim->addDevice(first);
    m_sim->addDevice(second);
    // The other addresses answer busy, so the search over 0 ... 15 is quick.
    for (int address = 2; address <= 15; ++address) {
        m_sim->addDevice(SimulatedDevice::other(address, 0x99, 0x9999, quint32(0x200 + address)));
        Failure failure = Failure::code(32, 0);
        failure.pollingAddress = address;
        m_sim->addFailure(failure);
    }
    PortRunner::Options options;
    options.resend = 0;
    options.portIndex = portIndex;
    m_port = std::make_unique<PortRunner>(m_sim->portName(), options);
    int found = 0;
    QVERIFY(m_port->run([&](HartHandler &handler) {
        QVERIFY(handler.search());
        for (HartDevice *device : handler.devices()) {
            if (device->expandedDeviceType() != 0x9999) {
                device->interCommandDelay = 20;
                ++found;
            }
        }
    }));
    QCOMPARE(found, 2);
}

void TestGraphFeed::init()
{
    m_model = std::make_unique<ModelGraphic>();
    setTarget(m_model.get());
    // As the port model walks its running ports: the port's lock, then the device list's.
    m_model->setPortWalker([this](const ModelGraphic::PortVisitor &visit) {
        m_port->visit([&](HartHandler *handler) {
            handler->lock();
            const QList<HartDevice *> devices = handler->devices();
            visit(handler->portIndex(), devices.mid(0, 2));
            handler->unlock();
        });
    });
    m_model->rebuild();
}

void TestGraphFeed::cleanup()
{
    m_port->setServicing(false);
    // One job runs after the service pass in progress, so no feed is under way below.
    QVERIFY(m_port->run([](HartHandler &) {}));
    m_sim->clearFailures();
    for (int address = 2; address <= 15; ++address) {
        Failure failure = Failure::code(32, 0);
        failure.pollingAddress = address;
        m_sim->addFailure(failure);
    }
    setTarget(nullptr);
    m_model.reset();
}

void TestGraphFeed::cleanupTestCase()
{
    m_port.reset();
    HartHandler::setValueFeed(nullptr);
}

void TestGraphFeed::serveUntil(const std::function<bool()> &condition, int timeoutMs)
{
    m_port->setServicing(true);
    QTRY_VERIFY_WITH_TIMEOUT(condition(), timeoutMs);
    m_port->setServicing(false);
}

void TestGraphFeed::treeFollowsSearchAndMeasureFlag()
{
    QCOMPARE(m_model->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const QModelIndex device = m_model->index(row, 0);
        QCOMPARE(device.data(HTreeModel::KeyRole).toInt(), ModelGraphicItem::sourceKey(portIndex, row, -1));
        QCOMPARE(m_model->rowCount(device), 5);
    }
    // The device tree's check box switches polling off and rebuilds the graph tree.
    QVERIFY(m_port->run([](HartHandler &handler) { handler.devices().at(1)->setMeasureEnabled(false); }));
    m_model->rebuild();
    QCOMPARE(m_model->rowCount(m_model->index(0, 0)), 5);
    QCOMPARE(m_model->rowCount(m_model->index(1, 0)), 0);
    QVERIFY(m_port->run([](HartHandler &handler) { handler.devices().at(1)->setMeasureEnabled(true); }));
    m_model->rebuild();
    QCOMPARE(m_model->rowCount(m_model->index(1, 0)), 5);
}

void TestGraphFeed::pollsLandInTheirVariables()
{
    serveUntil(
        [this] { return !samplesOf(*m_model, 0, 1).isEmpty() && !samplesOf(*m_model, 1, 1).isEmpty(); });
    QCOMPARE(samplesOf(*m_model, 0, 0).value(0), 4.0);
    QCOMPARE(samplesOf(*m_model, 0, 1).value(0), 1.5);
    QCOMPARE(samplesOf(*m_model, 0, 2).value(0), 21.25);
    QCOMPARE(samplesOf(*m_model, 1, 0).value(0), 12.0);
    QCOMPARE(samplesOf(*m_model, 1, 1).value(0), 250.0);

    m_model->lock();
    const QString firstUnits = m_model->findItem(ModelGraphicItem::sourceKey(portIndex, 0, 1))->unitsText();
    const QString secondUnits = m_model->findItem(ModelGraphicItem::sourceKey(portIndex, 1, 1))->unitsText();
    m_model->unlock();
    QVERIFY(!firstUnits.isEmpty());
    QVERIFY(firstUnits != secondUnits);
    QTRY_VERIFY(m_model->index(1, 0, m_model->index(1, 0)).data().toString().startsWith("PV  250"));
}

// A poll that gets no answer is a gap with error drawing on, and no sample with it off.
void TestGraphFeed::failedPollIsAGap()
{
    serveUntil([this] { return !samplesOf(*m_model, 0, 1).isEmpty(); });
    Failure silent;
    silent.mode = FailureMode::Silence;
    silent.command = 3;
    silent.pollingAddress = 0;
    m_sim->addFailure(silent);
    serveUntil([this] { return hasGap(samplesOf(*m_model, 0, 1)) && samplesOf(*m_model, 1, 1).size() >= 2; });
    QVERIFY(!hasGap(samplesOf(*m_model, 1, 1)));

    m_model->settings()->prDrawErrors->setValue(0);
    m_model->settings()->commit();
    const int before = samplesOf(*m_model, 0, 1).size();
    const int secondBefore = samplesOf(*m_model, 1, 1).size();
    serveUntil([&] { return samplesOf(*m_model, 1, 1).size() >= secondBefore + 2; });
    QCOMPARE(samplesOf(*m_model, 0, 1).size(), before);
}

// The device's PV unit changes from kPa to MPa while it is polled (a unit written from the device
// page, or at the device itself): the kPa samples stay in the series, and the export gives each
// unit a column of its own, under a heading that names the device and the unit.
void TestGraphFeed::unitChangeKeepsTheEarlierSamples()
{
    const SimulatedDevice before = m_sim->device(0);
    auto restore = qScopeGuard([&] { m_sim->updateDevice(0, [&](SimulatedDevice &d) { d = before; }); });
    m_sim->updateDevice(0, [](SimulatedDevice &d) {
        d.units[0] = 12; // kPa
        d.values[0] = 178.0f;
    });
    serveUntil([this] { return samplesOf(*m_model, 0, 1).size() >= 2; });
    m_sim->updateDevice(0, [](SimulatedDevice &d) {
        d.units[0] = 237; // MPa
        d.values[0] = 0.178f;
    });
    const int key = ModelGraphicItem::sourceKey(portIndex, 0, 1);
    auto units = [&] {
        m_model->lock();
        const QString text = m_model->findItem(key)->unitsText();
        m_model->unlock();
        return text;
    };
    serveUntil([&] {
        int mpa = 0;
        for (double value : samplesOf(*m_model, 0, 1))
            mpa += value == double(0.178f) ? 1 : 0;
        return units() == QStringLiteral("МПа") && mpa >= 2;
    });
    // The kPa samples first, then the MPa ones.
    const QVector<double> values = samplesOf(*m_model, 0, 1);
    const int firstMpa = int(values.indexOf(double(0.178f)));
    QVERIFY(firstMpa >= 2);
    for (int i = 0; i < values.size(); ++i) {
        if (i < firstMpa && values.at(i) != 178.0)
            continue; // before the kPa value came
        QCOMPARE(values.at(i), i < firstMpa ? 178.0 : double(0.178f));
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pv.csv"));
    QVERIFY(m_model->exportData(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().trimmed().split('\n');
    const QList<QByteArray> heading = rows.first().trimmed().split(';');
    int kpaColumn = -1;
    int mpaColumn = -1;
    for (int i = 0; i < heading.size(); ++i) {
        if (kpaColumn < 0 && heading.at(i).endsWith(QString(" PV кПа").toUtf8()))
            kpaColumn = i;
        if (mpaColumn < 0 && heading.at(i).endsWith(QString(" PV МПа").toUtf8()))
            mpaColumn = i;
    }
    QVERIFY2(kpaColumn > 0 && mpaColumn == kpaColumn + 1, rows.first().constData());
    int kpa = 0;
    int mpa = 0;
    for (const QByteArray &row : rows.mid(1)) {
        const QList<QByteArray> fields = row.trimmed().split(';');
        if (fields.value(kpaColumn) == QByteArray::number(178.0, 'f', 8))
            ++kpa;
        if (fields.value(mpaColumn) == QByteArray::number(double(0.178f), 'f', 8))
            ++mpa;
    }
    QVERIFY(kpa >= 2);
    QVERIFY(mpa >= 2);
}

QTEST_MAIN(TestGraphFeed)
#include "tst_graphfeed.moc"
