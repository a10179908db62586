/*
 * Checks HMenuBar as a tree of entries and as a two-way link to the Settings singleton: triggering
 * an entry has to change a setting, and updateActionStates has to bring the check marks back in
 * line with it. A dump of the whole bar pins paths, ids, captions and shortcuts. A new log model
 * and a new bar are made before each test and deleted after it, but Settings is shared, so a
 * change made by one test is seen by the next unless it is put back.
 */
#include "appearancesetup.h"
#include "haction.h"
#include "hmenubar.h"
#include "modellog.h"
#include "settings.h"

#include <QMenu>
#include <QtTest>

namespace {

// One line per entry: the menu path, the id, the caption, the shortcut and "check" for a check
// entry; "-" for a separator.
void dump(const QMenu *menu, const QString &path, QStringList &out)
{
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        if (action->isSeparator()) {
            out << path + QStringLiteral("/-");
        } else if (action->menu()) {
            dump(action->menu(), path + QLatin1Char('/') + action->text(), out);
        } else {
            // An entry that is not an HAction gets id -1, so it stands out in the comparison
            // instead of being passed over.
            auto *entry = qobject_cast<HAction *>(action);
            // An entry without a shortcut keeps the empty place, so a check entry then ends in
            // ||check. Portable text keeps key names independent of the language and the platform.
            out << QStringLiteral("%1/%2 %3|%4%5")
                       .arg(path)
                       .arg(entry ? entry->id() : -1)
                       .arg(action->text(), action->shortcut().toString(QKeySequence::PortableText),
                            action->isCheckable() ? QStringLiteral("|check") : QString());
        }
    }
}

// Each action on the bar has to own a menu, whose entries are listed under the bar caption. Menus
// are taken in order, which makes their order part of the comparison.
QStringList dump(const QMenuBar &bar)
{
    QStringList out;
    const auto menus = bar.actions();
    for (QAction *action : menus)
        dump(action->menu(), action->text(), out);
    return out;
}

} // namespace

class TestMenuBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuTree();
    void extendedEntryRemovedOutsideExtendedMode();
    void checkEntriesFollowSettings_data();
    void checkEntriesFollowSettings();
    void choiceWritesSetting_data();
    void choiceWritesSetting();
    void fontEntries();
    void logEntryFollowsOpenState();

private:
    ModelLog *m_log = nullptr;
    HMenuBar *m_bar = nullptr;
};

void TestMenuBar::initTestCase()
{
    setupAppearance();
}

// The log model is made before the bar and deleted after it, so it is there for the bar's whole
// life.
void TestMenuBar::init()
{
    m_log = new ModelLog;
    m_bar = new HMenuBar;
}

void TestMenuBar::cleanup()
{
    delete m_bar;
    delete m_log;
    // Cleanup runs after a failed test too, so extended mode does not stay on for the next one.
    Settings::instance()->extendedMode = false;
}

