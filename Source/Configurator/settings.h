#pragma once

#include "settingsitem.h"

#include <QObject>
#include <array>
#include <memory>

// Indexes of the program settings; the order is the order of the keys in conf.ini.
enum SettingsId {
    idSplitterMain = 0,
    idSplitterDev,
    idSelectUserParameters,
    idParNameRightAlign,
    idIsDisplayIconDevice,
    idIsDisplayIconManufacture,
    idIsDisplayInfoDevice,
    idLogHideInfo,
    idLogShowMsec,
    idReadAfterSearch,
    idMeasureAfterSearch,
    idIsUpdatePortOnStart,
    idIsOpenLogOnSuccess,
    idIsReadMenuAfterWrite,
    idTreeDisplayAddress,
    idTreeDisplayId,
    idIsSaveOnClose,
    idHeaderFontMode,
    idDisplayType,
    idDisplayMonitor,
    idLogDisplay,
    idTableItemSizeMode,
    idColorScheme,
    idFloatDec,
    idFloatFormat,
    idGeometryMain,
    idGeometryLog,
    settingsItemCount
};

// The single object of the program settings. Written in the GUI thread only; port threads read
// a few flags (extended mode, search options, measure/read-after flags) without a lock.
class Settings : public QObject
{
    Q_OBJECT

public:
    static void create(QObject *parent = nullptr);
    static Settings *instance();

    const QVariant &value(int index) const { return m_items[index]->value; }
    void setValue(int index, const QVariant &v);
    SettingsItem &item(int index) { return *m_items[index]; }

    void parseArgument(const QString &arg);

    bool extendedMode = false;
    bool changed = false;
    // Copy of idFloatFormat read by the number formatting of any thread.
    quint8 numberFormatMode = 0;

signals:
    void signalSelectUserParametersChanged(bool value);

private:
    explicit Settings(QObject *parent);
    ~Settings() override;
    void addItem(int index, const char *id, const QVariant &defaultValue,
                 std::function<void(SettingsItem &)> onChange = {});

    std::array<std::unique_ptr<SettingsItem>, settingsItemCount> m_items;
    static Settings *s_instance;
};
