#include "hmenubar.h"

#include "commontexts.h"
#include "configurator.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "hartdevicecommonactionslots.h"
#include "hartdeviceserialentry.h"
#include "harthandler.h"
#include "mainwindow.h"
#include "menuactioninput.h"
#include "modelgraphic.h"
#include "modellog.h"
#include "modelports.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "porthandler.h"
#include "settings.h"
#include "systemhandler.h"

#include <QActionGroup>
#include <QMessageBox>
#include <cmath>

namespace {

// The largest device id of HART: 24 bits.
const qint64 maxDeviceId = 0xFFFFFF;

Settings *settings()
{
    return Settings::instance();
}

ModelPorts *portModel()
{
    SystemHandler *system = SystemHandler::instance();
    return system ? system->modelPorts : nullptr;
}

ModelGraphic *graphModel()
{
    SystemHandler *system = SystemHandler::instance();
    return system ? system->modelGraphic : nullptr;
}

// Repeated steps of 0.1 must land on 0.5 and 1.8 exactly, or the limits would never disable the
// entries; the rounding is far below anything the fonts can show.
double fontStep(double factor, double step)
{
    return std::round((factor + step) * 1e6) / 1e6;
}

// The settings item a plain check entry mirrors.
int checkSetting(int id)
{
    switch (id) {
    case actionSaveOnClose:
        return idIsSaveOnClose;
    case actionReadAfterSearch:
        return idReadAfterSearch;
    case actionUpdatePortsOnStart:
        return idIsUpdatePortOnStart;
    case actionOpenLogOnSuccess:
        return idIsOpenLogOnSuccess;
    case actionReadMenuAfterWrite:
        return idIsReadMenuAfterWrite;
    case actionMeasureAfterSearch:
        return idMeasureAfterSearch;
    case actionSelectUserParameters:
        return idSelectUserParameters;
    case actionTreeShowMonitor:
        return idDisplayMonitor;
    case actionTreeShowAddress:
        return idTreeDisplayAddress;
    case actionTreeShowSerialNumber:
        return idTreeDisplayId;
    case actionNamesRightAlign:
        return idParNameRightAlign;
    case actionShowDeviceInfo:
        return idIsDisplayInfoDevice;
    case actionShowDeviceIcon:
        return idIsDisplayIconDevice;
    case actionShowMakerLogo:
        return idIsDisplayIconManufacture;
    case actionLogMilliseconds:
        return idLogShowMsec;
    default:
        return -1;
    }
}

struct Choice
{
    int setting;
    uint value;
    // Written as int rather than uint; the stored value compares the same either way.
    bool asInt;
};

// The settings item and value an exclusive choice entry stands for.
bool choiceFor(int id, Choice &choice)
{
    switch (id) {
    case actionWindowsSeparate:
    case actionWindowsRight:
    case actionWindowsBottom:
        choice = {idLogDisplay, uint(id - actionWindowsSeparate), false};
        return true;
    case actionItemsSmall:
    case actionItemsNormal:
    case actionItemsLarge:
        choice = {idTableItemSizeMode, uint(id - actionItemsSmall), false};
        return true;
    case actionFloatSixDecimals:
    case actionFloatSixDigits:
        choice = {idFloatFormat, uint(id - actionFloatSixDecimals), true};
        return true;
    case actionDecimalSystem:
    case actionDecimalPoint:
    case actionDecimalComma:
        choice = {idFloatDec, uint(id - actionDecimalSystem), true};
        return true;
    case actionSchemeSystem:
    case actionSchemeDark:
    case actionSchemeBlack:
        choice = {idColorScheme, uint(id - actionSchemeSystem), true};
        return true;
    default:
        return false;
    }
}

} // namespace

HMenuBar::HMenuBar(QWidget *parent) : QMenuBar(parent)
{
    buildMenus();
}

HMenuBar::~HMenuBar()
{
    // The ports have stopped by now: no port action reads the entries any more.
    qDeleteAll(m_serialEntries);
}