void TestMenuBar::menuTree()
{
    // The caption of entry 30 carries the current font scale, so the scale is fixed at 1 to read
    // Восстановить (1).
    Settings::instance()->setFontScaleFactor(1.0);
    // Order and ids are both pinned, and they are independent: 29 stands before 26. Captions have
    // to match to the character, including the space at the end of one submenu title. The word
    // check says an entry can be checked, not that it is, so the marks are counted separately
    // below.
    const QStringList expected{
        "Файл/0 Сохранить параметры текущего устройства...|Ctrl+Shift+S",
        "Файл/1 Загрузить параметры текущего устройства...|Ctrl+Shift+L",
        "Файл/-",
        "Файл/2 Сохранить настройки|Ctrl+S",
        "Файл/6 Сохранять настройки при выходе||check",
        "Файл/-",
        "Файл/5 Открыть папку с конфигурацией|",
        "Файл/-",
        "Файл/7 Выход|Ctrl+Q",
        "Действия/8 Считать все данные|Ctrl+Alt+R",
        "Действия/9 Перезаписать все данные|Ctrl+Alt+W",
        "Действия/10 Записать параметры текущего устройства во все активные|Ctrl+Shift+W",
        "Действия/12 Групповая запись серийных номеров...|",
        "Действия/13 Полный экран|Alt+Return",
        "Действия/14 Считывать все данные после поиска||check",
        "Действия/15 Обновлять список портов после запуска||check",
        "Действия/16 Открывать журнал при успешном завершении задачи||check",
        "Действия/17 Считывать параметры меню после записи||check",
        "Действия/18 Запускать измерение после поиска||check",
        "Действия/19 Выбор пользовательских параметров||check",
        "Вид/33 Журнал|Ctrl+Shift+D|check",
        "Вид/34 График|Ctrl+Shift+G|check",
        "Вид/Окно журнала и графика/35 В новом окне||check",
        "Вид/Окно журнала и графика/36 В правой части окна||check",
        "Вид/Окно журнала и графика/37 В нижней части окна||check",
        "Вид/Элементы таблицы/38 Уменьшенные||check",
        "Вид/Элементы таблицы/39 Стандартные||check",
        "Вид/Элементы таблицы/40 Увеличенные||check",
        "Вид/Числа с плавающей точкой /Формат/44 До шести знаков после запятой||check",
        "Вид/Числа с плавающей точкой /Формат/45 До шести значащих цифр||check",
        "Вид/Числа с плавающей точкой /Десятчиный разделитель/47 Системный||check",
        "Вид/Числа с плавающей точкой /Десятчиный разделитель/48 Точка||check",
        "Вид/Числа с плавающей точкой /Десятчиный разделитель/49 Запятая||check",
        "Вид/Дерево устройств/20 Отображать порты||check",
        "Вид/Дерево устройств/21 Отображать монитор||check",
        "Вид/Дерево устройств/22 Отображать адрес||check",
        "Вид/Дерево устройств/23 Отображать серийный номер||check",
        "Вид/Интерфейс/24 Полужирный шрифт заголовков||check",
        "Вид/Интерфейс/25 Выравнивание имён по правому краю||check",
        "Вид/Интерфейс/29 Отображать информацию об устройстве||check",
        "Вид/Интерфейс/26 Отображать иконку устройства||check",
        "Вид/Интерфейс/27 Отображать лого производителя||check",
        "Вид/Интерфейс/28 Отображать миллисекунды в журнале||check",
        "Вид/Цветовая схема/41 Системная||check",
        "Вид/Цветовая схема/42 Тёмная||check",
        "Вид/Цветовая схема/43 Чёрная||check",
        "Вид/Размер шрифта/30 Восстановить (1)|Ctrl+Shift+R",
        "Вид/Размер шрифта/31 Увеличить|Ctrl+Shift+PgUp",
        "Вид/Размер шрифта/32 Уменьшить|Ctrl+Shift+PgDown",
        "Помощь/50 О программе|",
        "Помощь/51 Поддерживаемые устройства|",
    };
    QCOMPARE(dump(*m_bar), expected);

    // Exactly one entry of each exclusive group is checked.
    const QStringList groups{"Окно журнала и графика", "Элементы таблицы", "Формат", "Десятчиный разделитель",
                             "Цветовая схема"};
    // Groups are found by menu title, so a renamed submenu must be renamed in this list as well,
    // or its marks are no longer counted.
    for (QMenu *menu : m_bar->findChildren<QMenu *>()) {
        if (!groups.contains(menu->title()))
            continue;
        int checked = 0;
        for (QAction *action : menu->actions())
            checked += action->isChecked() ? 1 : 0;
        QVERIFY2(checked == 1, qPrintable(menu->title()));
    }
}

void TestMenuBar::extendedEntryRemovedOutsideExtendedMode()
{
    m_bar->removeExtendedEntries();
    // The entry may go away only once the event loop runs, so the check polls.
    QTRY_VERIFY(!m_bar->findAction(actionGroupSerialNumbers));

    Settings::instance()->extendedMode = true;
    HMenuBar extended;
    extended.removeExtendedEntries();
    // Polling cannot prove that nothing happens. Delivering pending deferred deletions now means
    // an entry marked for deletion would be gone before the lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    HAction *entry = extended.findAction(actionGroupSerialNumbers);
    QVERIFY(entry);
    // The fourth entry of "Действия".
    QMenu *actions = extended.actions().at(1)->menu();
    QCOMPARE(actions->actions().at(3), static_cast<QAction *>(entry));
}

void TestMenuBar::checkEntriesFollowSettings_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("setting");
    QTest::newRow("save on close") << int(actionSaveOnClose) << int(idIsSaveOnClose);
    QTest::newRow("read after search") << int(actionReadAfterSearch) << int(idReadAfterSearch);
    QTest::newRow("update ports") << int(actionUpdatePortsOnStart) << int(idIsUpdatePortOnStart);
    QTest::newRow("log on success") << int(actionOpenLogOnSuccess) << int(idIsOpenLogOnSuccess);
    QTest::newRow("menu after write") << int(actionReadMenuAfterWrite) << int(idIsReadMenuAfterWrite);
    QTest::newRow("measure after search") << int(actionMeasureAfterSearch) << int(idMeasureAfterSearch);
    QTest::newRow("user parameters") << int(actionSelectUserParameters) << int(idSelectUserParameters);
    QTest::newRow("address") << int(actionTreeShowAddress) << int(idTreeDisplayAddress);
    QTest::newRow("serial number") << int(actionTreeShowSerialNumber) << int(idTreeDisplayId);
    QTest::newRow("right align") << int(actionNamesRightAlign) << int(idParNameRightAlign);
    QTest::newRow("device info") << int(actionShowDeviceInfo) << int(idIsDisplayInfoDevice);
    QTest::newRow("device icon") << int(actionShowDeviceIcon) << int(idIsDisplayIconDevice);
    QTest::newRow("maker logo") << int(actionShowMakerLogo) << int(idIsDisplayIconManufacture);
    QTest::newRow("milliseconds") << int(actionLogMilliseconds) << int(idLogShowMsec);
    QTest::newRow("monitor") << int(actionTreeShowMonitor) << int(idDisplayMonitor);
}

