#pragma once

#include <QString>
#include <QStringList>

class HParameter;

// Two-way key-value store: every serializer makes the same calls for saving and loading, and the
// value operations write the caller's value in write mode and deliver the stored one in read mode.
// A file is processed group by group: open, then readGroup / keys / writeGroup per group, then close.
class ConfiguratorBackend
{
public:
    enum Mode : uchar
    {
        ModeRead = 0,
        ModeWrite = 1
    };

    virtual ~ConfiguratorBackend() {}

    virtual bool open(uchar mode, const QString &fileName) = 0;
    virtual bool commit() = 0;
    virtual bool close() = 0;
    // The result is limited to max and then to min in both directions; the value written is not.
    virtual int valueInt(const QString &key, int value, int max, int min) = 0;
    virtual bool readGroup(const QString &name) = 0;
    virtual void writeGroup() = 0;
    virtual void writeGroupBuffer(const QString &name) = 0;
    virtual void beginGroup(const QString &name, int index) = 0;
    virtual void setArrayIndex(int index) = 0;
    virtual void endGroup() = 0;
    virtual void parametr(const QString &key, HParameter *parameter) = 0;
    virtual void saveParametr(const QString &key, HParameter *parameter) = 0;
    virtual void loadParametr(const QString &key, HParameter *parameter) = 0;
    virtual void saveParametrEncrypt(const QString &key, HParameter *parameter) = 0;
    virtual void loadParametrEncrypt(const QString &key, HParameter *parameter) = 0;
    virtual void string(const QString &key, QString &value)
    {
        if (m_mode == ModeWrite)
            saveString(key, value);
        else
            loadString(key, value);
    }
    virtual void saveString(const QString &key, const QString &value) = 0;
    virtual void loadString(const QString &key, QString &value) = 0;

    uchar mode() const { return m_mode; }
    bool isWriting() const { return m_mode == ModeWrite; }

    // Read mode: the key's value as text; false when the current group lacks the key.
    virtual bool findText(const QString &key, QString &text) = 0;
    // The key as a message names it: the group and the array path before it.
    virtual QString describeKey(const QString &key) const { return key; }

    // Checked values. Writing writes the value. Reading takes the file's value only when it is
    // valid: a missing key leaves the value as it was, and a value that is not valid (no number,
    // outside the bounds, not in the list) leaves it too and is noted. The value before reading is
    // the default, as the program reads its files at start-up.
    void integer(const QString &key, int &value, int minimum, int maximum);
    // "true", "false", "1" and "0", letter case ignored.
    void boolean(const QString &key, bool &value);
    static bool parseBoolean(const QString &text, bool *ok);

    // Read mode: a stored value that was not taken and the value kept in its place; the one who
    // opened the file tells the user (one line per file). Cleared when a file is opened.
    void noteReplaced(const QString &key, const QString &stored, const QString &taken);
    const QStringList &replacedValues() const { return m_replaced; }

protected:
    uchar m_mode = ModeRead;
    QStringList m_replaced;
};
