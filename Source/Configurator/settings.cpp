#include "settings.h"

Settings *Settings::s_instance = nullptr;

void Settings::create(QObject *parent)
{
    if (!s_instance)
        s_instance = new Settings(parent);
}

Settings *Settings::instance()
{
    return s_instance;
}

Settings::Settings(QObject *parent) : QObject(parent)
{
    addItem(idSplitterMain, "idSplitterMain", 250);
    addItem(idSplitterDev, "idSplitterDev", 250);
    addItem(idSelectUserParameters, "idSelectUserParameters", false, [this](SettingsItem &item) {
        emit signalSelectUserParametersChanged(item.value.toBool());
    });
    addItem(idParNameRightAlign, "idParNameRightAlign", false);
    addItem(idIsDisplayIconDevice, "idIsDisplayIconDevice", true);
    addItem(idIsDisplayIconManufacture, "idIsDisplayIconManufacture", false);
    addItem(idIsDisplayInfoDevice, "idIsDisplayInfoDevice", true);
    addItem(idLogHideInfo, "idLogHideInfo", false);
    addItem(idLogShowMsec, "idLogShowMsec", false);
    addItem(idReadAfterSearch, "idReadAfterSearch", false);
    addItem(idMeasureAfterSearch, "idMeasureAfterSearch", true);
    addItem(idIsUpdatePortOnStart, "idIsUpdatePortOnStart", false);
    addItem(idIsOpenLogOnSuccess, "idIsOpenLogOnSuccess", false);
    addItem(idIsReadMenuAfterWrite, "idIsReadMenuAfterWrite", false);
    addItem(idTreeDisplayAddress, "idTreeDisplayAddress", false);
    addItem(idTreeDisplayId, "idTreeDisplayId", false);
    addItem(idIsSaveOnClose, "idIsSaveOnClose", true);
    addItem(idHeaderFontMode, "idHeaderFontMode", 1u);
    addItem(idDisplayType, "idDisplayType", 1u);
    addItem(idDisplayMonitor, "idDisplayMonitor", true);
    addItem(idLogDisplay, "idLogDisplay", 2u);
    addItem(idTableItemSizeMode, "idTableItemSizeMode", 1u);
    addItem(idColorScheme, "idColorScheme", 0u);
    addItem(idFloatDec, "idFloatDec", 0u);
    addItem(idFloatFormat, "idFloatFormat", 0u,
            [this](SettingsItem &item) { numberFormatMode = quint8(item.value.toUInt()); });
    addItem(idGeometryMain, "idGeometryMain", QByteArray());
    addItem(idGeometryLog, "idGeometryLog", QByteArray());
}

Settings::~Settings()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void Settings::addItem(int index, const char *id, const QVariant &defaultValue,
                       std::function<void(SettingsItem &)> onChange)
{
    m_items[index] = std::make_unique<SettingsItem>(defaultValue, QString::fromLatin1(id));
    m_items[index]->onChange = std::move(onChange);
}

void Settings::setValue(int index, const QVariant &v)
{
    SettingsItem &it = *m_items[index];
    if (it.value == v)
        return;
    it.value = v;
    if (it.onChange)
        it.onChange(it);
    changed = true;
}

void Settings::parseArgument(const QString &arg)
{
    if (arg == QLatin1String("/z") || arg == QLatin1String("/zeq"))
        extendedMode = true;
}
