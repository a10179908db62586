#pragma once

#include "configuratorbackend.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

class QFile;

// The program's own INI-like text store over one file at a time. A group is a header line
// "[name]", one "key=value" line per key and one empty line; LF only, keys and values in UTF-8.
// A group read from a file ends at an empty line or at the end of the file; CR LF line ends and a
// leading UTF-8 byte-order mark, as editors write them, read as the store's own.
// Opening a file for reading goes over it once and notes where every group starts, so a group
// costs one read of its own lines whatever the file holds, and a missing one costs nothing.
// A save goes to "<file>.save" and replaces the file only when everything was written, the new
// data and then the folder flushed to the disk; the previous version stays as "<file>.delete"
// until the next save. Not thread-safe: one user at a time.
class ConfiguratorBackendDirect : public ConfiguratorBackend
{
public:
    // Limits of one group held in memory and of one line read from the file.
    static constexpr int groupLimit = 2499999;
    static constexpr int lineLimit = 50000;

    ConfiguratorBackendDirect();
    ~ConfiguratorBackendDirect() override;
    ConfiguratorBackendDirect(const ConfiguratorBackendDirect &) = delete;
    ConfiguratorBackendDirect &operator=(const ConfiguratorBackendDirect &) = delete;

    bool open(uchar mode, const QString &fileName) override;
    bool commit() override;
    bool close() override;
    int valueInt(const QString &key, int value, int max, int min) override;
    bool readGroup(const QString &name) override;
    void writeGroup() override;
    void writeGroupBuffer(const QString &name) override;
    void beginGroup(const QString &name, int index) override;
    void setArrayIndex(int index) override;
    void endGroup() override;
    void parametr(const QString &key, HParameter *parameter) override;
    void saveParametr(const QString &key, HParameter *parameter) override;
    void loadParametr(const QString &key, HParameter *parameter) override;
    void saveParametrEncrypt(const QString &key, HParameter *parameter) override;
    void loadParametrEncrypt(const QString &key, HParameter *parameter) override;
    void saveString(const QString &key, const QString &value) override;
    void loadString(const QString &key, QString &value) override;
    // The value as loadString gives it: decoded from its text form.
    bool findText(const QString &key, QString &text) override;
    QString describeKey(const QString &key) const override;

    bool ioError() const { return m_ioError; }
    // Why the last save failed, as the system tells it ("ошибка записи" where it tells nothing);
    // empty after a good one.
    QString errorString() const;
    // After reading: whether everything in the file could be read, with every one of the given
    // groups in it. A file cut off inside a line, filled with zeros by a crash or holding a group
    // over the limit is not. A missing file counts as whole (there is nothing to keep); one that
    // cannot be read does not.
    bool isWhole(const QStringList &groups) const;
    // Lines taken from the file since it was opened.
    qint64 linesRead() const { return m_linesRead; }
    bool renamePending() const { return m_renamePending; }
    const QString &fileName() const { return m_fileName; }

    // Text form of a value in the file: a leading "@" is doubled. Line breaks, which the format
    // cannot carry, become blanks.
    static QString valueToText(const QString &text);
    // Reads the forms "@@...", "@ByteArray(...)", "@Variant(...)" and "@Invalid()"; anything
    // else is the text itself.
    static QVariant textToValue(const QString &text);
    // The value of a key of the current group exactly as the file holds it: blanks at its ends and
    // NUL bytes stay, no form is decoded. False when the key is missing.
    bool loadBytes(const QString &key, QByteArray &value);
    // The lines of the group read last, as the file holds them, without their line ends.
    QList<QByteArray> groupLines() const;

protected:
    // File steps of a commit, overridable so that failures can be provoked.
    virtual bool removeFile(const QString &name);
    // Keeps the current file's content under another name; the file itself stays in place.
    virtual bool keepCopy(const QString &from, const QString &to);
    // Puts "from" under the name "to" in one step, replacing what was there.
    virtual bool replaceFile(const QString &from, const QString &to);
    // Brings the new file's data to the disk before it takes the file's name.
    virtual bool syncFile(QFile &file);
    // Brings the folder's names to the disk after the renames, so that a power cut leaves the old
    // or the new file under the name. False, with errno set, where the system refuses it: the
    // save has failed then.
    virtual bool syncFolder(const QString &folder);

private:
    struct GroupLevel
    {
        QString name;
        QString index;
    };

    void rebuildKeyPath();
    // Notes the first failure of a save and its reason.
    void fail(const QString &reason);
    void appendToGroup(const char *data, int size);
    void appendToGroup(const QByteArray &bytes) { appendToGroup(bytes.constData(), bytes.size()); }
    void writeKeyLine(const QString &key, const QVariant &value);
    // Where the value of the key's line starts and ends in the group buffer.
    bool findLine(const QString &key, int &valueStart, int &valueEnd);
    QVariant findValue(const QString &key, const QVariant &defaultValue);
    // The value of the line found, without NUL bytes on and blanks at its end; not decoded.
    QString lineText(int start, int end) const;
    int readLine();
    // The one pass of a read: the group starts and whether anything could not be read.
    void indexGroups();
    void readGroupBody();

    QFile *m_file = nullptr;
    bool m_ioError = false;
    // Read mode: no file under the name; something in the file could not be read.
    bool m_fileMissing = false;
    bool m_damaged = false;
    bool m_renamePending = false;
    // The ".save" file was created by this save: a failed save removes it again.
    bool m_saveCreated = false;
    QString m_errorString;
    QString m_fileName;
    QString m_groupHeader;
    QString m_keyPath;
    QList<GroupLevel> m_groupStack;
    QByteArray m_groupBuffer;
    QByteArray m_lineBuffer;
    QByteArray m_searchLine;
    // Header line ("[name]") to the file position of the group's first line; the first of two
    // groups with one name wins.
    QHash<QByteArray, qint64> m_groupStarts;
    qint64 m_linesRead = 0;
    int m_cursor = 0;
};
