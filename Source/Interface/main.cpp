#include "devicemodels.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Before any window or port worker exists: the registry is read-only afterwards.
    DeviceModels::registerAll();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("HART Pelmix 0.59"));
    window.setMinimumSize(800, 600);
    window.show();
    return app.exec();
}
