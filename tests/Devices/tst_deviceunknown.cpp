/*
 * Exercises a generic device object in memory, with no line or port: handmade reply bytes go in
 * through handleResponse() or loadResponse(), and the resulting commands, unit list, variables,
 * menus and parameters are compared with fixed expectations. A device passes through up to three
 * steps here: construction, an optional reply to command 0, then build(), which creates the tables
 * the tests inspect. The last test also sends values through a configuration file on disk and
 * back. Each test makes its own device, so only the texts and settings created once at the start
 * are shared.
 */
#include "commontexts.h"
#include "deviceconfigfile.h"
#include "deviceunknown.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartmenu.h"
#include "hartresponse.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "settings.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A menu as lines: "#caption" for a group, the key (or the caption when there is none) for a
// parameter, "!name" for a procedure.
QStringList menuLines(const HartMenu *menu)
{
    // Lines keep the order of the menu's items, so comparing two lists also checks the sequence.
    // Only menu->items is walked; submenus in menu->children leave no trace in the result.
    QStringList lines;
    for (const HartMenuItem &item : menu->items) {
        switch (item.kind) {
        case 0:
            lines << "#" + item.text();
            break;
        case 1:
            // A parameter without a key would give an empty line, so its caption stands in. The
            // device status bits in the "Статусы" menu show up this way.
            lines << (item.parameter()->key.isEmpty() ? *item.parameter()->name()
                                                      : QString::fromLatin1(item.parameter()->key));
            break;
        default:
            lines << "!" + item.action()->name;
        }
    }
    return lines;
}

QStringList infoKeys(const QStringList &fields)
{
    // The prefix matches the way parameter keys are spelled: "info_tag" becomes
    // "infoCommon.info_tag".
    QStringList keys;
    for (const QString &field : fields)
        keys << "infoCommon." + field;
    return keys;
}

// A built generic device of type 0x00A1 announcing four variables.
std::unique_ptr<DeviceUnknown> builtDevice()
{
    auto device = std::make_unique<DeviceUnknown>(0xA1);
    // Counting from 0, bytes 1 and 2 hold the type 00 A1 and byte 13 holds 04, the number of
    // variables. The reply is handled before build(), so that the count is already known when the
    // variable records are made.
    const QByteArray reply = QByteArray::fromHex("FE00A1050703042A0012345605040102001234123401");
    HartCommand command0(0);
    device->handleResponse(command0, reply.constData(), reply.size());
    device->build();
    return device;
}

// The parameters a configuration file keeps beyond the two identity codes.
QList<HParameter *> configurationValues(DeviceUnknown &device)
{
    // The pointers refer to parameters of the given device, so the list is usable only while that
    // device lives. The third argument receives a second list that is not needed here.
    QList<HParameter *> all;
    QList<HParameter *> unread;
    collectDeviceParameters(&device, all, unread);
    // Relies on the two identity codes coming first in the collected list. If that order changed,
    // two ordinary values would silently drop out of the round trip and the codes would be edited
    // in their place.
    return all.mid(2);
}

// Puts a value of the parameter's type into it, away from the build's defaults: the first choice
// (saved) or a second, different one (edited). Numbers stay inside the parameter's limits.
void putValue(HParameter *p, bool saved)
{
    // type() selects the static_cast, which has no check at run time, so each case must name
    // exactly the class that reports that type.
    switch (p->type()) {
    case HParameter::TypeInt: {
        auto *v = static_cast<ParameterInt *>(p);
        // With limits 0 and 255 the saved value is 0 + 255 / 3 = 85 and the edited one is 0. The
        // integer division makes both equal when the limits are less than 3 apart, and the round
        // trip would then stop at its check that the edit shows.
        v->setValue(saved ? v->minimum() + (v->maximum() - v->minimum()) / 3 : v->minimum());
        break;
    }
    case HParameter::TypeEnum: {
        auto *v = static_cast<ParameterEnum *>(p);
        // Needs a non-empty item list, and at least two different codes for the saved and edited
        // values to differ.
        v->setValue(saved ? v->items()->last().code : v->items()->first().code);
        break;
    }
    case HParameter::TypeFloat: {
        auto *v = static_cast<ParameterFloat *>(p);
        // The edited value is 0 unless the lower limit is above it: a minimum of -200 gives 0, a
        // minimum of 5 gives 5.
        v->setValue(saved ? 2.7f : qMax(v->minimum, 0.0f));
        break;
    }
    case HParameter::TypeString:
        static_cast<ParameterString *>(p)->setText(saved ? QStringLiteral("SAVED 1")
                                                         : QStringLiteral("EDITED"));
        break;
    case HParameter::TypeDate:
        static_cast<ParameterDate *>(p)->setValue(saved ? QDate(2024, 3, 5) : QDate(2001, 1, 1));
        break;
    default:
        // QFAIL records the failure and returns from this helper only; the calling loop still goes
        // on to the next parameter. A parameter type new to the configuration therefore needs a
        // case here and in commitValue().
        QFAIL(qPrintable(QStringLiteral("no test value for type %1").arg(p->type())));
    }
}