HAction *HMenuBar::addEntry(QMenu *menu, int id, const char *caption, const QKeySequence &keys, bool checkable,
                            QActionGroup *group)
{
    auto *action = new HAction(id, menu);
    action->setText(tr(caption));
    if (!keys.isEmpty())
        action->setShortcut(keys);
    if (checkable || group)
        action->setCheckable(true);
    if (group)
        group->addAction(action);
    menu->addAction(action);
    return action;
}

void HMenuBar::buildMenus()
{
    const bool check = true;
    QMenu *file = addMenu(tr("Файл"));
    addEntry(file, actionSaveDeviceConfig, QT_TR_NOOP("Сохранить параметры текущего устройства..."),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    addEntry(file, actionLoadDeviceConfig, QT_TR_NOOP("Загрузить параметры текущего устройства..."),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    file->addSeparator();
    addEntry(file, actionSaveSettings, QT_TR_NOOP("Сохранить настройки"), QKeySequence(Qt::CTRL | Qt::Key_S));
    addEntry(file, actionSaveOnClose, QT_TR_NOOP("Сохранять настройки при выходе"), {}, check);
    file->addSeparator();
    addEntry(file, actionOpenConfigFolder, QT_TR_NOOP("Открыть папку с конфигурацией"));
    file->addSeparator();
    addEntry(file, actionExit, QT_TR_NOOP("Выход"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *actions = addMenu(tr("Действия"));
    addEntry(actions, actionReadAll, QT_TR_NOOP("Считать все данные"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    addEntry(actions, actionRewriteAll, QT_TR_NOOP("Перезаписать все данные"),
             QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W));
    addEntry(actions, actionWriteSelected, QT_TR_NOOP("Записать параметры текущего устройства во все активные"),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    addEntry(actions, actionGroupSerialNumbers, QT_TR_NOOP("Групповая запись серийных номеров..."));
    addEntry(actions, actionFullScreen, QT_TR_NOOP("Полный экран"), QKeySequence(Qt::ALT | Qt::Key_Return));
    addEntry(actions, actionReadAfterSearch, QT_TR_NOOP("Считывать все данные после поиска"), {}, check);
    addEntry(actions, actionUpdatePortsOnStart, QT_TR_NOOP("Обновлять список портов после запуска"), {}, check);
    addEntry(actions, actionOpenLogOnSuccess, QT_TR_NOOP("Открывать журнал при успешном завершении задачи"), {},
             check);
    addEntry(actions, actionReadMenuAfterWrite, QT_TR_NOOP("Считывать параметры меню после записи"), {}, check);
    addEntry(actions, actionMeasureAfterSearch, QT_TR_NOOP("Запускать измерение после поиска"), {}, check);
    addEntry(actions, actionSelectUserParameters, QT_TR_NOOP("Выбор пользовательских параметров"), {}, check);

    QMenu *view = addMenu(tr("Вид"));
    addEntry(view, actionLogWindow, QT_TR_NOOP("Журнал"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), check);
    addEntry(view, actionGraphWindow, QT_TR_NOOP("График"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), check);

    auto exclusiveMenu = [this](QMenu *parent, const char *title, QActionGroup *&group) {
        QMenu *menu = parent->addMenu(tr(title));
        group = new QActionGroup(menu);
        group->setExclusive(true);
        return menu;
    };
    QActionGroup *group = nullptr;
    QMenu *windows = exclusiveMenu(view, QT_TR_NOOP("Окно журнала и графика"), group);
    addEntry(windows, actionWindowsSeparate, QT_TR_NOOP("В новом окне"), {}, check, group);
    addEntry(windows, actionWindowsRight, QT_TR_NOOP("В правой части окна"), {}, check, group);
    addEntry(windows, actionWindowsBottom, QT_TR_NOOP("В нижней части окна"), {}, check, group);

    QMenu *items = exclusiveMenu(view, QT_TR_NOOP("Элементы таблицы"), group);
    addEntry(items, actionItemsSmall, QT_TR_NOOP("Уменьшенные"), {}, check, group);
    addEntry(items, actionItemsNormal, QT_TR_NOOP("Стандартные"), {}, check, group);
    addEntry(items, actionItemsLarge, QT_TR_NOOP("Увеличенные"), {}, check, group);

    QMenu *floats = view->addMenu(tr("Числа с плавающей точкой "));
    QMenu *format = exclusiveMenu(floats, QT_TR_NOOP("Формат"), group);
    addEntry(format, actionFloatSixDecimals, QT_TR_NOOP("До шести знаков после запятой"), {}, check, group);
    addEntry(format, actionFloatSixDigits, QT_TR_NOOP("До шести значащих цифр"), {}, check, group);
    QMenu *separator = exclusiveMenu(floats, QT_TR_NOOP("Десятчиный разделитель"), group);
    addEntry(separator, actionDecimalSystem, QT_TR_NOOP("Системный"), {}, check, group);
    addEntry(separator, actionDecimalPoint, QT_TR_NOOP("Точка"), {}, check, group);
    addEntry(separator, actionDecimalComma, QT_TR_NOOP("Запятая"), {}, check, group);

    QMenu *tree = view->addMenu(tr("Дерево устройств"));
    addEntry(tree, actionTreeShowPorts, QT_TR_NOOP("Отображать порты"), {}, check);
    addEntry(tree, actionTreeShowMonitor, QT_TR_NOOP("Отображать монитор"), {}, check);
    addEntry(tree, actionTreeShowAddress, QT_TR_NOOP("Отображать адрес"), {}, check);
    addEntry(tree, actionTreeShowSerialNumber, QT_TR_NOOP("Отображать серийный номер"), {}, check);

    QMenu *look = view->addMenu(tr("Интерфейс"));
    addEntry(look, actionBoldHeaders, QT_TR_NOOP("Полужирный шрифт заголовков"), {}, check);
    addEntry(look, actionNamesRightAlign, QT_TR_NOOP("Выравнивание имён по правому краю"), {}, check);
    addEntry(look, actionShowDeviceInfo, QT_TR_NOOP("Отображать информацию об устройстве"), {}, check);
    addEntry(look, actionShowDeviceIcon, QT_TR_NOOP("Отображать иконку устройства"), {}, check);
    addEntry(look, actionShowMakerLogo, QT_TR_NOOP("Отображать лого производителя"), {}, check);
    addEntry(look, actionLogMilliseconds, QT_TR_NOOP("Отображать миллисекунды в журнале"), {}, check);

    QMenu *schemes = exclusiveMenu(view, QT_TR_NOOP("Цветовая схема"), group);
    addEntry(schemes, actionSchemeSystem, QT_TR_NOOP("Системная"), {}, check, group);
    addEntry(schemes, actionSchemeDark, QT_TR_NOOP("Тёмная"), {}, check, group);
    addEntry(schemes, actionSchemeBlack, QT_TR_NOOP("Чёрная"), {}, check, group);

    QMenu *fonts = view->addMenu(tr("Размер шрифта"));
    addEntry(fonts, actionFontRestore, QT_TR_NOOP("Восстановить"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    addEntry(fonts, actionFontIncrease, QT_TR_NOOP("Увеличить"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp));
    addEntry(fonts, actionFontDecrease, QT_TR_NOOP("Уменьшить"),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown));

    QMenu *help = addMenu(tr("Помощь"));
    addEntry(help, actionAbout, QT_TR_NOOP("О программе"));
    addEntry(help, actionSupportedDevices, QT_TR_NOOP("Поддерживаемые устройства"));

    connect(this, &QMenuBar::triggered, this, &HMenuBar::onActionTriggered);
    updateActionStates();
}

HAction *HMenuBar::findAction(int id) const
{
    const auto all = findChildren<HAction *>();
    for (HAction *action : all) {
        if (action->id() == id)
            return action;
    }
    return nullptr;
}

void HMenuBar::onActionTriggered(QAction *action)
{
    auto *entry = qobject_cast<HAction *>(action);
    if (!entry)
        return;
    const int id = entry->id() & 0xFF;
    const bool checked = entry->isChecked();
    Settings *s = settings();
    MainWindow *window = MainWindow::instance();

    const int setting = checkSetting(id);
    Choice choice;
    if (setting >= 0) {
        s->setValue(setting, checked);
    } else if (choiceFor(id, choice)) {
        s->setValue(choice.setting, choice.asInt ? QVariant(int(choice.value)) : QVariant(choice.value));
    } else {
        switch (id) {
        case actionSaveDeviceConfig:
            if (window)
                window->saveDeviceConfiguration();
            break;
        case actionLoadDeviceConfig:
            if (window)
                window->loadDeviceConfiguration();
            break;
        case actionSaveSettings:
            if (Configurator *configurator = Configurator::instance()) {
                // The file and the system's reason, as the device files' saves tell it.
                if (!configurator->saveConf())
                    logError(tr("Ошибка сохранения настроек в файл %1").arg(configurator->saveError()));
            }
            break;
        case actionOpenConfigFolder:
            if (Configurator *configurator = Configurator::instance())
                SystemHandler::openUrl(configurator->userDataPath());
            break;
        case actionExit:
            // Through the window's close, so that open windows close and the settings are kept.
            if (window)
                window->close();
            break;
        case actionReadAll:
            if (ModelPorts *ports = portModel())
                ports->startReadAll();
            break;
        case actionRewriteAll:
            if (ModelPorts *ports = portModel())
                ports->startRewriteAll();
            break;
        case actionWriteSelected:
            if (window)
                window->writeSelectedSettings();
            break;
        case actionGroupSerialNumbers:
            startGroupSerialNumbers();
            break;
        case actionFullScreen:
            if (window) {
                if (window->isFullScreen())
                    window->showNormal();
                else
                    window->showFullScreen();
            }
            break;
        case actionTreeShowPorts:
            s->setValue(idDisplayType, uint(checked ? 1 : 0));
            break;
        case actionBoldHeaders:
            s->setValue(idHeaderFontMode, uint(checked ? 1 : 0));
            break;
        case actionFontRestore:
            s->setFontScaleFactor(1.0);
            break;
        case actionFontIncrease:
            s->setFontScaleFactor(fontStep(s->fontScaleFactor(), 0.1));
            break;
        case actionFontDecrease:
            s->setFontScaleFactor(fontStep(s->fontScaleFactor(), -0.1));
            break;
        case actionLogWindow:
            if (ModelLog *log = ModelLog::instance())
                log->setMenuOpen(checked);
            break;
        case actionGraphWindow:
            if (ModelGraphic *graph = graphModel())
                graph->setMenuOpen(checked);
            break;
        case actionAbout:
            showAbout();
            break;
        case actionSupportedDevices:
            showSupportedDevices();
            break;
        default:
            return;
        }
    }
    // A check mark whose window did not open, or a setting that refused the value, shows the
    // truth again at once.
    updateActionStates();
}

void HMenuBar::updateActionStates()
{
    const Settings *s = settings();
    if (!s)
        return;
    const auto all = findChildren<HAction *>();
    for (HAction *action : all) {
        const int id = action->id() & 0xFF;
        const int setting = checkSetting(id);
        Choice choice;
        if (setting >= 0) {
            action->setChecked(s->value(setting).toBool());
            continue;
        }
        if (choiceFor(id, choice)) {
            action->setChecked(s->value(choice.setting).toUInt() == choice.value);
            continue;
        }
        const double factor = s->fontScaleFactor();
        switch (id) {
        case actionTreeShowPorts:
            action->setChecked(quint8(s->value(idDisplayType).toUInt()) == 1);
            break;
        case actionBoldHeaders:
            action->setChecked(quint8(s->value(idHeaderFontMode).toUInt()) == 1);
            break;
        case actionLogWindow: {
            const ModelLog *log = ModelLog::instance();
            action->setChecked(log && log->isMenuOpen());
            break;
        }
        case actionGraphWindow: {
            const ModelGraphic *graph = graphModel();
            action->setChecked(graph && graph->isMenuOpen());
            break;
        }
        case actionFontRestore:
            action->setText(tr("Восстановить (%1)").arg(QString::number(factor, 'g', 6)));
            break;
        case actionFontIncrease:
            action->setEnabled(factor < s->prFontScaleFactor.maximum());
            break;
        case actionFontDecrease:
            action->setEnabled(factor > s->prFontScaleFactor.minimum());
            break;
        default:
            break;
        }
    }
}

void HMenuBar::removeExtendedEntries()
{
    if (settings()->extendedMode)
        return;
    const auto all = findChildren<HAction *>();
    for (HAction *action : all) {
        if (action->id() == actionGroupSerialNumbers)
            action->deleteLater();
    }
}

void HMenuBar::showAbout()
{
    const QString title = CommonTexts::programTitle();
    QMessageBox::about(this, title,
                       QStringLiteral("<a>%1\n</a><br>").arg(title) +
                           tr("<a>Программа предназначена для одновременной работы с несколькими приборами "
                              "по протоколу HART.</a><br>"));
}

void HMenuBar::closeWindowOf(const HartActionInputPtr &record)
{
    if (!record)
        return;
    QWidget *host = MainWindow::instance();
    if (!host)
        host = parentWidget();
    if (!host)
        return;
    const auto windows = host->findChildren<MenuActionInput *>();
    for (MenuActionInput *window : windows) {
        if (window->record() == record) {
            window->close();
            // At once: it must not paint the parameters that the caller is about to delete.
            delete window;
        }
    }
}

void HMenuBar::showSupportedDevices()
{
    ModelPorts *ports = portModel();
    if (m_supportedRecord) {
        if (ports)
            ports->openActionMenu(m_supportedRecord);
        return;
    }
    m_supportedRecord = HartActionInput::create(0);
    m_supportedRecord->title = tr("Список поддерживаемых устройств");
    m_supportedRecord->buttons.append({HartActionInput::buttonText(HartActionInput::KeyClose),
                                       HartActionInput::KeyClose, false});
    m_supportedRecord->fitColumns = true;
    for (const HartDeviceBuilder::DeviceKey &key : HartDeviceBuilder::registeredTypes()) {
        const std::unique_ptr<HartDevice> device(
            HartDeviceBuilder::createDevice(key.manufacturerId, key.deviceType));
        if (!device)
            continue;
        const QString name = device->makerName + QLatin1Char(' ') + device->modelName;
        auto parameter = std::make_unique<ParameterString>(&name, 255, HParameter::AccessReadOnly);
        parameter->setText(tr("ID устройства [%1] \t ID производителя [%2]")
                               .arg(QLatin1String("0x") + hex16Text(key.deviceType),
                                    QLatin1String("0x") + hex16Text(key.manufacturerId)));
        m_supportedRecord->addParameter(parameter.get());
        m_supportedParameters.push_back(std::move(parameter));
    }
    if (ports)
        ports->openActionMenu(m_supportedRecord);
}

void HMenuBar::startGroupSerialNumbers()
{
    if (!settings()->extendedMode)
        return;
    if (!m_serialStart) {
        static const QString caption = tr("Начальный серийный номер");
        m_serialStart =
            std::make_unique<ParameterInt>(&caption, 0, 2147483647, HParameter::AccessReadWrite);
        m_serialStart->setValue(0);
    }
    if (m_groupRecord) {
        // The window of the earlier run shows the entries that are replaced below.
        closeWindowOf(m_groupRecord);
        m_groupRecord.reset();
    }
    collectSerialNumberDevices();
    if (m_serialEntries.isEmpty()) {
        logError(tr("Ошибка запуска процедуры записи заводского номера - нет подключенных устройств!"), -1,
                 -1);
        return;
    }
    if (!m_serialSlots)
        m_serialSlots = std::make_unique<HartDeviceCommonActionSlots>(nullptr);
    m_groupRecord = HartActionInput::create(0);
    m_groupRecord->title = tr("Групповая запись серийных номеров");
    m_groupRecord->buttons.append(
        {HartActionInput::buttonText(HartActionInput::KeyClose), HartActionInput::KeyClose, false});
    m_groupRecord->buttons.append(
        {HartActionInput::buttonText(HartActionInput::KeyWrite), HartActionInput::KeyWrite, false});
    m_groupRecord->addParameter(m_serialStart.get());
    m_groupRecord->addConnection(m_serialStart.get(), this, SLOT(onSerialNumberStartChange()));
    m_groupRecord->actionSlots = m_serialSlots.get();
    m_groupRecord->addGroup(tr("Список устройств"));
    for (HartDeviceSpecItem *entry : qAsConst(m_serialEntries))
        m_groupRecord->addParameter(entry->value.get());
    connect(m_serialSlots.get(), &HartDeviceCommonActionSlots::signalButtonPressed, this,
            &HMenuBar::onSerialNumberButtonPress, Qt::UniqueConnection);
    if (ModelPorts *ports = portModel())
        ports->openActionMenu(m_groupRecord);
}

void HMenuBar::collectSerialNumberDevices()
{
    qDeleteAll(m_serialEntries);
    m_serialEntries.clear();
    ModelPorts *ports = portModel();
    if (!ports)
        return;
    // Lock order: the port model, the port, the port's device list.
    QMutexLocker lock(&ports->mutex());
    for (PortHandler *port : ports->ports()) {
        const QString portName = port->settings().displayName();
        port->withHartHandler([this, &portName](HartHandler *handler) {
            handler->lock();
            const QList<HartDevice *> devices = handler->devices();
            for (HartDevice *device : devices) {
                QString name = QStringLiteral("%1: «%2»").arg(portName, device->modelName);
                const HartDeviceKey key = HartDeviceKey::of(*device);
                if (devices.size() > 1)
                    name += QStringLiteral(" № %1").arg(key.pollingAddress);
                auto *entry = new HartDeviceSpecItem(key, name);
                entry->value->setValue(int(key.deviceId));
                entry->value->commit();
                m_serialEntries.append(entry);
            }
            handler->unlock();
        });
    }
}

void HMenuBar::onSerialNumberStartChange()
{
    if (!m_serialStart)
        return;
    m_serialStart->commit();
    // HART device ids have 24 bits. A start too high for every device to get its own number is
    // moved down until the last one fits: two devices with one id could not be told apart.
    const qint64 highestStart = qMax<qint64>(0, maxDeviceId - (m_serialEntries.size() - 1));
    if (m_serialStart->value() > highestStart) {
        m_serialStart->setValue(int(highestStart));
        m_serialStart->commit();
    }
    qint64 number = m_serialStart->value();
    for (HartDeviceSpecItem *entry : qAsConst(m_serialEntries)) {
        entry->value->setValue(int(number));
        entry->value->commit();
        ++number;
    }
    if (m_serialSlots)
        m_serialSlots->onUpdateAfterChange();
}

void HMenuBar::onSerialNumberButtonPress(uchar key)
{
    // One press per run.
    if (m_serialSlots)
        disconnect(m_serialSlots.get(), &HartDeviceCommonActionSlots::signalButtonPressed, this,
                   &HMenuBar::onSerialNumberButtonPress);
    if (key == HartActionInput::KeyWrite && m_groupRecord) {
        if (ModelPorts *ports = portModel())
            ports->startSerialNumberWrite(&m_serialEntries);
    }
}
