// The README's first-day section speaks of what the program really shows and where it really
// keeps its files: the words the tree adds to a device, the folder and the files' names.
#include "configurator.h"
#include "hartdevice.h"

#include <QFile>
#include <QtTest>

class TestReadme : public QObject
{
    Q_OBJECT

private slots:
    void firstDaySectionNamesWhatTheProgramShows()
    {
        const QString path = QFINDTESTDATA("../README.md");
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString text = QString::fromUtf8(file.readAll());
        const int start = text.indexOf(QStringLiteral("## A first day with the program"));
        QVERIFY(start >= 0);
        const int end = text.indexOf(QStringLiteral("\n## "), start + 1);
        const QString section = text.mid(start, end < 0 ? -1 : end - start);

        for (HartDevice::Presence presence :
             {HartDevice::Presence::LineDown, HartDevice::Presence::Gone, HartDevice::Presence::Replaced}) {
            const QString shown = QLatin1Char('(') + HartDevice::presenceWord(presence) + QLatin1Char(')');
            QVERIFY2(section.contains(QLatin1Char('"') + shown + QLatin1Char('"')), qPrintable(shown));
        }
        QVERIFY(section.contains(QStringLiteral("\"(нет в системе)\"")));
        // The user data folder inside the Documents folder, and the program's own files in it.
        const QString folder = Configurator::userDataPathFor(QStringLiteral("/D"), QStringLiteral("/P/"));
        QCOMPARE(folder, QStringLiteral("/D/HART Pelmix/"));
        QVERIFY(section.contains(QStringLiteral("~/Documents/HART Pelmix/")));
        for (const char *name : {"`conf.ini`", "`graphic.ini`", "`/dev/serial/by-id/", "`/dev/pts/", "`/dev/ttyUSB0`"})
            QVERIFY2(section.contains(QLatin1String(name)), name);
        QVERIFY(section.contains(Configurator::deviceConfigSuffix()));
    }
};

QTEST_GUILESS_MAIN(TestReadme)
#include "tst_readme.moc"
