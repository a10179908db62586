/*
 * Keeps the program settings in one object: an array of items indexed by the enum, plus three
 * parameters for the font scale and the search. The constructor fills the array with defaults and
 * change actions, which mostly emit signals. setValue() stores a different value, runs its action
 * and then raises the changed flag. serialize() passes everything to the store in either
 * direction; reading bypasses the actions, so a few of their effects are repeated by hand
 * afterwards. create() has to run before instance() returns an object.
 */
#include "settings.h"

#include "commontexts.h"
#include "configuratorbackend.h"

#include <QTimer>
#include <cmath>

Settings *Settings::s_instance = nullptr;

namespace {

// The parameters copy their captions (access code 1).
const QString searchLimitCaption = QStringLiteral("Диапазон адресов");
const QString searchModeCaption = QStringLiteral("Режим поиска");

// The option lists and the shared empty caption; the shared texts come first at start-up.
CommonTexts *sharedTexts()
{
    // create() comes first because this function runs inside the member initialisers of Settings,
    // which use the returned lists and texts at once.
    CommonTexts::create();
    return CommonTexts::instance();
}

// The search options' defaults: addresses 0 to 15, the first device found.
const qint16 defaultSearchLimit = 1;
const qint16 defaultSearchMode = 0;

// The log window is reopened this long after it was closed, so it appears in its new place.
const int logReopenDelayMs = 10;

} // namespace

void Settings::create(QObject *parent)
{
    // A later call keeps the first object and ignores the new parent.
    if (!s_instance)
        s_instance = new Settings(parent);
}

Settings *Settings::instance()
{
    return s_instance;
}

Settings::Settings(QObject *parent)
    : QObject(parent),
      prSearchLimit(&searchLimitCaption, sharedTexts()->list(1), HParameter::AccessReadWrite),
      prSearchMode(&searchModeCaption, sharedTexts()->list(0), HParameter::AccessReadWrite),
      prFontScaleFactor(sharedTexts()->text(1), 0.5, 1.8, 0)
{
    prFontScaleFactor.setValue(1.0);
    prSearchLimit.setValue(defaultSearchLimit);
    prSearchMode.setValue(defaultSearchMode);

    auto reopenItem = [this](SettingsItem &) { emit signalReopenCurrentItem(); };
    auto updateTree = [this](SettingsItem &) { emit signalUpdateTreeData(); };
    auto updateDeviceModel = [this](SettingsItem &) { emit signalDeviceModelUpdate(); };

    addItem(idSplitterMain, "idSplitterMain", 250);
    addItem(idSplitterDev, "idSplitterDev", 250);
    addItem(idSelectUserParameters, "idSelectUserParameters", false,
            [this](SettingsItem &item) { emit signalSelectUserParametersChanged(item.value().toBool()); });
    addItem(idParNameRightAlign, "idParNameRightAlign", false);
    addItem(idIsDisplayIconDevice, "idIsDisplayIconDevice", true, reopenItem);
    addItem(idIsDisplayIconManufacture, "idIsDisplayIconManufacture", false, reopenItem);
    addItem(idIsDisplayInfoDevice, "idIsDisplayInfoDevice", true, reopenItem);
    addItem(idLogHideInfo, "idLogHideInfo", false);
    addItem(idLogShowMsec, "idLogShowMsec", false);
    addItem(idReadAfterSearch, "idReadAfterSearch", false);
    addItem(idMeasureAfterSearch, "idMeasureAfterSearch", true);
    addItem(idIsUpdatePortOnStart, "idIsUpdatePortOnStart", false);
    addItem(idIsOpenLogOnSuccess, "idIsOpenLogOnSuccess", false);
    addItem(idIsReadMenuAfterWrite, "idIsReadMenuAfterWrite", false);
    addItem(idTreeDisplayAddress, "idTreeDisplayAddress", false, updateTree);
    addItem(idTreeDisplayId, "idTreeDisplayId", false, updateTree);
    addItem(idIsSaveOnClose, "idIsSaveOnClose", true, [this](SettingsItem &item) {
        // Switching the save on close off asks whether to save now, with the new value.
        if (item.value().toBool() || !askQuestion)
            return;
        if (askQuestion(QStringLiteral("Сохранить конфигурацию?"), QStringLiteral("Сохранить"),
                        QStringLiteral("Отмена")) &&
            saveConfiguration)
            saveConfiguration();
    });
    addItem(idHeaderFontMode, "idHeaderFontMode", 1u, [this](SettingsItem &) {
        emit signalUpdateHeaderFont();
        emit signalApplyColorScheme();
    });
    addItem(idDisplayType, "idDisplayType", 1u, updateDeviceModel);
    addItem(idDisplayMonitor, "idDisplayMonitor", true, updateDeviceModel);
    addItem(idLogDisplay, "idLogDisplay", 2u, [this](SettingsItem &) {
        emit signalCloseLogMenuRequest();
        // The log closes at once and opens again from the event loop. With this object as the
        // timer's context, the pending call is dropped if the settings are destroyed first.
        QTimer::singleShot(logReopenDelayMs, this, [this] { emit signalOpenLogMenuRequest(); });
        emit signalCloseGraphMenuRequest();
    });
    addItem(idTableItemSizeMode, "idTableItemSizeMode", 1u, [this](SettingsItem &) {
        emit signalUpdateItemSizes();
        emit signalReselectCurrentItem();
    });
    addItem(idColorScheme, "idColorScheme", 0u, [this](SettingsItem &) { emit signalApplyColorScheme(); });
    addItem(idFloatDec, "idFloatDec", 0u, [](SettingsItem &) { CommonTexts::instance()->updateLocale(); });
    addItem(idFloatFormat, "idFloatFormat", 0u,
            [this](SettingsItem &item) { numberFormatMode = quint8(item.value().toUInt()); });
    addItem(idGeometryMain, "idGeometryMain", QByteArray());
    addItem(idGeometryLog, "idGeometryLog", QByteArray());

    // The highest code of each choice; a stored code above it keeps the default.
    m_items[idHeaderFontMode]->maximum = 1;
    m_items[idDisplayType]->maximum = 1;
    // The bound is checked when a text is read back, not in Settings::setValue(). A stored 3 is
    // refused here and the default 2 stays.
    m_items[idLogDisplay]->maximum = 2;
    m_items[idTableItemSizeMode]->maximum = 2;
    m_items[idColorScheme]->maximum = 2;
    m_items[idFloatDec]->maximum = 2;
    m_items[idFloatFormat]->maximum = 2;
}

