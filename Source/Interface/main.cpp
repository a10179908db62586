#include "devicemodels.h"
#include "mainwindow.h"
#include "qttranslations.h"
#include "settings.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installQtTranslations(app);
    // Before any window or port worker exists: the registry is read-only afterwards.
    DeviceModels::registerAll();
    MainWindow window;
    // The program path too: every argument is offered, only "/z" and "/zeq" count.
    for (int i = 0; i < argc; ++i)
        Settings::instance()->parseArgument(QString::fromLocal8Bit(argv[i]));
    window.show();
    window.applyExtendedMode();
    return app.exec();
}
