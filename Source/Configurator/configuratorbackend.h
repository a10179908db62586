#pragma once

#include <QString>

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

protected:
    uchar m_mode = ModeRead;
};
