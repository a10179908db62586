/*
 * Builds the application's shared objects in dependency order, joins them through callbacks, and
 * undoes those links on destruction. The texts, settings and appearance come first, then the port,
 * log and graph models, then the task handler and the configurator, and the stored configuration
 * is loaded last. The callbacks capture plain pointers to the models, so they must be emptied
 * before the models go. Values polled by port threads reach the graph through a static function
 * that finds the root by the instance pointer. Two further functions turn a text into a local file
 * URL and open it.
 */
#include "systemhandler.h"

#include "commontexts.h"
#include "configurator.h"
#include "hartdevicecommon.h"
#include "harthandler.h"
#include "harttaskhandler.h"
#include "modelgraphic.h"
#include "modellog.h"
#include "modelports.h"
#include "settings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {
SystemHandler *s_instance = nullptr;
// Kept outside the root because the hooks are handed in before the root exists.
SystemHandler::AppearanceHooks s_appearance;
} // namespace

SystemHandler::SystemHandler(QObject *parent) : QObject(parent) {}

SystemHandler::~SystemHandler()
{
    // The port workers read the settings and write to the log: they end before either goes.
    if (modelPorts) {
        modelPorts->interruptAll();
        // Deleted here and not left to QObject, whose destructor removes the remaining children
        // only after this body has run.
        delete modelPorts;
        modelPorts = nullptr;
    }
    HartHandler::setValueFeed(nullptr);
    HartDeviceCommon::setFunctionStarter({});
    if (modelGraphic)
        modelGraphic->setPortWalker({});
    // The task handler and the configurator belong to the parent, so they can outlive this object;
    // their callbacks point to models that go with it.
    if (taskHandler)
        taskHandler->setPortWalker({});
    if (configurator) {
        configurator->setPortsSerializer({});
        configurator->setGraphicSerializer({});
        configurator->setGraphicChangedQuery({});
    }
    if (s_instance == this)
        s_instance = nullptr;
}

SystemHandler *SystemHandler::instance()
{
    return s_instance;
}

// Has to run before create, which calls both hooks; hooks set later do not reach a root already
// built.
void SystemHandler::setAppearanceHooks(AppearanceHooks hooks)
{
    s_appearance = std::move(hooks);
}

void SystemHandler::create(QObject *parent)
{
    if (s_instance)
        return;
    // Published at once: what is created below may already reach the root.
    s_instance = new SystemHandler(parent);
    SystemHandler *system = s_instance;
    system->createShared();
    system->createModels();

    system->taskHandler = new HartTaskHandler(parent);
    ModelPorts *ports = system->modelPorts;
    system->taskHandler->setPortWalker(
        [ports](const HartTaskHandler::PortVisitor &visit) { ports->visitRunningPorts(visit); });
    // Rules of the device layer start procedures (a fixed current edited on the device page) as tasks.
    HartTaskHandler *tasks = system->taskHandler;
    HartDeviceCommon::setFunctionStarter(
        [tasks](HartDevice *device, int actionIndex) { tasks->startFunction(device, actionIndex); });

    system->configurator = new Configurator(parent);
    system->configurator->setPortsSerializer(
        [ports](ConfiguratorBackend *backend) { ports->serialize(backend); });
    ModelGraphic *graphic = system->modelGraphic;
    system->configurator->setGraphicSerializer(
        [graphic](ConfiguratorBackend *backend) { graphic->serialize(backend); });
    system->configurator->setGraphicChangedQuery([graphic]() { return graphic->isChanged(); });
    // Loaded only after the callbacks are installed, as they are the configurator's link to the
    // port and graph models.
    system->configurator->loadConf();
    system->configurator->loadGraphicConf();

    // A hook left unset is skipped, since calling an empty std::function throws.
    if (s_appearance.applySavedColorScheme)
        s_appearance.applySavedColorScheme();
}

void SystemHandler::createShared()
{
    CommonTexts::create();
    Settings::create(this);
    if (s_appearance.create)
        s_appearance.create();
}

void SystemHandler::createModels()
{
    modelPorts = new ModelPorts(this);
    modelPorts->rebuild();
    modelLog = new ModelLog(this);
    modelLog->setPortModel(modelPorts);
    modelGraphic = new ModelGraphic(this);
    ModelPorts *ports = modelPorts;
    modelGraphic->setPortWalker(
        [ports](const ModelGraphic::PortVisitor &visit) { ports->visitRunningPortDevices(visit); });
    // Installed before any port thread starts.
    HartHandler::setValueFeed(&SystemHandler::feedGraph);

    // The settings' change actions that reach these models; the window wires the log's.
    const Settings *settings = Settings::instance();
    // Signal joined to signal: the model emits its own in turn, so its listeners need not know the
    // settings.
    connect(settings, &Settings::signalUpdateTreeData, modelPorts, &ModelPorts::signalUpdateTreeData);
    connect(settings, &Settings::signalCloseGraphMenuRequest, modelGraphic,
            &ModelGraphic::signalCloseMenuRquest);
}

void SystemHandler::feedGraph(HartDevice *device, int portIndex, int deviceAddress)
{
    // The feed is removed before the graph model goes, after every port thread has ended.
    if (SystemHandler *system = s_instance; system && system->modelGraphic)
        system->modelGraphic->appendDeviceValues(device, portIndex, deviceAddress);
}

// A plain path is resolved against the working directory: with /work current, " docs/a.pdf " gives
// the file URL of /work/docs/a.pdf. A web address without the "file:" prefix is treated as such a
// path too, so it never leaves as a web URL.
QUrl SystemHandler::urlFor(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    if (trimmed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(trimmed);
        return url.isLocalFile() ? url : QUrl();
    }
    return QUrl::fromLocalFile(QFileInfo(trimmed).absoluteFilePath());
}

void SystemHandler::openUrl(const QString &text)
{
    const QUrl url = urlFor(text);
    // Empty or non-local text is dropped silently; whether the file exists is not checked here.
    if (url.isValid())
        QDesktopServices::openUrl(url);
}
