#pragma once

#include <QObject>
#include <QUrl>
#include <functional>

class Configurator;
class HartTaskHandler;
class HartDevice;
class ModelGraphic;
class ModelLog;
class ModelPorts;

// The application's root: creates the shared objects in a fixed order, loads the stored
// configuration, and gives every component the central objects. Created once, in the GUI thread,
// before any worker exists; afterwards its members are only read, from any thread.
//
// The appearance singletons live with the widgets; the main window hands in how to create them
// and how to apply the stored colour scheme, so that this root stays free of widgets.
class SystemHandler : public QObject
{
    Q_OBJECT

public:
    struct AppearanceHooks
    {
        std::function<void()> create;
        std::function<void()> applySavedColorScheme;
    };

    // Builds everything on the first call; later calls change nothing. The parent (the main
    // window) owns the root, the task handler and the configurator.
    static void create(QObject *parent);
    static SystemHandler *instance();
    static void setAppearanceHooks(AppearanceHooks hooks);

    // Opens a file (a path, or a "file:" URL) with the system's handler. Only local files are
    // opened: a text is never taken for a web address.
    static void openUrl(const QString &text);
    // The URL openUrl hands to the desktop services; invalid when the text names no local file.
    static QUrl urlFor(const QString &text);

    ~SystemHandler() override;

    Configurator *configurator = nullptr;
    ModelPorts *modelPorts = nullptr;
    ModelLog *modelLog = nullptr;
    ModelGraphic *modelGraphic = nullptr;
    HartTaskHandler *taskHandler = nullptr;

private:
    // Port threads, after every poll.
    static void feedGraph(HartDevice *device, int portIndex, int deviceAddress);

    explicit SystemHandler(QObject *parent);
    void createShared();
    void createModels();
};
