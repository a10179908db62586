#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

class ModelLog;

// Records every log entry as the log functions post it, from any thread, before the log model's
// own queued handling. Makes the log model when none exists.
class LogRecorder : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        int level = -1;
        QString text;
        int port = -1;
        int device = -1;
    };

    explicit LogRecorder(QObject *parent = nullptr);
    ~LogRecorder() override;

    QList<Entry> entries() const;
    QStringList texts() const;
    void clear();
    // Entries with exactly this text.
    int count(const QString &text) const;
    QList<Entry> withText(const QString &text) const;
    // Waits until an entry with this text has been posted.
    bool waitFor(const QString &text, int timeoutMs);

private:
    void record(uchar level, const QString &text, int port, int device);

    ModelLog *m_ownLog = nullptr;
    mutable QMutex m_mutex;
    QWaitCondition m_posted;
    QList<Entry> m_entries;
};