// Marks the value as the device's own.
void commitValue(HParameter *p)
{
    // The switch picks commit() from the concrete class. A type without a case skips the commit
    // but still gets the two marks below.
    switch (p->type()) {
    case HParameter::TypeInt:
        static_cast<ParameterInt *>(p)->commit();
        break;
    case HParameter::TypeEnum:
        static_cast<ParameterEnum *>(p)->commit();
        break;
    case HParameter::TypeFloat:
        static_cast<ParameterFloat *>(p)->commit();
        break;
    case HParameter::TypeString:
        static_cast<ParameterString *>(p)->commit();
        break;
    case HParameter::TypeDate:
        static_cast<ParameterDate *>(p)->commit();
        break;
    default:
        break;
    }
    // As a reply that carried it leaves it.
    p->setInitialized(true);
    p->readState = HParameter::StateRead;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row and picks up its values with
// QFETCH.
class TestDeviceUnknown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void nameFromCatalogue();
    void commandTable();
    void engineeringUnits();
    void variablesFromCommand0_data();
    void variablesFromCommand0();
    void menus();
    void command48ExtendedStatus();
    void configurationRoundTrip_data();
    void configurationRoundTrip();
};

void TestDeviceUnknown::initTestCase()
{
    // Qt Test calls this slot once before the others, so both shared objects exist before the
    // first device is constructed.
    CommonTexts::create();
    Settings::create();
}

void TestDeviceUnknown::nameFromCatalogue()
{
    // Deliberately no build(): the name must already be there after construction, with the type
    // code padded to four hex digits, while the build flags and the variables are still empty.
    DeviceUnknown device(0xA1);
    QCOMPARE(device.modelName, QString("Устройство (0x00A1)"));
    QVERIFY(device.makerName.isEmpty());
    QCOMPARE(device.buildFlags, quint8(0));
    QVERIFY(device.variables.empty());
}

void TestDeviceUnknown::commandTable()
{
    DeviceUnknown device(0xA1);
    device.build();
    // 0x1F is binary 1'1111, so the five lowest flags must be set after one build() without any
    // reply.
    QCOMPARE(device.buildFlags, quint8(0x1F));

    // The position in the table counts, not just the presence of a number: 34 and 35 follow 59,
    // and 48 comes last, after 49.
    const QList<int> numbers{0,  3,  6,  7,  8,  12, 13, 14, 15, 16, 17, 18, 19,
                             20, 22, 38, 59, 34, 35, 40, 42, 45, 46, 49, 48};
    // One letter per entry of the list above. The command's kind is used as an index into "RWC",
    // so 0 reads as R, 1 as W and 2 as C; command 6, the third entry, must have kind 1.
    const QString kinds = "RRWRRRRRRRWWWRWCWWWCCCCWR";
    // A failed QCOMPARE leaves the test, so the loop below never indexes past the end of a shorter
    // command table.
    QCOMPARE(device.commands.size(), numbers.size());
    for (int i = 0; i < numbers.size(); ++i) {
        QCOMPARE(int(device.commands[i]->number), numbers[i]);
        QCOMPARE(QString("RWC").at(device.commands[i]->kind), kinds.at(i));
    }
    QCOMPARE(device.actions.size(), 6);
}

