/*
 * Collects posted log entries in one list under a mutex. The log's signal fills it on the posting
 * thread. Readers work on copies, and waitFor() sleeps until a new entry wakes it.
 */
#include "logrecorder.h"

#include "modellog.h"

#include <QDeadlineTimer>

LogRecorder::LogRecorder(QObject *parent) : QObject(parent)
{
    ModelLog *log = ModelLog::instance();
    if (!log)
        log = m_ownLog = new ModelLog;
    // The direct connection runs record() on the emitting thread, so the entry is stored before
    // the emit returns, with no event loop needed.
    connect(log, &ModelLog::signalAddItem, this, &LogRecorder::record, Qt::DirectConnection);
}

LogRecorder::~LogRecorder()
{
    delete m_ownLog;
}

void LogRecorder::record(uchar level, const QString &text, int port, int device)
{
    QMutexLocker locker(&m_mutex);
    m_entries.append({level, text, port, device});
    m_posted.wakeAll();
}

QList<LogRecorder::Entry> LogRecorder::entries() const
{
    QMutexLocker locker(&m_mutex);
    return m_entries;
}

QStringList LogRecorder::texts() const
{
    QStringList list;
    for (const Entry &entry : entries())
        list.append(entry.text);
    return list;
}

void LogRecorder::clear()
{
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
}

int LogRecorder::count(const QString &text) const
{
    return withText(text).size();
}

QList<LogRecorder::Entry> LogRecorder::withText(const QString &text) const
{
    QList<Entry> list;
    for (const Entry &entry : entries()) {
        if (entry.text == text)
            list.append(entry);
    }
    return list;
}

bool LogRecorder::waitFor(const QString &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker locker(&m_mutex);
    for (;;) {
        for (const Entry &entry : qAsConst(m_entries)) {
            if (entry.text == text)
                return true;
        }
        // wait() releases the mutex while it sleeps, so record() can append. One deadline covers
        // the whole loop: entries with other texts do not extend it.
        if (!m_posted.wait(&m_mutex, deadline))
            return false;
    }
}