Settings::~Settings()
{
    // instance() returns null from here on, and create() can build a new object.
    if (s_instance == this)
        s_instance = nullptr;
}

void Settings::addItem(int index, const char *id, const QVariant &defaultValue,
                       std::function<void(SettingsItem &)> onChange)
{
    // The type of the default decides how the stored text is parsed later, so a choice needs an
    // unsigned literal such as 1u and a switch a bool.
    m_items[index] = std::make_unique<SettingsItem>(defaultValue, QString::fromLatin1(id));
    m_items[index]->onChange = std::move(onChange);
}

void Settings::setValue(int index, const QVariant &v)
{
    SettingsItem &it = *m_items[index];
    // Leaving here also ends the round when a receiver of the signal writes the same value back.
    if (it.value() == v)
        return;
    it.setValue(v);
    // The value is stored before the action runs, so receivers that ask for it get the new one.
    // The changed flag is raised after the action returns.
    if (it.onChange)
        it.onChange(it);
    changed = true;
}

void Settings::parseArgument(const QString &arg)
{
    if (arg == QLatin1String("/z") || arg == QLatin1String("/zeq"))
        extendedMode = true;
}

bool Settings::isDarkColorScheme() const
{
    const uint scheme = value(idColorScheme).toUInt();
    return scheme == 1 || scheme == 2;
}

void Settings::setFontScaleFactor(double factor)
{
    // A factor that is no number would stick: every step from it gives no number again.
    prFontScaleFactor.setValue(std::isnan(factor) ? 1.0 : factor);
    // Sends the value read back rather than the argument: a request for 3.0 is announced as the
    // clamped 1.8.
    emit signalFontScaleChanged(fontScaleFactor());
    emit signalUpdateActionStates();
}

int Settings::searchAddressLimit() const
{
    // The parameter holds a list code, not an address. The start-up code 1 gives 15; code 0 and
    // codes not listed give 0, so a search stops after the first address.
    switch (prSearchLimit.value()) {
    case 1:
        return 15;
    case 2:
        return 63;
    default:
        return 0;
    }
}

void Settings::serialize(ConfiguratorBackend *store)
{
    store->parametr(QStringLiteral("prFontScaleFactor"), &prFontScaleFactor);
    store->parametr(QStringLiteral("prSearchLimit"), &prSearchLimit);
    store->parametr(QStringLiteral("prSearchMode"), &prSearchMode);

    // The window's geometry of this moment, in both directions; it has no change action.
    if (mainWindowGeometry) {
        // The item is set directly, hence the changed flag is raised by hand. On a read this
        // geometry is what remains if the store holds none.
        const QVariant geometry(mainWindowGeometry());
        if (m_items[idGeometryMain]->value() != geometry) {
            m_items[idGeometryMain]->setValue(geometry);
            changed = true;
        }
    }

    // serialize() needs a filled slot for each index: an enum entry without its addItem() call
    // would be a null pointer here.
    for (auto &item : m_items)
        item->serialize(store);

    if (store->mode() != ConfiguratorBackend::ModeRead)
        return;
    // The store kept the defaults in place of values that are not valid and noted them.
    if (restoreMainWindowGeometry)
        restoreMainWindowGeometry(value(idGeometryMain).toByteArray());
    if (prFontScaleFactor.value() != 1.0)
        emit signalFontScaleChanged(prFontScaleFactor.value());
    if (value(idFloatDec).toInt() != 0)
        CommonTexts::instance()->updateLocale();
    // Reading set the item without its action, so the atomic copy has to be brought up to date
    // here.
    numberFormatMode = quint8(value(idFloatFormat).toUInt());
    // This goes through Settings::setValue(), so the action announces the switch as off and the
    // changed flag is raised. A stored true therefore does not outlast loading.
    if (value(idSelectUserParameters).toBool())
        setValue(idSelectUserParameters, false);
}