void TestDeviceUnknown::engineeringUnits()
{
    DeviceUnknown device(0xA1);
    device.build();
    const QList<ListItem> &units = device.listUnits;
    QCOMPARE(units.size(), 135);

    // contains() yields a bool, which adds 1 per matching text. A unit spelled with the similar
    // degree sign U+00B0 would not be counted.
    int degreeUnits = 0;
    for (const ListItem &unit : units)
        degreeUnits += unit.text.contains(QChar(0x00BA));
    QCOMPARE(degreeUnits, 4); // ºC, ºF, ºR and º/s, all with the masculine ordinal sign
    // The list is not sorted by code: position 1 holds code 32 and position 5 holds code 1. Look a
    // unit up with findListItem() rather than using its code as an index.
    QCOMPARE(units[1].code, qint16(32));
    // The literal is split because C is also a hex digit: written together, the compiler would
    // read the escape as \xBAC instead of the byte BA followed by a letter.
    QCOMPARE(units[1].text, QString::fromUtf8("\xC2\xBA"
                                              "C"));
    QCOMPARE(units[5].code, qint16(1));
    QCOMPARE(findListItem(units, 10)->text, QString("кгс/см²"));
    QCOMPARE(findListItem(units, 126)->text, QString("ft·lbf"));
    // An entry may have a code and no text; it still takes up its place in the list and in the
    // total of 135.
    QCOMPARE(units[131].code, qint16(250));
    QVERIFY(units[131].text.isEmpty());
    QCOMPARE(units.last().code, qint16(253));
    QCOMPARE(units.last().text, QString("Special"));

    // Every unit parameter offers the full list; a code outside it shows bracketed.
    QCOMPARE(device.infoCommon.info_pv_range_units->items(), &device.listUnits);
    device.measCommon.prUnitsPV->setValue(99);
    QCOMPARE(device.measCommon.prUnitsPV->toString(), QString("[99]"));
    QCOMPARE(*device.measCommon.prValueVI->unitText, QString("мА"));
}

void TestDeviceUnknown::variablesFromCommand0_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("count");

    const QByteArray full = QByteArray::fromHex("FE00A1050703042A0012345605040102001234123401");
    QTest::newRow("four variables") << full << 4;
    QByteArray none = full;
    // Changes byte 13, the variable count, in a copy; the reply used by the other rows stays as it
    // was.
    none[13] = 0;
    QTest::newRow("no variables") << none << 0;
    // A HART 5 reply of 12 bytes carries no variable count at all.
    QTest::newRow("short reply") << full.left(12) << 0;
    // The boundary case: 13 bytes end at index 12, one short of the count, so the result must be
    // no variables rather than a byte read past the end.
    QTest::newRow("exactly 13 bytes") << full.left(13) << 0;
}

void TestDeviceUnknown::variablesFromCommand0()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, count);

    DeviceUnknown device(0xA1);
    HartCommand command0(0);
    // The reply comes before build(), as in builtDevice(), because the number of records is
    // checked after the build.
    device.handleResponse(command0, reply.constData(), reply.size());
    device.build();

    QCOMPARE(int(device.variables.size()), count);
    // Codes and keys count from 0 while captions count from 1: the record at index 0 has the key
    // "0varData.prValue" and the caption "Переменная 1". Only that first record has a writable
    // damping and a format caption that names the variable.
    for (int i = 0; i < count; ++i) {
        const DeviceParameterVariable &v = device.variables[size_t(i)];
        const QString caption = QString("Переменная %1").arg(i + 1);
        QCOMPARE(int(v.code), i);
        QCOMPARE(*v.prValue->name(), caption);
        QCOMPARE(v.prValue->key, QString("%1varData.prValue").arg(i).toLatin1());
        QCOMPARE(v.prDamping->isWritable(), i == 0);
        QCOMPARE(*v.prPresicion->name(), i == 0 ? QString("Формат «Переменная 1»") : QString("Формат"));
        QVERIFY(v.prPresicion->isHidden());
        QCOMPARE(v.prUnits->items(), &device.listUnits);
    }
    // The records get no commands of their own.
    QCOMPARE(device.commands.size(), 25);
}

