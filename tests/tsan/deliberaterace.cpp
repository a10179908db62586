// Built in a ThreadSanitizer build only and run by CTest expecting the sanitizer's report: a value
// that the window reads while a port thread writes it without a lock is still reported, whatever
// tsanqmutex.cpp and tsan.supp tell the sanitizer. Both sides also take a QMutex around a value of
// its own, so the lock annotations are in play. The argument chooses the value: "int" or "vector".
#include <QApplication>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <QWidget>

namespace {

struct Shared
{
    QMutex mutex;
    int guarded = 0;
    // Unguarded: the races.
    int count = 0;
    QVector<int> samples;
};

const int writes = 5000;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool vector = argc > 1 && qstrcmp(argv[1], "vector") == 0;
    Shared shared;
    QWidget window;
    window.show();

    // A port thread as the program starts one: the worker function runs on the thread's started
    // signal, in the new thread.
    QThread port;
    QObject::connect(&port, &QThread::started, [&shared, vector] {
        for (int i = 0; i < writes; ++i) {
            {
                QMutexLocker lock(&shared.mutex);
                ++shared.guarded;
            }
            if (vector)
                shared.samples.append(i);
            else
                shared.count = i;
            QThread::usleep(100);
        }
    });
    QObject::connect(&port, &QThread::finished, &app, &QCoreApplication::quit);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&shared, &window, vector] {
        int guarded = 0;
        {
            QMutexLocker lock(&shared.mutex);
            guarded = shared.guarded;
        }
        const int seen = vector ? shared.samples.size() : shared.count;
        window.setWindowTitle(QStringLiteral("%1 %2").arg(guarded).arg(seen));
    });
    poll.start(1);
    port.start();
    const int result = app.exec();
    port.wait();
    return result;
}
