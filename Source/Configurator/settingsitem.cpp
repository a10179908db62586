#include "settingsitem.h"

#include "configuratorbackend.h"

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

void SettingsItem::serialize(ConfiguratorBackend *store)
{
    const QVariant value = this->value();
    const int type = value.userType();
    // Byte arrays (window geometries) as lower-case hexadecimal, everything else as its own text.
    QString text =
        type == QMetaType::QByteArray ? QString::fromLatin1(value.toByteArray().toHex()) : value.toString();
    store->string(id, text);
    if (store->mode() != ConfiguratorBackend::ModeRead)
        return;

    switch (type) {
    case QMetaType::Bool:
        setValue(!(text.isEmpty() || text == QLatin1String("0") ||
                   text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0));
        break;
    case QMetaType::Int:
        setValue(text.toInt());
        break;
    case QMetaType::UInt:
        setValue(text.toUInt());
        break;
    case QMetaType::QByteArray:
        setValue(QByteArray::fromHex(text.toLatin1()));
        break;
    default:
        // Every item is created with one of the four types above.
        Q_ASSERT_X(false, "Source/Configurator/settingsitem", "unsupported DATA TYPE");
        return;
    }
    if (validate)
        validate(*this);
}