// Tests both directions, starting from whatever the setting holds. With false before, trigger has
// to make the setting and the mark true; then the setting is written back directly and the mark
// has to follow it at updateActionStates.
void TestMenuBar::checkEntriesFollowSettings()
{
    QFETCH(int, id);
    QFETCH(int, setting);
    Settings *settings = Settings::instance();
    HAction *entry = m_bar->findAction(id);
    QVERIFY(entry);
    const bool before = settings->value(setting).toBool();
    QCOMPARE(entry->isChecked(), before);

    entry->trigger();
    QCOMPARE(settings->value(setting).toBool(), !before);
    QCOMPARE(entry->isChecked(), !before);

    settings->setValue(setting, before);
    m_bar->updateActionStates();
    QCOMPARE(entry->isChecked(), before);
}

void TestMenuBar::choiceWritesSetting_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("setting");
    QTest::addColumn<uint>("value");
    QTest::newRow("window right") << int(actionWindowsRight) << int(idLogDisplay) << 1u;
    QTest::newRow("window separate") << int(actionWindowsSeparate) << int(idLogDisplay) << 0u;
    QTest::newRow("items large") << int(actionItemsLarge) << int(idTableItemSizeMode) << 2u;
    QTest::newRow("six digits") << int(actionFloatSixDigits) << int(idFloatFormat) << 1u;
    QTest::newRow("comma") << int(actionDecimalComma) << int(idFloatDec) << 2u;
    // This row and the next count on their entries being checked beforehand, as a trigger flips
    // them.
    QTest::newRow("ports off") << int(actionTreeShowPorts) << int(idDisplayType) << 0u;
    QTest::newRow("bold headers off") << int(actionBoldHeaders) << int(idHeaderFontMode) << 0u;
}

void TestMenuBar::choiceWritesSetting()
{
    QFETCH(int, id);
    QFETCH(int, setting);
    QFETCH(uint, value);
    Settings *settings = Settings::instance();
    const QVariant saved = settings->value(setting);
    HAction *entry = m_bar->findAction(id);
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(settings->value(setting).toUInt(), value);
    // Zero means unchecked just for the two on/off entries. For a choice such as window separate,
    // 0 is one of the options and its entry must be checked.
    QCOMPARE(entry->isChecked(), value != 0 || (id != actionTreeShowPorts && id != actionBoldHeaders));
    // Restores the shared setting, then runs anything the changes have queued while the bar still
    // exists.
    settings->setValue(setting, saved);
    QCoreApplication::processEvents();
}

void TestMenuBar::fontEntries()
{
    Settings *settings = Settings::instance();
    HAction *restore = m_bar->findAction(actionFontRestore);
    HAction *larger = m_bar->findAction(actionFontIncrease);
    HAction *smaller = m_bar->findAction(actionFontDecrease);

    // Climbs from whatever scale is set; the bound of 20 ends the loop if the entry is never
    // disabled.
    for (int i = 0; i < 20 && larger->isEnabled(); ++i)
        larger->trigger();
    QCOMPARE(settings->fontScaleFactor(), 1.8);
    QVERIFY(!larger->isEnabled());
    QVERIFY(smaller->isEnabled());
    QCOMPARE(restore->text(), QStringLiteral("Восстановить (1.8)"));

    // Ten steps down from 1.8 land on 0.8 exactly, not on a neighbour of it.
    for (int i = 0; i < 10; ++i)
        smaller->trigger();
    // The caption is compared here because QCOMPARE on doubles tolerates a small difference. Three
    // more steps of 0.1 lead to the lower limit of 0.5.
    QCOMPARE(restore->text(), QStringLiteral("Восстановить (0.8)"));
    for (int i = 0; i < 3; ++i)
        smaller->trigger();
    QCOMPARE(settings->fontScaleFactor(), 0.5);
    QVERIFY(!smaller->isEnabled());
    QVERIFY(larger->isEnabled());

    // Also leaves the shared scale at 1 for the tests that follow.
    restore->trigger();
    QCOMPARE(restore->text(), QStringLiteral("Восстановить (1)"));
    QVERIFY(smaller->isEnabled());
}

// The mark follows the state kept in the log model, not the click. A trigger asks for the log to
// be opened when it is closed and to be closed when it is open; the mark is settled once
// setMenuOpenState has reported the result.
void TestMenuBar::logEntryFollowsOpenState()
{
    HAction *entry = m_bar->findAction(actionLogWindow);
    QSignalSpy open(m_log, &ModelLog::signalOpenLogMenuRquest);
    entry->trigger();
    QCOMPARE(open.count(), 1);
    // No window answered: the check mark shows the truth.
    QVERIFY(!entry->isChecked());

    // Plays the part of the log window reporting that it has opened.
    m_log->setMenuOpenState(true);
    m_bar->updateActionStates();
    QVERIFY(entry->isChecked());
    QSignalSpy close(m_log, &ModelLog::signalCloseLogMenuRquest);
    entry->trigger();
    QCOMPARE(close.count(), 1);
    m_log->setMenuOpenState(false);
    m_bar->updateActionStates();
    QVERIFY(!entry->isChecked());
}

QTEST_MAIN(TestMenuBar)
#include "tst_hmenubar.moc"