void TestDeviceUnknown::menus()
{
    DeviceUnknown device(0xA1);
    device.build();
    QCOMPARE(device.menus.size(), 4);

    const HartMenu *configuration = device.menus[0];
    QCOMPARE(configuration->name, QString("Конфигурация"));
    const QStringList expectedConfiguration =
        QStringList{"#Сенсор"} +
        infoKeys({"conf_pv_serial_num", "conf_out_current_mode", "info_write_protect", "info_hart_version",
                  "info_pv_damping", "info_pv_limit_utl", "info_pv_limit_ltl", "info_pv_min_spawn"}) +
        QStringList{"#Токовый выход"} +
        infoKeys(
            {"info_pv_range_val_hi", "info_pv_range_val_lo", "info_pv_range_units", "info_pv_transf_func"}) +
        QStringList{"!Подстройка тока", "#Фиксированный ток", "!Меню режима фиксированного тока",
                    "dataCommonActions.prFixedCurrentMode", "dataCommonActions.prFixedCurrentValue"};
    QCOMPARE(menuLines(configuration), expectedConfiguration);

    const HartMenu *information = device.menus[1];
    QCOMPARE(information->name, QString("Информация"));
    const QStringList expectedInformation =
        QStringList{"#Устройство"} +
        infoKeys({"info_device_type", "info_manufacture_id", "info_device_type_text",
                  "info_manufacture_id_text", "info_device_max_var", "info_prb_request", "info_prb_response",
                  "device_address"}) +
        QStringList{"#Сенсор"} +
        infoKeys({"info_pv_serial_num", "info_pv_class", "info_pv_limit_utl", "info_pv_limit_ltl",
                  "info_pv_min_spawn", "info_pv_limit_units"}) +
        QStringList{"#Версия"} +
        infoKeys({"info_serial_number", "info_device_version", "info_soft_version", "info_hard_version"}) +
        QStringList{"#Идентификация"} +
        infoKeys({"info_tag", "info_long_tag", "info_asm_number", "info_date", "info_descriptor",
                  "info_message"}) +
        QStringList{"#Токовый выход"} +
        infoKeys({"info_out_profile", "info_phys_signal", "info_out_current_mode", "info_pv_transf_func",
                  "info_pv_alarm_code"});
    QCOMPARE(menuLines(information), expectedInformation);

    const HartMenu *statuses = device.menus[2];
    QCOMPARE(statuses->name, QString("Статусы"));
    const QStringList statusLines = menuLines(statuses);
    // One caption and eight status bits, one caption and six extended bits, then a caption with
    // two procedures: 19 lines.
    QCOMPARE(statusLines.size(), 1 + 8 + 1 + 6 + 3);
    QCOMPARE(statusLines[0], QString("#Статус устройства"));
    QCOMPARE(statusLines[1],
             QString("Процесс, связанный с первичной переменной, за эксплуатационными пределами "
                     "полевого устройства"));
    QCOMPARE(statusLines[4], QString("Токовый выход зафиксирован"));
    const QStringList expectedStatusTail =
        (QStringList{"#Расширенный статус", "statusExpand.status_expand_maintenance",
                     "statusExpand.status_expand_var_alert", "statusExpand.status_expand_critical_pow",
                     "statusExpand.status_expand_failure", "statusExpand.status_expand_out_of_spec",
                     "statusExpand.status_expand_function_check", "#Служебные",
                     "!Сброс флага изменения настроек", "!Перезагрузить устройство"});
    // Index 9 is the second caption, after the first one and its eight bits (1 + 8).
    QCOMPARE(statusLines.mid(9), expectedStatusTail);

    const HartMenu *variables = device.menus[3];
    QCOMPARE(variables->name, QString("Переменные"));
    const QStringList expectedVariables =
        (QStringList{"#Значения", "measCommon.prValueVI", "measCommon.prValuePV", "measCommon.prValueSV",
                     "measCommon.prValueTV", "measCommon.prValueQV"});
    QCOMPARE(menuLines(variables), expectedVariables);
    // menuLines() does not descend into submenus, so this makes sure that the comparisons above
    // have seen the whole content. Groups are caption items in a flat list, not child menus.
    for (const HartMenu *menu : device.menus)
        QVERIFY(menu->children.isEmpty());
}

