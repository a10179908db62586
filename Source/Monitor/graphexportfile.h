#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QWidget;

// The file side of exporting a graph, shared by the graph window and the monitor page: the save
// dialog, the file name's extension from the chosen filter, and the report of the outcome.
class GraphExportFile
{
    Q_DECLARE_TR_FUNCTIONS(GraphExportFile)

public:
    // Asks for the file in the user folder; an empty path when the dialog was cancelled.
    static QString ask(QWidget *parent, const QStringList &filters, QString *selectedFilter);
    // The extension among the given ones that the path ends with, in any letter case; else that
    // of the filter ("*.png)" gives ".png"), added to the path; empty when the path ends with none
    // of them and the filter is none of them either.
    static QString completePath(QString &path, const QString &filter, const QStringList &extensions);
    // Logs the outcome and opens a saved file.
    static bool report(bool saved, const QString &path);
};
