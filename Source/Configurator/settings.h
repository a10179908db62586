#pragma once

#include "parameterdouble.h"
#include "parameterenum.h"
#include "settingsitem.h"

#include <QByteArray>
#include <QObject>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

class ConfiguratorBackend;

// Indexes of the program settings; the order is the order of the keys in conf.ini.
enum SettingsId
{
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

// The single object of the program settings. Written in the GUI thread only. Port threads read a
// few values: value() hands out a copy taken under the item's lock, the extended mode and the
// number format are atomics, and the search options are read once as a search starts.
//
// The change actions that reach the window, the style, the fonts, the port, log and graph models
// are signals (or, where an answer is needed, handlers) that those components connect at start-up.
class Settings : public QObject
{
    Q_OBJECT

public:
    static void create(QObject *parent = nullptr);
    static Settings *instance();

    QVariant value(int index) const { return m_items[index]->value(); }
    // An equal value (numbers compare by value) changes nothing; otherwise the value is stored,
    // the item's change action runs and the changed flag is set.
    void setValue(int index, const QVariant &v);
    SettingsItem &item(int index) { return *m_items[index]; }

    // "/z" or "/zeq", whole and case-sensitive, switch the extended mode on.
    void parseArgument(const QString &arg);

    bool isDarkColorScheme() const;
    // Clamped to 0.5 .. 1.8 and applied to the fonts at once.
    void setFontScaleFactor(double factor);
    double fontScaleFactor() const { return prFontScaleFactor.value(); }
    bool isSearchSingleDevice() const { return prSearchMode.value() == 0; }
    // The highest polling address a search tries: 0, 15 or 63.
    int searchAddressLimit() const;
    void setPortsChanged() { portsChanged = true; }

    // Writes or reads every setting within the group the caller has opened.
    void serialize(ConfiguratorBackend *store);

    ParameterEnum prSearchLimit;
    ParameterEnum prSearchMode;
    ParameterDouble prFontScaleFactor;

    std::atomic<bool> extendedMode{false};
    // Some setting changed since start-up; nothing clears it while the program runs.
    bool changed = false;
    // A port setting was applied since start-up.
    bool portsChanged = false;
    // Copy of idFloatFormat read by the number formatting of any thread.
    std::atomic<quint8> numberFormatMode{0};

    // Installed by the main window: its current geometry and how to restore it.
    std::function<QByteArray()> mainWindowGeometry;
    std::function<void(const QByteArray &)> restoreMainWindowGeometry;
    // Installed by the main window: a modal question with an accepting and a rejecting button;
    // true when the accepting one was chosen.
    std::function<bool(const QString &text, const QString &acceptText, const QString &rejectText)>
        askQuestion;
    // Installed by the configurator: writes conf.ini now.
    std::function<bool()> saveConfiguration;

signals:
    void signalSelectUserParametersChanged(bool value);
    // The page of the current tree item must be built again (icons, information block).
    void signalReopenCurrentItem();
    // Clear the tree's selection and select the current item again.
    void signalReselectCurrentItem();
    // Device tree texts (address, serial number) must be drawn again.
    void signalUpdateTreeData();
    // The device tree must be rebuilt (port level, monitor item).
    void signalDeviceModelUpdate();
    void signalUpdateHeaderFont();
    void signalApplyColorScheme();
    void signalUpdateItemSizes();
    void signalFontScaleChanged(double factor);
    void signalUpdateActionStates();
    void signalCloseLogMenuRequest();
    void signalOpenLogMenuRequest();
    void signalCloseGraphMenuRequest();

private:
    explicit Settings(QObject *parent);
    ~Settings() override;
    void addItem(int index, const char *id, const QVariant &defaultValue,
                 std::function<void(SettingsItem &)> onChange = {});

    std::array<std::unique_ptr<SettingsItem>, settingsItemCount> m_items;
    static Settings *s_instance;
};
