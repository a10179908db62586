#include "threadcpu.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QString>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString tasksFolder = QStringLiteral("/proc/self/task");

// The threads of one name, their CPU figures kept open: a benchmark reads them around every
// notification, thousands of times a second, and listing the threads each time kept a core busy
// beside the work it measured.
class NamedThreads
{
public:
    ~NamedThreads() { closeAll(); }

    // False when a thread of them is gone (its figure unreadable): list them again.
    bool read(qint64 *total) const
    {
        *total = 0;
        for (int fd : m_files) {
            char text[128];
            const ssize_t got = pread(fd, text, sizeof text - 1, 0);
            if (got <= 0)
                return false;
            text[got] = '\0';
            // Its first figure: the time on a CPU, ns.
            *total += std::strtoll(text, nullptr, 10);
        }
        return true;
    }
    void list(const char *name, nlink_t threads)
    {
        closeAll();
        m_threads = threads;
        m_listed.start();
        for (const QString &task : QDir(tasksFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasksFolder + QLatin1Char('/') + task + QStringLiteral("/comm"));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
                continue;
            const QByteArray path = QFile::encodeName(tasksFolder + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
            const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0)
                m_files.push_back(fd);
        }
    }
    // Whether the list may miss one of them: the number of threads changed, or a second passed. A
    // thread names itself once it runs, so one started just before the listing may have had
    // another name then, and renaming changes no count.
    bool stale(nlink_t threads) const
    {
        return threads != m_threads || threads == 0 || !m_listed.isValid() || m_listed.hasExpired(1000);
    }

private:
    void closeAll()
    {
        for (int fd : m_files)
            close(fd);
        m_files.clear();
    }

    std::vector<int> m_files;
    nlink_t m_threads = 0;
    QElapsedTimer m_listed;
};

// The system counts a process's threads in the links of its task folder.
nlink_t threadLinks()
{
    static const QByteArray path = QFile::encodeName(tasksFolder);
    struct stat folder;
    return stat(path.constData(), &folder) == 0 ? folder.st_nlink : 0;
}
} // namespace

qint64 namedThreadsCpu(const char *name)
{
    static QMutex mutex;
    static std::map<std::string, NamedThreads> known;
    QMutexLocker lock(&mutex);
    NamedThreads &threads = known[name];
    const nlink_t links = threadLinks();
    qint64 total = 0;
    // A thread started, ended or named since: its figure would be missed or unreadable.
    if (threads.stale(links) || !threads.read(&total)) {
        threads.list(name, links);
        threads.read(&total);
    }
    return total;
}
