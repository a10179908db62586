/*
 * Carries a graph export from the choice of a file to its outcome, with no state kept between the
 * steps. The path and name filter that the dialog yields are what the extension is settled from,
 * and the saving itself happens outside, its result coming back as a flag to be logged.
 */
#include "graphexportfile.h"

#include "configurator.h"
#include "modellog.h"
#include "systemhandler.h"

#include <QFileDialog>

QString GraphExportFile::ask(QWidget *parent, const QStringList &filters, QString *selectedFilter)
{
    const Configurator *configurator = Configurator::instance();
    QFileDialog dialog(parent, tr("Сохранение файла..."),
                       configurator ? configurator->userDataPath() : QString(),
                       filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return QString();
    // Written only once a file is chosen: after a cancel the caller's string keeps its old value.
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return files.first();
}

QString GraphExportFile::completePath(QString &path, const QString &filter, const QStringList &extensions)
{
    // A file name typed with an extension the dialog offers says which file it is, whatever type
    // the list shows: "graph1.png" is a picture, not text under a name ending ".png.csv".
    for (const QString &extension : extensions) {
        if (path.endsWith(extension, Qt::CaseInsensitive))
            return extension;
    }
    for (const QString &extension : extensions) {
        // The closing bracket ties the match to the filter's last pattern: with "(*.jpg *.png)"
        // the path "graph1" becomes "graph1.png".
        if (!filter.endsWith(extension + QLatin1Char(')'), Qt::CaseInsensitive))
            continue;
        if (!path.endsWith(extension, Qt::CaseInsensitive))
            path += extension;
        return extension;
    }
    return QString();
}

bool GraphExportFile::report(bool saved, const QString &path)
{
    if (!saved) {
        logError(tr("Ошибка сохранения графика в файл %1").arg(path));
        return false;
    }
    logDetail(tr("График сохранён в файл %1").arg(path));
    // Reached only after a successful save; the result of opening does not change the return
    // value.
    SystemHandler::openUrl(path);
    return true;
}
