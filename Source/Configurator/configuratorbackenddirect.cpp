#include "configuratorbackenddirect.h"

#include "parameters.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#endif

// Missing keys are reported here, one line per key: off unless asked for
// (QT_LOGGING_RULES="pelmix.configstore.debug=true").
Q_LOGGING_CATEGORY(lcConfigStore, "pelmix.configstore", QtInfoMsg)

namespace {

const char lineEnd = '\n';
const char headerStart = '[';
const char keySeparator = '=';
// Some editors begin a UTF-8 file with one.
const char byteOrderMark[] = "\xEF\xBB\xBF";

// "@Variant(" text comes from files that users exchange. Only the plain value types that the
// program stores are decoded, and only from a payload of bounded size; anything else reads as
// an invalid value.
const int variantPayloadLimit = 1 << 20;

bool isStoredVariantType(quint32 streamTypeId)
{
    // Type numbers as the Qt 4.0 stream format writes them.
    switch (streamTypeId) {
    case 1:   // bool
    case 2:   // int
    case 3:   // uint
    case 4:   // qlonglong
    case 5:   // qulonglong
    case 6:   // double
    case 10:  // QString
    case 12:  // QByteArray
    case 14:  // QDate
    case 15:  // QTime
    case 16:  // QDateTime
    case 135: // float
        return true;
    default:
        return false;
    }
}

QVariant decodeVariant(const QByteArray &payload)
{
    if (payload.size() > variantPayloadLimit)
        return QVariant();
    QDataStream stream(payload);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 typeId = 0;
    stream >> typeId;
    if (stream.status() != QDataStream::Ok || !isStoredVariantType(typeId))
        return QVariant();
    stream.device()->seek(0);
    QVariant value;
    stream >> value;
    // The value must be read whole, and only the closing bracket may follow it.
    if (stream.status() != QDataStream::Ok || stream.device()->pos() != payload.size() - 1)
        return QVariant();
    return value;
}

} // namespace

ConfiguratorBackendDirect::ConfiguratorBackendDirect()
{
    m_groupBuffer.reserve(groupLimit + 2);
    m_lineBuffer.reserve(lineLimit + 1);
}

ConfiguratorBackendDirect::~ConfiguratorBackendDirect()
{
    delete m_file;
}

bool ConfiguratorBackendDirect::open(uchar mode, const QString &fileName)
{
    delete m_file;
    m_file = nullptr;
    m_ioError = false;
    m_fileMissing = false;
    m_damaged = false;
    m_renamePending = false;
    m_saveCreated = false;
    m_errorString.clear();
    m_replaced.clear();
    m_groupStarts.clear();
    m_linesRead = 0;
    m_groupBuffer.resize(0);
    m_cursor = 0;
    m_groupStack.clear();
    rebuildKeyPath();
    m_groupHeader.clear();
    m_mode = mode == ModeWrite ? ModeWrite : ModeRead;
    m_fileName = fileName;

    if (m_mode == ModeWrite) {
        // Always written aside and put in place by commit, so that a failed or interrupted save
        // never leaves a half-written file under the real name.
        m_renamePending = QFile::exists(fileName);
        m_file = new QFile(fileName + QLatin1String(".save"));
        if (m_file->open(QIODevice::ReadWrite | QIODevice::Truncate))
            m_saveCreated = true;
        else
            fail(m_file->errorString());
    } else {
        // A device or a pipe chosen as a file could deliver lines without end.
        m_file = new QFile(fileName);
        const QFileInfo info(fileName);
        m_fileMissing = !info.exists();
        if (!info.isFile() || !m_file->open(QIODevice::ReadOnly))
            m_ioError = true;
        else
            indexGroups();
    }
    return true;
}