void TestDeviceUnknown::command48ExtendedStatus()
{
    DeviceUnknown device(0xA1);
    device.build();
    HartCommand *command48 = device.findCommand(48);
    QVERIFY(command48);

    // Six device-specific bytes, then the extended status 0b1110'0101: bits 0, 2, 5 set and the
    // two top bits, which no parameter reads.
    HartResponse response;
    response.payload = QByteArray::fromHex("000000000000E5");
    QVERIFY(command48->loadResponse(response));
    const DeviceParameterStatusExpand &s = device.statusExpand;
    // Listed from bit 0 upwards, so that the index matches the bit number and the expected values
    // read 0xE5 from its lowest bit.
    const QList<ParameterEnum *> bits{s.status_expand_maintenance,  s.status_expand_var_alert,
                                      s.status_expand_critical_pow, s.status_expand_failure,
                                      s.status_expand_out_of_spec,  s.status_expand_function_check};
    const QList<int> expected{1, 0, 1, 0, 0, 1};
    for (int i = 0; i < bits.size(); ++i) {
        QCOMPARE(int(bits[i]->value()), expected[i]);
        QCOMPARE(bits[i]->readState, quint8(HParameter::StateRead));
    }
    QCOMPARE(*s.status_expand_critical_pow->name(), QString("Критический сбой питания"));
    QVERIFY(!s.status_expand_failure->isWritable());
}

void TestDeviceUnknown::configurationRoundTrip_data()
{
    QTest::addColumn<QByteArray>("key");
    // This device only supplies the row names and keys, and is gone when the slot returns. Each
    // row therefore carries a key, not a pointer, and the test finds the parameter again in a
    // device of its own.
    auto device = builtDevice();
    const QList<HParameter *> values = configurationValues(*device);
    // Guards against a collection that has shrunk, which would otherwise just produce fewer rows
    // and still pass.
    QVERIFY(values.size() >= 14);
    for (const HParameter *p : values)
        QTest::newRow(p->key.constData()) << p->key;
}

// Save, edit every writable value, load: each value is the saved one again, whatever the rules
// that follow the values derive from them.
void TestDeviceUnknown::configurationRoundTrip()
{
    QFETCH(QByteArray, key);
    auto device = builtDevice();
    HParameter *type = device->infoCommon.info_device_type;
    HParameter *maker = device->infoCommon.info_manufacture_id;
    // The loop below leaves out the two identity codes, so they are filled from the device itself
    // and committed before the file is written.
    static_cast<ParameterInt *>(type)->setValue(device->expandedDeviceType());
    static_cast<ParameterInt *>(maker)->setValue(device->manufacturerId());
    commitValue(type);
    commitValue(maker);
    const QList<HParameter *> values = configurationValues(*device);
    HParameter *checked = nullptr;
    for (HParameter *p : values) {
        putValue(p, true);
        commitValue(p);
        if (p->key == key)
            checked = p;
    }
    QVERIFY(checked);
    // Taken after the whole loop, not right after the value was put: setting a later parameter may
    // still alter this one through the rules between them.
    const QString saved = checked->toString();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device.pelconf"));
    QVERIFY(saveDeviceConfigFile(device.get(), path));
    // The edits are not committed, so they stand as pending changes that loading has to replace.
    for (HParameter *p : values)
        putValue(p, false);
    // Proves that the edit is visible; without it, a load that did nothing could pass the
    // comparison below.
    QVERIFY(checked->toString() != saved);

    QVERIFY(loadDeviceConfigFile(device.get(), path));
    QCOMPARE(checked->toString(), saved);
    // The loaded value equals the one committed earlier, so it must not count as an edit any more.
    QVERIFY(!checked->isChanged());
}

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDeviceUnknown)
#include "tst_deviceunknown.moc"
