/*
 * Guards one setting with a lock and converts it to text and back. serialize() works on a copy:
 * when writing it hands over the text, when reading it parses the stored text by the type of the
 * current value and keeps that value if parsing fails.
 */
#include "settingsitem.h"

#include "configuratorbackend.h"

#include <algorithm>

QVariant SettingsItem::value() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_value;
}

void SettingsItem::setValue(const QVariant &value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_value = value;
}

namespace {

QString valueText(const QVariant &value)
{
    // Byte arrays (window geometries) as lower-case hexadecimal, everything else as its own text.
    return value.userType() == QMetaType::QByteArray ? QString::fromLatin1(value.toByteArray().toHex())
                                                     : value.toString();
}

bool isHex(const QString &text)
{
    // Two digits make one byte. The check is needed because fromHex() skips foreign characters
    // instead of failing. An empty text passes and gives an empty array.
    if (text.size() % 2 != 0)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}

} // namespace

void SettingsItem::serialize(ConfiguratorBackend *store)
{
    const QVariant value = this->value();
    if (store->isWriting()) {
        QString text = valueText(value);
        store->string(id, text);
        return;
    }
    QString text;
    // A missing key is no error: the value stays and nothing is noted.
    if (!store->findText(id, text))
        return;

    bool ok = false;
    QVariant stored;
    switch (value.userType()) {
    case QMetaType::Bool:
        stored = ConfiguratorBackend::parseBoolean(text, &ok);
        break;
    case QMetaType::Int:
        stored = text.trimmed().toInt(&ok);
        break;
    case QMetaType::UInt: {
        const uint code = text.trimmed().toUInt(&ok);
        // With a maximum of 2 the code 2 is accepted and 3 is refused; a maximum of 0 lets any
        // unsigned number through.
        ok = ok && (maximum == 0 || code <= maximum);
        stored = code;
        break;
    }
    case QMetaType::QByteArray:
        ok = isHex(text.trimmed());
        stored = QByteArray::fromHex(text.trimmed().toLatin1());
        break;
    default:
        // Every item is created with one of the four types above.
        Q_ASSERT_X(false, "Source/Configurator/settingsitem", "unsupported DATA TYPE");
        return;
    }
    if (ok)
        setValue(stored);
    else
        store->noteReplaced(id, text, valueText(value));
}