bool ConfiguratorBackendDirect::commit()
{
    if (!m_file)
        return !m_ioError;
    if (m_mode != ModeWrite) {
        delete m_file;
        m_file = nullptr;
        return true;
    }
    if (m_file->isOpen()) {
        if (!m_file->flush())
            fail(m_file->errorString());
        else if (!m_ioError && !syncFile(*m_file))
            fail(QString::fromLocal8Bit(std::strerror(errno)));
        m_file->close();
    }
    delete m_file;
    m_file = nullptr;

    const QString saveName = m_fileName + QLatin1String(".save");
    const QString deleteName = m_fileName + QLatin1String(".delete");
    // The file stays under its own name until the new version replaces it in one step; the
    // previous version is kept as ".delete" beside it.
    if (!m_ioError && QFile::exists(m_fileName)) {
        if (QFile::exists(deleteName) && !removeFile(deleteName))
            fail(QString::fromLocal8Bit(std::strerror(errno)));
        else if (!keepCopy(m_fileName, deleteName))
            fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!m_ioError && !replaceFile(saveName, m_fileName))
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    else if (!m_ioError && !syncFolder(QFileInfo(m_fileName).absolutePath()))
        // The new file has its name, but a power cut may still take the rename back.
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    // What a failed save wrote (nothing, on a full disk) is no use to anyone.
    if (m_ioError && m_saveCreated)
        QFile::remove(saveName);
    m_saveCreated = false;
    return !m_ioError;
}

QString ConfiguratorBackendDirect::errorString() const
{
    if (m_mode == ModeWrite && m_ioError && m_errorString.isEmpty())
        return QStringLiteral("ошибка записи");
    return m_errorString;
}

void ConfiguratorBackendDirect::fail(const QString &reason)
{
    if (!m_ioError || m_errorString.isEmpty())
        m_errorString = reason;
    m_ioError = true;
}

bool ConfiguratorBackendDirect::isWhole(const QStringList &groups) const
{
    if (m_fileMissing)
        return true;
    if (!m_file || !m_file->isOpen() || m_damaged)
        return false;
    for (const QString &group : groups) {
        if (!m_groupStarts.contains('[' + group.toLatin1() + ']'))
            return false;
    }
    return true;
}

bool ConfiguratorBackendDirect::close()
{
    if (m_mode == ModeWrite)
        return commit();
    delete m_file;
    m_file = nullptr;
    return true;
}

bool ConfiguratorBackendDirect::removeFile(const QString &name)
{
    return QFile::remove(name);
}

bool ConfiguratorBackendDirect::keepCopy(const QString &from, const QString &to)
{
#if defined(Q_OS_UNIX)
    // A hard link keeps the old content without copying it; not every file system has them.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
#endif
    return QFile::copy(from, to);
}

bool ConfiguratorBackendDirect::syncFile(QFile &file)
{
#if defined(Q_OS_UNIX)
    return ::fsync(file.handle()) == 0;
#elif defined(Q_OS_WIN)
    return ::_commit(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

bool ConfiguratorBackendDirect::syncFolder(const QString &folder)
{
#if defined(Q_OS_UNIX)
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return false;
    const bool synced = ::fsync(handle) == 0;
    // The reason of a failed flush, not that of the close.
    const int reason = errno;
    ::close(handle);
    errno = reason;
    return synced;
#else
    // Windows opens no folder to flush: the rename itself is written through (MOVEFILE_WRITE_THROUGH).
    Q_UNUSED(folder);
    return true;
#endif
}

bool ConfiguratorBackendDirect::replaceFile(const QString &from, const QString &to)
{
#if defined(Q_OS_UNIX)
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#elif defined(Q_OS_WIN)
    return ::MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()),
                         reinterpret_cast<const wchar_t *>(to.utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    QFile::remove(to);
    return QFile::rename(from, to);
#endif
}

void ConfiguratorBackendDirect::rebuildKeyPath()
{
    m_keyPath.clear();
    for (const GroupLevel &level : qAsConst(m_groupStack)) {
        m_keyPath += level.name;
        m_keyPath += QLatin1Char('\\');
        m_keyPath += level.index;
        m_keyPath += QLatin1Char('\\');
    }
}

void ConfiguratorBackendDirect::appendToGroup(const char *data, int size)
{
    if (qint64(size) + m_groupBuffer.size() <= groupLimit) {
        m_groupBuffer.append(data, size);
    } else {
        qWarning("BUFFER GROUP WRITE OVERFLOW!");
        m_ioError = true;
    }
}

void ConfiguratorBackendDirect::writeKeyLine(const QString &key, const QVariant &value)
{
    QByteArray line = (m_keyPath + key).toUtf8();
    line += keySeparator;
    line += valueToText(value.toString()).toUtf8();
    line += lineEnd;
    appendToGroup(line);
}

QString ConfiguratorBackendDirect::valueToText(const QString &text)
{
    QString result = text;
    // A line break would end the key line and start a line of its own.
    result.replace(QLatin1Char(lineEnd), QLatin1Char(' '));
    if (result.startsWith(QLatin1Char('@')))
        result.prepend(QLatin1Char('@'));
    return result;
}

QVariant ConfiguratorBackendDirect::textToValue(const QString &text)
{
    if (text.startsWith(QLatin1Char('@')) && text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return QVariant(text.toLatin1().mid(11, text.size() - 12));
        if (text.startsWith(QLatin1String("@Variant(")))
            return decodeVariant(text.toLatin1().mid(9));
        if (text == QLatin1String("@Invalid()"))
            return QVariant();
    }
    if (text.startsWith(QLatin1String("@@")))
        return QVariant(text.mid(1));
    return QVariant(text);
}

int ConfiguratorBackendDirect::readLine()
{
    m_lineBuffer.resize(lineLimit + 1);
    qint64 size = m_file->readLine(m_lineBuffer.data(), lineLimit + 1);
    if (size < 0)
        size = 0;
    else if (size > 0)
        ++m_linesRead;
    m_lineBuffer.resize(int(size));
    return int(size);
}

void ConfiguratorBackendDirect::indexGroups()
{
    if (m_file->peek(3) == QByteArray(byteOrderMark) && !m_file->seek(3))
        m_damaged = true;
    // A line longer than the line limit comes in pieces: only a piece that starts a line can be
    // a header.
    bool atLineStart = true;
    for (;;) {
        const int size = readLine();
        if (size == 0)
            break;
        const char *line = m_lineBuffer.constData();
        // Zeros are what a crash leaves in a file's unwritten blocks; a value holding one is cut.
        if (std::memchr(line, 0, size_t(size)))
            m_damaged = true;
        const bool ended = line[size - 1] == lineEnd;
        if (atLineStart && ended && line[0] == headerStart) {
            int headerSize = size - 1;
            if (headerSize > 0 && line[headerSize - 1] == '\r')
                --headerSize;
            if (headerSize >= 2 && line[headerSize - 1] == ']') {
                const QByteArray header(line, headerSize);
                if (!m_groupStarts.contains(header))
                    m_groupStarts.insert(header, m_file->pos());
            }
        }
        atLineStart = ended;
    }
    // Every line the store or an editor writes has its end: a last one without was cut off.
    if (!atLineStart)
        m_damaged = true;
    if (m_file->error() != QFile::NoError)
        m_damaged = true;
}

void ConfiguratorBackendDirect::readGroupBody()
{
    for (;;) {
        int size = readLine();
        if (size == 0)
            break;
        char *line = m_lineBuffer.data();
        if (size >= 2 && line[size - 2] == '\r' && line[size - 1] == lineEnd) {
            line[size - 2] = lineEnd;
            --size;
        }
        if (line[0] == lineEnd)
            break;
        if (qint64(size) + m_groupBuffer.size() <= groupLimit) {
            m_groupBuffer.append(line, size);
        } else {
            qWarning("BUFFER GROUP READ OVERFLOW!");
            m_ioError = true;
            m_damaged = true;
        }
    }
}

bool ConfiguratorBackendDirect::readGroup(const QString &name)
{
    m_groupHeader = QLatin1Char(headerStart) + name + QLatin1Char(']');
    m_groupBuffer.resize(0);
    m_cursor = 0;

    if (m_mode == ModeWrite) {
        appendToGroup(m_groupHeader.toLatin1() + lineEnd);
        return true;
    }
    if (!m_file || !m_file->isOpen())
        return true;

    const auto start = m_groupStarts.constFind(m_groupHeader.toLatin1());
    if (start == m_groupStarts.constEnd() || !m_file->seek(start.value()))
        return false;
    readGroupBody();
    return true;
}

void ConfiguratorBackendDirect::writeGroup()
{
    if (m_mode == ModeWrite) {
        // The header line and at least one key line: a group without keys is not written.
        const int firstEnd = m_groupBuffer.indexOf(lineEnd);
        if (firstEnd >= 0 && m_groupBuffer.indexOf(lineEnd, firstEnd + 1) >= 0) {
            appendToGroup(&lineEnd, 1);
            if (!m_file || !m_file->isOpen())
                m_ioError = true;
            else if (m_file->write(m_groupBuffer) != m_groupBuffer.size())
                fail(m_file->errorString());
        }
    }
    m_groupStack.clear();
    rebuildKeyPath();
    m_groupHeader.clear();
    m_cursor = 0;
    m_groupBuffer.resize(0);
}

void ConfiguratorBackendDirect::writeGroupBuffer(const QString &name)
{
    Q_UNUSED(name);
    m_groupBuffer.resize(0);
    if (!m_groupHeader.isEmpty())
        appendToGroup(m_groupHeader.toLatin1() + lineEnd);
}

void ConfiguratorBackendDirect::beginGroup(const QString &name, int index)
{
    m_groupStack.append({name, QString::number(index)});
    rebuildKeyPath();
}

void ConfiguratorBackendDirect::setArrayIndex(int index)
{
    if (!m_groupStack.isEmpty())
        m_groupStack.last().index = QString::number(index);
    rebuildKeyPath();
}

void ConfiguratorBackendDirect::endGroup()
{
    if (!m_groupStack.isEmpty())
        m_groupStack.removeLast();
    rebuildKeyPath();
}

QList<QByteArray> ConfiguratorBackendDirect::groupLines() const
{
    if (m_mode != ModeRead || m_groupBuffer.isEmpty())
        return {};
    QList<QByteArray> lines = m_groupBuffer.split(lineEnd);
    if (m_groupBuffer.endsWith(lineEnd))
        lines.removeLast();
    return lines;
}

bool ConfiguratorBackendDirect::findLine(const QString &key, int &valueStart, int &valueEnd)
{
    if (!m_file || !m_file->isOpen())
        return false;

    m_searchLine = (m_keyPath + key).toUtf8();
    m_searchLine += keySeparator;

    // A match counts only at the start of a line. The scan starts at the line after the last one
    // found and wraps around, so keys read in the written order cost one pass over the group.
    auto findLine = [this](int from, int limit) {
        while (from < limit) {
            const int pos = m_groupBuffer.indexOf(m_searchLine, from);
            if (pos < 0 || pos >= limit)
                return -1;
            if (pos == 0 || m_groupBuffer.at(pos - 1) == lineEnd)
                return pos;
            from = pos + 1;
        }
        return -1;
    };
    int pos = findLine(m_cursor, m_groupBuffer.size());
    if (pos < 0)
        pos = findLine(0, m_cursor);
    if (pos < 0) {
        qCDebug(lcConfigStore) << "VALUE NOT FOUND" << m_groupHeader << m_searchLine;
        return false;
    }

    int end = m_groupBuffer.indexOf(lineEnd, pos);
    if (end < 0)
        end = m_groupBuffer.size();
    m_cursor = end < m_groupBuffer.size() ? end + 1 : end;
    valueStart = pos + m_searchLine.size();
    valueEnd = end;
    return true;
}

QVariant ConfiguratorBackendDirect::findValue(const QString &key, const QVariant &defaultValue)
{
    int start = 0;
    int end = 0;
    if (!findLine(key, start, end))
        return defaultValue;
    return textToValue(lineText(start, end));
}

QString ConfiguratorBackendDirect::lineText(int start, int end) const
{
    const char *value = m_groupBuffer.constData() + start;
    int size = end - start;
    if (const void *nul = std::memchr(value, 0, size_t(size)))
        size = int(static_cast<const char *>(nul) - value);
    // Blanks at the end of the line go; those after the separator belong to the value.
    QString text = QString::fromUtf8(value, size);
    int length = text.size();
    while (length > 0 && text.at(length - 1).isSpace())
        --length;
    text.truncate(length);
    return text;
}

bool ConfiguratorBackendDirect::loadBytes(const QString &key, QByteArray &value)
{
    int start = 0;
    int end = 0;
    if (!findLine(key, start, end))
        return false;
    value = m_groupBuffer.mid(start, end - start);
    return true;
}

int ConfiguratorBackendDirect::valueInt(const QString &key, int value, int max, int min)
{
    if (m_mode == ModeWrite) {
        writeKeyLine(key, value);
        return qBound(min, value, max);
    }
    QString text;
    if (!findText(key, text))
        return qBound(min, 0, max);
    bool ok = false;
    const int stored = text.trimmed().toInt(&ok);
    const int result = qBound(min, ok ? stored : 0, max);
    if (!ok || result != stored)
        noteReplaced(key, text, QString::number(result));
    return result;
}

bool ConfiguratorBackendDirect::findText(const QString &key, QString &text)
{
    int start = 0;
    int end = 0;
    if (!findLine(key, start, end))
        return false;
    text = textToValue(lineText(start, end)).toString();
    return true;
}

QString ConfiguratorBackendDirect::describeKey(const QString &key) const
{
    return m_groupHeader.isEmpty() ? m_keyPath + key : m_groupHeader + QLatin1Char(' ') + m_keyPath + key;
}

void ConfiguratorBackendDirect::saveString(const QString &key, const QString &value)
{
    writeKeyLine(key, value);
}

void ConfiguratorBackendDirect::loadString(const QString &key, QString &value)
{
    value = findValue(key, value).toString();
}

void ConfiguratorBackendDirect::parametr(const QString &key, HParameter *parameter)
{
    if (m_mode == ModeWrite)
        saveParametr(key, parameter);
    else
        loadParametr(key, parameter);
}

void ConfiguratorBackendDirect::saveParametr(const QString &key, HParameter *parameter)
{
    switch (parameter ? parameter->type() : quint8(HParameter::TypeNone)) {
    case HParameter::TypeDouble:
        writeKeyLine(key, static_cast<ParameterDouble *>(parameter)->value());
        break;
    case HParameter::TypeFloat:
        writeKeyLine(key, static_cast<ParameterFloat *>(parameter)->value);
        break;
    case HParameter::TypeInt:
        writeKeyLine(key, static_cast<ParameterInt *>(parameter)->value());
        break;
    case HParameter::TypeEnum:
        writeKeyLine(key, uint(quint16(static_cast<ParameterEnum *>(parameter)->value())));
        break;
    case HParameter::TypeString:
    case HParameter::TypeStringEnum:
        writeKeyLine(key, static_cast<ParameterString *>(parameter)->value());
        break;
    case HParameter::TypeTime:
        writeKeyLine(key, static_cast<ParameterTime *>(parameter)->value());
        break;
    case HParameter::TypeDate:
        writeKeyLine(key, static_cast<ParameterDate *>(parameter)->value());
        break;
    case HParameter::TypeDateTime:
        writeKeyLine(key, static_cast<ParameterDateTime *>(parameter)->value());
        break;
    case HParameter::TypeHostAddress:
        writeKeyLine(key, static_cast<ParameterHostAddress *>(parameter)->value().toString());
        break;
    case HParameter::TypePath:
        writeKeyLine(key, static_cast<ParameterPath *>(parameter)->value());
        break;
    default:
        qWarning("Configurator::saveParametr ERROR");
        break;
    }
}

namespace {

// Outside the limits, where a NaN limit is no bound.
template <typename T>
bool outside(T value, T minimum, T maximum)
{
    return std::isnan(value) || (!std::isnan(minimum) && value < minimum) ||
           (!std::isnan(maximum) && value > maximum);
}

} // namespace

// The current value is the default, so a missing key leaves it unchanged; a value the parameter
// cannot take (no number, outside its limits, a code its list lacks) leaves it too and is noted.
void ConfiguratorBackendDirect::loadParametr(const QString &key, HParameter *parameter)
{
    switch (parameter ? parameter->type() : quint8(HParameter::TypeNone)) {
    case HParameter::TypeDouble:
    case HParameter::TypeFloat:
    case HParameter::TypeInt:
    case HParameter::TypeEnum:
    case HParameter::TypeString:
    case HParameter::TypeStringEnum:
    case HParameter::TypeTime:
    case HParameter::TypeDate:
    case HParameter::TypeDateTime:
    case HParameter::TypeHostAddress:
    case HParameter::TypePath:
        break;
    default:
        qWarning("Configurator::loadParametr ERROR");
        return;
    }
    QString text;
    if (!findText(key, text))
        return;
    const QVariant stored(text);
    const QString trimmed = text.trimmed();
    bool ok = true;
    switch (parameter->type()) {
    case HParameter::TypeDouble: {
        auto *p = static_cast<ParameterDouble *>(parameter);
        const double value = trimmed.toDouble(&ok);
        ok = ok && !outside(value, p->minimum(), p->maximum());
        if (ok)
            p->setValue(value);
        break;
    }
    case HParameter::TypeFloat: {
        auto *p = static_cast<ParameterFloat *>(parameter);
        const float value = trimmed.toFloat(&ok);
        ok = ok && !outside(value, p->minimum, p->maximum);
        if (ok)
            p->setValue(value);
        break;
    }
    case HParameter::TypeInt: {
        auto *p = static_cast<ParameterInt *>(parameter);
        const int value = trimmed.toInt(&ok);
        ok = ok && value >= p->minimum() && value <= p->maximum();
        if (ok)
            p->setValue(value);
        break;
    }
    case HParameter::TypeEnum: {
        auto *p = static_cast<ParameterEnum *>(parameter);
        // Written as the code's 16 bits without sign; a number beyond 16 bits is no code.
        const int number = trimmed.toInt(&ok);
        ok = ok && number >= -32768 && number <= 65535;
        const qint16 value = qint16(quint16(number));
        const QList<ListItem> *items = p->items();
        ok = ok && items &&
             std::any_of(items->cbegin(), items->cend(), [value](const ListItem &item) { return item.code == value; });
        if (ok)
            p->setValue(value);
        break;
    }
    case HParameter::TypeString:
    case HParameter::TypeStringEnum:
        static_cast<ParameterString *>(parameter)->setText(stored.toString());
        break;
    case HParameter::TypeTime: {
        const QTime value = stored.toTime();
        ok = value.isValid();
        if (ok)
            static_cast<ParameterTime *>(parameter)->setValue(value);
        break;
    }
    case HParameter::TypeDate: {
        const QDate value = stored.toDate();
        ok = value.isValid();
        if (ok)
            static_cast<ParameterDate *>(parameter)->setValue(value);
        break;
    }
    case HParameter::TypeDateTime: {
        const QDateTime value = stored.toDateTime();
        ok = value.isValid();
        if (ok)
            static_cast<ParameterDateTime *>(parameter)->setValue(value);
        break;
    }
    case HParameter::TypeHostAddress: {
        const QHostAddress value(stored.toString());
        ok = !value.isNull() || trimmed.isEmpty();
        if (ok)
            static_cast<ParameterHostAddress *>(parameter)->setValue(value);
        break;
    }
    case HParameter::TypePath:
        static_cast<ParameterPath *>(parameter)->setValue(stored.toString());
        break;
    default:
        // Refused above.
        return;
    }
    if (!ok)
        noteReplaced(key, text, parameter->toString());
}

void ConfiguratorBackendDirect::saveParametrEncrypt(const QString &key, HParameter *parameter)
{
    Q_UNUSED(key);
    Q_UNUSED(parameter);
    qWarning("Configurator::saveParametrEncrypt ERROR");
}

void ConfiguratorBackendDirect::loadParametrEncrypt(const QString &key, HParameter *parameter)
{
    Q_UNUSED(key);
    Q_UNUSED(parameter);
    qWarning("Configurator::loadParametrEncrypt ERROR");
}
