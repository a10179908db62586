/*
 * Checks the two ЗОЛТ models in memory, without a line: what they hold before the first read,
 * which commands they serve, and how bytes turn into settings and back. Replies enter through
 * load(), which parses the payload and then applies the device's reference rules; requests leave
 * through request(), or straight through buildRequest() where a refusal is expected. Each test
 * constructs and builds its own device, so values never pass from one test to another. The one
 * thing they share is the settings object, whose extended mode menus() switches before a build and
 * puts back after it. outline() reduces a device to text so that two models can be compared whole.
 */
#include "Zolt/devicezolta.h"
#include "Zolt/devicezoltb.h"
#include "commontexts.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartmenu.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "settings.h"

#include "menulines.h"

#include <QtTest>
#include <memory>

namespace {

// Unlike a bare loadResponse(), this also applies the reference rules, and only when the payload
// was accepted; after a failed load the parameters stay as the command left them.
bool load(HartDevice &device, HartCommand *command, const QByteArray &data)
{
    HartResponse response;
    response.payload = data;
    const bool ok = command->loadResponse(response);
    if (ok)
        command->applyReferenceRules(device.referenceRules);
    return ok;
}

// For commands that are expected to build: the result is dropped, and a refusal would show only as
// missing bytes. valuesThatDoNotFitAreRefused() calls buildRequest() itself because it needs that
// result.
QByteArray request(HartCommand *command)
{
    HartRequest request;
    command->buildRequest(request);
    return request.bytes;
}

// Everything a model shows of itself but its name and type: commands, procedures, menus, lists.
QStringList outline(DeviceZolt &device)
{
    // The order of the lines follows the order of the device's lists, so two devices match only if
    // they also agree on order.
    QStringList lines;
    // Number, kind, and the counts of request and response items. Command 129, a write with one
    // setting each way, gives 129/1/1/1. The items themselves are not listed, so two commands with
    // equal counts look alike here.
    for (const HartCommand *command : device.commands)
        lines << QStringLiteral("%1/%2/%3/%4")
                     .arg(command->number)
                     .arg(command->kind)
                     .arg(command->requestItems.size())
                     .arg(command->responseItems.size());
    for (const HartAction *action : device.actions)
        lines << action->name;
    // The menu's name comes first with a > mark, followed by its lines, so that lines moved from
    // one menu to another change the outline.
    for (const HartMenu *menu : device.menus)
        lines << ">" + menu->name << menuLines(menu);
    // Response codes depend on the command; 129 stands as the sample for the rest.
    for (const HartResponseCode &code : device.deviceResponseCodes(HartCommand{129}))
        lines << QString::number(code.code) + code.text;
    return lines;
}

} // namespace

// The slots run in the order in which they are declared, each _data slot feeding the test of the
// same name.
class TestDeviceZolt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void twoModelsOneFamily();
    void parametersBeforeTheFirstRead();
    void commandTable();
    void configurationBlock();
    void writeRequests_data();
    void writeRequests();
    void valuesThatDoNotFitAreRefused_data();
    void valuesThatDoNotFitAreRefused();
    void statusBits();
    void variableAssignments();
    void responseTexts_data();
    void responseTexts();
    void menus_data();
    void menus();
};

void TestDeviceZolt::initTestCase()
{
    // These must exist before any device is built, since the tests construct devices right away
    // and menus() uses Settings::instance().
    CommonTexts::create();
    Settings::create();
}

void TestDeviceZolt::twoModelsOneFamily()
{
    // Both devices are alive at once, so building the second must not disturb the first.
    DeviceZoltA a;
    DeviceZoltB b;
    QCOMPARE(a.modelName, QString("ЗОЛТ-А"));
    QCOMPARE(b.modelName, QString("ЗОЛТ-Б"));
    a.build();
    b.build();
    // The casts give the list a single element type; pointers to two different classes would not
    // deduce one.
    for (DeviceZolt *device : {static_cast<DeviceZolt *>(&a), static_cast<DeviceZolt *>(&b)}) {
        QCOMPARE(device->makerName, QString("КАВТОН"));
        QCOMPARE(device->pollPeriod(), qint64(6000));
        QCOMPARE(device->interCommandDelay, 300);
        QVERIFY(device->fixedCurrentSyncAlways);
    }
    // QCOMPARE on two string lists names the first index that differs, which points to the command
    // or menu where the models part.
    QCOMPARE(outline(a), outline(b));
}

void TestDeviceZolt::parametersBeforeTheFirstRead()
{
    DeviceZoltA device;
    device.build();
    // The initial value is 0, and an enumeration with no text for its value shows the number in
    // brackets. The sensitivity and current mode lists have no entry for 0, while the power,
    // measuring mode and display unit lists below do.
    QCOMPARE(device.conf_sensitivity->toString(), QString("[0]"));
    QCOMPARE(device.conf_current_mode->toString(), QString("[0]"));
    QCOMPARE(device.conf_power->toString(), QString("откл"));
    QCOMPARE(device.conf_measure_mode->toString(), QString("дистанция"));
    QCOMPARE(device.conf_display_units->toString(), QString("метры"));
    // The text is compared character by character, including its two spaces in a row.
    QCOMPARE(device.conf_display_units->items()->last().text, QString("проценты  от диапазона преобразования"));
    // A setting that has merely been built does not count as edited.
    QVERIFY(!device.conf_sensitivity->isChanged());
    for (ParameterInt *length : {device.conf_block_interval, device.conf_dispersion, device.conf_limit_lo,
                                 device.conf_limit_hi, device.conf_tank_height, device.conf_zero_shift}) {
        QCOMPARE(length->toString(), QString("0"));
        // unitText is a pointer, hence the dereference. It is null for a setting without a unit,
        // as the averaging and password checks below show, so a new entry in this list must have
        // one.
        QCOMPARE(*length->unitText, QString("мм"));
    }
    // These currents are whole microamperes: the 12000 used in configurationBlock() is 12 mA.
    for (ParameterInt *current : {device.conf_current_err1, device.conf_current_err2, device.conf_current_err3,
                                  device.conf_current_value})
        QCOMPARE(*current->unitText, QString("мкА"));
    for (ParameterInt *plain : {device.conf_averaging, device.conf_password}) {
        QVERIFY(!plain->unitText);
        // The editor's range is wider than the fields in the request. A number such as 40000 can
        // thus be entered, and it is the building of the command that turns it down, as
        // valuesThatDoNotFitAreRefused() shows.
        QCOMPARE(plain->minimum(), -65535);
        QCOMPARE(plain->maximum(), 65535);
    }
    QVERIFY(device.conf_password->isMasked());

    // The base units are the gauge's own.
    device.infoCommon.info_pv_range_units->setValue(171);
    QCOMPARE(device.infoCommon.info_pv_range_units->toString(), QString("мкА"));
    // Code 250 has a text of its own, a dash, so it must not appear as a number in brackets.
    device.measCommon.prUnitsPV->setValue(250);
    QCOMPARE(device.measCommon.prUnitsPV->toString(), QString("-"));
    device.variableByCode(2).prUnits->setValue(32);
    QCOMPARE(device.variableByCode(2).prUnits->toString(), QString("°C"));
    device.infoCommon.info_pv_alarm_code->setValue(240);
    QCOMPARE(device.infoCommon.info_pv_alarm_code->toString(), QString("пользовательские настройки"));

    const DeviceParameterInfoCommon &info = device.infoCommon;
    // These belong to the common information block but must be read-only for this gauge. The key
    // is given as the message, so a failure names the parameter.
    for (const HParameter *fixed : std::initializer_list<const HParameter *>{
             info.info_pv_damping, info.info_pv_range_val_hi, info.info_pv_range_val_lo, info.info_prb_response,
             info.conf_pv_serial_num})
        QVERIFY2(!fixed->isWritable(), fixed->key.constData());

    QCOMPARE(*device.variableByCode(3).prValue->name(), QString("Проценты от диапазона"));
    QCOMPARE(*device.variableByCode(248).prPresicion->name(), QString("Формат «Проценты от диапазона»"));
    QCOMPARE(*device.variableByCode(1).prPresicion->name(), QString("Формат"));
    // The display format is read-only for variable 1 but can be written for 249, so the permission
    // is set for each variable and not for the whole group.
    QVERIFY(!device.variableByCode(1).prPresicion->isWritable());
    QVERIFY(device.variableByCode(249).prPresicion->isWritable());
    QVERIFY(!device.variableByCode(246).prDamping->isWritable());
    // A code without a variable of its own leads to the first entry. Comparing addresses proves
    // that it is that very object.
    QCOMPARE(&device.variableByCode(100), &device.variables[0]);
    QCOMPARE(*device.status_signal_no_echo->name(), QString("Эхо-сигнал отсутствует  (группа 1)"));
}

void TestDeviceZolt::commandTable()
{
    DeviceZoltA device;
    device.build();
    QList<int> numbers;
    QString kinds;
    for (const HartCommand *command : device.commands) {
        numbers << command->number;
        kinds += QString("RWC").at(command->kind);
    }
    // The common commands come first, less those the gauge does not serve.
    const QList<int> common{0, 3, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 38, 40, 42};
    QList<int> own{9, 48, 1, 2, 5, 11, 21, 50};
    // Adds 128 to 143, sixteen numbers, which brings own to 24 entries.
    for (int number = 128; number <= 143; ++number)
        own << number;
    // Compared first, so that the two slices below cover the whole list: 18 common commands and 24
    // of the gauge's own.
    QCOMPARE(numbers.size(), common.size() + own.size());
    // For the common commands only the set matters, so a sorted copy is compared. The gauge's own
    // commands must come in exactly the order listed.
    QList<int> first = numbers.mid(0, common.size());
    std::sort(first.begin(), first.end());
    QCOMPARE(first, common);
    QCOMPARE(numbers.mid(common.size()), own);
    // The nine letters cover 9, 48, 1, 2, 5, 11, 21, 50 and 128; the fourteen W are 129 to 142,
    // and the final C is 143.
    QCOMPARE(kinds.mid(common.size()), QString("RRCCCCCRR") + QString(14, 'W') + "C");
    // The numbers must be missing from the table, and not merely unused by a menu.
    for (int gone : {34, 35, 45, 46, 49, 59})
        QVERIFY2(!device.findCommand(quint16(gone)), qPrintable(QString::number(gone)));

    // Command 9 asks for variables 0 to 3; commands 11 and 21 send the tags as they stand.
    QCOMPARE(request(device.findCommand(9)), QByteArray::fromHex("00010203"));
    device.infoCommon.info_tag->setText("LT-7");
    // Command 11 packs the tag into six bits a character. LT-7 is padded with spaces to eight
    // characters, which makes 48 bits: the first four characters give 31 4B 77 and the four spaces
    // 82 08 20.
    QCOMPARE(request(device.findCommand(11)), QByteArray::fromHex("314b77820820"));
    device.infoCommon.info_long_tag->setText("Tank 7");
    // The long tag goes out as plain characters, filled up to 32 bytes with zeros and not with
    // spaces: 6 + 26.
    QCOMPARE(request(device.findCommand(21)), QByteArray("Tank 7") + QByteArray(26, '\0'));
}

// R128 with 28 bytes fills all seventeen settings; 16-bit fields are signed, 8-bit ones unsigned.
void TestDeviceZolt::configurationBlock()
{
    DeviceZoltA device;
    device.build();
    // The fields follow the order of the command's response items, high byte first. Two-byte
    // fields are read in two's complement, so FFF6 is -10 and FF38 is -200, whereas the single FF
    // of the averaging is 255 and not -1.
    const QByteArray block = QByteArray::fromHex("FFF6"    // block distance -10
                                                 "03"      // sensitivity 80%
                                                 "02"      // power средняя
                                                 "0190"    // dispersion 400
                                                 "FF"      // averaging 255
                                                 "00C8"    // lower limit 200
                                                 "2710"    // upper limit 10000
                                                 "01"      // уровень
                                                 "3A98"    // tank height 15000
                                                 "FF38"    // zero shift -200
                                                 "01"      // уровень, дистанция
                                                 "0E10"    // errors 3600, 22000, 4000
                                                 "55F0"
                                                 "0FA0"
                                                 "2EE0"    // fixed current 12000
                                                 "02"      // проценты
                                                 "1234");  // password
    // Guards the literal itself: a digit lost while editing it would otherwise look like a fault
    // of the device.
    QCOMPARE(block.size(), 28);
    QVERIFY(load(device, device.findCommand(128), block));

    // Going through toString() lets one loop check numbers and enumerations alike. The password is
    // masked, yet toString() still gives its digits, 4660 for 0x1234; hiding them is left to
    // whoever displays or logs the value.
    const QList<QPair<HParameter *, QString>> expected{
        {device.conf_block_interval, "-10"},   {device.conf_sensitivity, "80%"},
        {device.conf_power, "средняя"},        {device.conf_dispersion, "400"},
        {device.conf_averaging, "255"},        {device.conf_limit_lo, "200"},
        {device.conf_limit_hi, "10000"},       {device.conf_measure_mode, "уровень"},
        {device.conf_tank_height, "15000"},    {device.conf_zero_shift, "-200"},
        {device.conf_current_mode, "уровень, дистанция"},
        {device.conf_current_err1, "3600"},    {device.conf_current_err2, "22000"},
        {device.conf_current_err3, "4000"},    {device.conf_current_value, "12000"},
        {device.conf_display_units, "проценты  от диапазона преобразования"},
        {device.conf_password, QString::number(0x1234)}};
    for (const auto &row : expected) {
        QCOMPARE(row.first->toString(), row.second);
        // Loading marks a setting as read and leaves it unchanged, so a value that has just
        // arrived is not taken for an edit by the user.
        QCOMPARE(row.first->readState, quint8(HParameter::StateRead));
        QVERIFY(!row.first->isChanged());
    }
    // The password never reaches the exchange log, a configuration file or a copy to like devices.
    QCOMPARE(device.secretParameters(), QSet<const HParameter *>{device.conf_password});
    // There is one flag for each byte. In the 28-byte reply only the two password bytes are
    // marked, while in the request of command 142 the password is all there is, so both of its
    // bytes are.
    QCOMPARE(device.findCommand(128)->secretResponseBytes().count(true), 2);
    QCOMPARE(device.findCommand(142)->secretRequestBytes(), QBitArray(2, true));

    // A short block leaves the missing settings failed.
    DeviceZoltB shorter;
    shorter.build();
    // 26 bytes cover all settings but the two-byte password at the end. The load reports failure,
    // and the setting without data is marked as failed instead of keeping a value that seems to
    // have been read.
    QVERIFY(!load(shorter, shorter.findCommand(128), block.left(26)));
    QCOMPARE(shorter.conf_password->readState, quint8(HParameter::StateFailed));
}

void TestDeviceZolt::writeRequests_data()
{
    // The list holds one value for each request item of the command, in the order in which they
    // are sent.
    QTest::addColumn<int>("command");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("129 negative") << 129 << QVariantList{-10} << QByteArray::fromHex("FFF6");
    QTest::newRow("130 sensitivity") << 130 << QVariantList{10} << QByteArray::fromHex("0A");
    QTest::newRow("133 averaging 255") << 133 << QVariantList{255} << QByteArray::fromHex("FF");
    // -200 is FF38 in two's complement, and 32767, or 7FFF, is the largest number a signed 16-bit
    // field can take.
    QTest::newRow("134 limits") << 134 << QVariantList{-200, 32767} << QByteArray::fromHex("FF387FFF");
    QTest::newRow("138 fixed current mode") << 138 << QVariantList{4} << QByteArray::fromHex("04");
    // Three currents in one request, two bytes each: 3600 is 0E10, 22000 is 55F0, and -32768, the
    // lowest number that fits, is 8000.
    QTest::newRow("139 error currents") << 139 << QVariantList{3600, 22000, -32768}
                                        << QByteArray::fromHex("0E1055F08000");
    QTest::newRow("142 password") << 142 << QVariantList{4660} << QByteArray::fromHex("1234");
}

void TestDeviceZolt::writeRequests()
{
    QFETCH(int, command);
    QFETCH(QVariantList, values);
    QFETCH(QByteArray, sent);

    DeviceZoltA device;
    device.build();
    HartCommand *write = device.findCommand(quint16(command));
    QCOMPARE(write->kind, int(HartCommand::Write));
    // The loop below indexes both lists with one counter, so they must be equally long.
    QCOMPARE(write->requestItems.size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        HParameter *parameter = write->requestItems[i]->parameter;
        // The stored pointer is of the base class, so the type decides the cast: an enumeration
        // takes a qint16, a number an int. The rows use only these two kinds; a command with a
        // float or text setting would need a branch of its own.
        if (parameter->type() == HParameter::TypeEnum)
            static_cast<ParameterEnum *>(parameter)->setValue(qint16(values[i].toInt()));
        else
            static_cast<ParameterInt *>(parameter)->setValue(values[i].toInt());
    }
    // With the bytes proved here, the same array can serve as the reply in the next step.
    QCOMPARE(request(write), sent);
    // The echo is taken back into the same settings.
    QVERIFY(load(device, write, sent));
    QCOMPARE(write->responseItems.size(), values.size());
}

// The editor takes -65535..65535, but the gauge's fields are 16-bit signed (8-bit unsigned for the
// averaging): such a value is refused with its name and the field's range, and nothing goes out.
void TestDeviceZolt::valuesThatDoNotFitAreRefused_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("message");

    // Above the upper bound: the field ends at 32767, although the editor accepts the number.
    QTest::newRow("block distance 40000")
        << QByteArray("conf_block_interval") << 40000 << 129
        << "Команда 129 - значение 40000 параметра «Блок-дистанция» не помещается в поле запроса (-32768..32767)!";
    // One below the lowest value that fits. Command 134 carries two limits, and the message must
    // name the one at fault.
    QTest::newRow("upper limit -32769") << QByteArray("conf_limit_hi") << -32769 << 134
                                        << "Команда 134 - значение -32769 параметра «Верхний предел диапазона» "
                                           "не помещается в поле запроса (-32768..32767)!";
    // One above what a single unsigned byte holds.
    QTest::newRow("averaging 256") << QByteArray("conf_averaging") << 256 << 133
                                   << "Команда 133 - значение 256 параметра «Усреднение» не помещается в поле "
                                      "запроса (0..255)!";
    // The averaging field has no sign, so a negative number that would fit the 16-bit fields is
    // refused here.
    QTest::newRow("averaging -1") << QByteArray("conf_averaging") << -1 << 133
                                  << "Команда 133 - значение -1 параметра «Усреднение» не помещается в поле "
                                     "запроса (0..255)!";
    // 65535 would fill an unsigned 16-bit field, but this one is signed. Without the refusal it
    // would go out as FFFF and be read back as -1.
    QTest::newRow("password 65535") << QByteArray("conf_password") << 65535 << 142
                                    << "Команда 142 - значение 65535 параметра «Пароль доступа к меню "
                                       "пользователя» не помещается в поле запроса (-32768..32767)!";
}

void TestDeviceZolt::valuesThatDoNotFitAreRefused()
{
    QFETCH(QByteArray, key);
    QFETCH(int, value);
    QFETCH(int, command);
    QFETCH(QString, message);

    DeviceZoltA device;
    device.build();
    HartCommand *write = device.findCommand(quint16(command));
    // The setting is looked for among the request items of the command, which also proves that the
    // command really carries it. It stays null when the key is not there.
    ParameterInt *parameter = nullptr;
    for (HartCommandData *item : write->requestItems) {
        if (item->parameter->key == key)
            parameter = static_cast<ParameterInt *>(item->parameter);
    }
    QVERIFY(parameter);
    parameter->setValue(value);
    // The parameter keeps the number as entered, without holding it at a limit. The refusal below
    // is therefore the work of buildRequest() and not of the editor's range.
    QCOMPARE(parameter->value(), value);
    // A fresh request starts out empty, so an empty byte array afterwards shows that nothing was
    // left in it, not even the fields that fitted.
    HartRequest sent;
    QVERIFY(!write->buildRequest(sent));
    // Tells a refusal of the value apart from other reasons for which a build might fail.
    QVERIFY(write->isRequestRefused());
    QVERIFY(sent.bytes.isEmpty());
    QCOMPARE(write->message, message);
}

void TestDeviceZolt::statusBits()
{
    DeviceZoltA device;
    device.build();
    // Byte 0: sensor fault and over range (bits 7 and 4); byte 8 bit 7: the write lock.
    QVERIFY(load(device, device.findCommand(48), QByteArray::fromHex("900000000000000080")));
    // 0x90 is 1001 0000, so bits 7 and 4 are set. The two flags between them, bits 6 and 5, must
    // stay clear.
    QCOMPARE(device.status_sensor_fail->value(), qint16(1));
    QCOMPARE(device.status_signal_no_echo->value(), qint16(0));
    QCOMPARE(device.status_value_under_diapason->value(), qint16(0));
    QCOMPARE(device.status_value_over_diapason->value(), qint16(1));
    QCOMPARE(device.status_deff_conf_lock->value(), qint16(1));
    // The opposite pattern: 0x60 sets bits 6 and 5. In byte 8 the value 0x70 sets three neighbours
    // of the lock bit but not the bit itself, so the lock must read as off, and flags left from
    // the first reply must go back to 0.
    QVERIFY(load(device, device.findCommand(48), QByteArray::fromHex("600000000000000070")));
    QCOMPARE(device.status_sensor_fail->value(), qint16(0));
    QCOMPARE(device.status_signal_no_echo->value(), qint16(1));
    QCOMPARE(device.status_value_under_diapason->value(), qint16(1));
    QCOMPARE(device.status_deff_conf_lock->value(), qint16(0));
}

void TestDeviceZolt::variableAssignments()
{
    DeviceZoltA device;
    device.build();
    // One byte for each of the four dynamic variables: the first is assigned 0, distance; the
    // second 2, level; the third 3, percent of range; the fourth 1, temperature. The order is
    // deliberately not ascending, so swapped bytes would be noticed.
    QVERIFY(load(device, device.findCommand(50), QByteArray::fromHex("00020301")));
    QCOMPARE(device.measure_pv_mode->toString(), QString("Дистанция до границы раздела сред"));
    QCOMPARE(device.measure_sv_mode->toString(), QString("Уровень наполнения ёмкости"));
    QCOMPARE(device.measure_tv_mode->toString(), QString("Процент от диапазона преобразования"));
    QCOMPARE(device.measure_qv_mode->toString(), QString("Температура"));
    QVERIFY(!device.measure_pv_mode->isWritable());

    // Command 2: the loop current and the percent of range of variable 3.
    QVERIFY(load(device, device.findCommand(2), QByteArray::fromHex("41400000" "42480000")));
    // 41400000 is 12.0 and 42480000 is 50.0. The pair agrees with itself: 12 mA lies halfway
    // between 4 and 20 mA.
    QCOMPARE(device.measCommon.prValueVI->value(), 12.0);
    QCOMPARE(device.variableByCode(3).prValue->value(), 50.0f);
}

void TestDeviceZolt::responseTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    // The expected text is the whole message, with the command number and the code in it, so both
    // must be taken from the command that was checked.
    QTest::newRow("134/3") << 134 << 3 << "Команда 134 - ошибка 3 «Переданный параметр больше допустимого»!";
    QTest::newRow("129/4") << 129 << 4 << "Команда 129 - ошибка 4 «Переданный параметр меньше минимального»!";
    QTest::newRow("18/7") << 18 << 7 << "Команда 18 - ошибка 7 «Запись запрещена»!";
    QTest::newRow("142/7") << 142 << 7 << "Команда 142 - ошибка 7 «Запись запрещена»!";
    QTest::newRow("130/2") << 130 << 2 << "Команда 130 - ошибка 2 «Неверный выбор»!";
    QTest::newRow("136/5") << 136 << 5 << "Команда 136 - ошибка 5 «Принято слишком мало байт данных»!";
    // Code 9 is tied to command 38, which clears the configuration changed flag and can be refused
    // when the change counter does not match.
    QTest::newRow("38/9") << 38 << 9 << "Команда 38 - ошибка 9 «Счётчик изменений конфигурации не совпадает»!";
    QTest::newRow("5/64") << 5 << 64 << "Команда 5 - ошибка 64 «Команда не поддерживается»!";
    QTest::newRow("11/64") << 11 << 64 << "Команда 11 - ошибка 64 «Команда не поддерживается»!";
}

void TestDeviceZolt::responseTexts()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(QString, text);

    DeviceZoltB device;
    device.build();
    // The code is put in by hand, in place of a reply from a line. checkResponseCode() then
    // returns true, as each row holds an error, and leaves the message in responseText.
    device.responseCode = quint8(code);
    QVERIFY(device.checkResponseCode(*device.findCommand(quint16(command))));
    QCOMPARE(device.responseText, text);
}

void TestDeviceZolt::menus_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("normal") << false;
    QTest::newRow("extended") << true;
}

void TestDeviceZolt::menus()
{
    QFETCH(bool, extended);
    // build() reads the mode while it puts the menus together, so it is set before and reset
    // straight after. The reset comes ahead of the first comparison, because a failed one returns
    // from the function and would leave the mode on for later tests.
    Settings::instance()->extendedMode = extended;
    DeviceZoltA device;
    device.build();
    Settings::instance()->extendedMode = false;

    QStringList names;
    for (const HartMenu *menu : device.menus)
        names << menu->name;
    QCOMPARE(names, (QStringList{"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Переменные"}));
    const QString info = "infoCommon.";

    // prefixed() puts infoCommon. in front of each name, which keeps the list close to what the
    // menu shows. Keys without the prefix are the gauge's own settings.
    const QStringList configuration =
        QStringList{"#Параметры"} + prefixed(info, {"conf_out_current_mode", "info_write_protect", "info_pv_damping"}) +
        QStringList{"conf_block_interval", "conf_sensitivity", "conf_power", "conf_dispersion", "conf_averaging",
                    "conf_limit_lo", "conf_limit_hi", "conf_measure_mode", "conf_tank_height", "conf_zero_shift",
                    "conf_display_units", "conf_password", "!Восстановить заводскую конфигурацию", "#Токовый выход"} +
        prefixed(info, {"info_pv_range_val_hi", "info_pv_range_val_lo", "info_pv_range_units", "info_pv_transf_func"}) +
        QStringList{"conf_current_mode", "conf_current_err1", "conf_current_err2", "conf_current_err3",
                    "conf_current_value", "#Фиксированный ток", "!Меню режима фиксированного тока",
                    "dataCommonActions.prFixedCurrentMode", "dataCommonActions.prFixedCurrentValue"};
    QCOMPARE(menuLines(device.menus[0]), configuration);

    QStringList service = QStringList{"#Сервисные функции"} + prefixed(info, {"info_write_protect", "info_hart_version"}) +
                          QStringList{"!Перезагрузить устройство"};
    // Extended mode only appends to the end; the entries before stay the same in both rows.
    if (extended)
        service << "!Записать заводские параметры из файла"
                << "!Проверка универсальных команд";
    QCOMPARE(menuLines(device.menus[1]), service);

    const QStringList information =
        QStringList{"#Устройство"} +
        prefixed(info, {"info_device_type", "info_manufacture_id", "info_device_type_text", "info_manufacture_id_text",
                        "info_device_max_var", "info_prb_request", "info_prb_response", "device_address",
                        "conf_out_current_mode"}) +
        QStringList{"#Сенсор"} +
        prefixed(info, {"info_pv_serial_num", "info_pv_class", "info_pv_limit_utl", "info_pv_limit_ltl",
                        "info_pv_min_spawn", "info_pv_limit_units"}) +
        QStringList{"#Версия"} +
        prefixed(info, {"info_serial_number", "info_device_version", "info_soft_version", "info_hard_version"}) +
        QStringList{"#Идентификация"} +
        prefixed(info, {"info_tag", "info_long_tag", "info_asm_number", "info_date", "info_descriptor",
                        "info_message"}) +
        QStringList{"#Токовый выход"} +
        prefixed(info, {"info_out_profile", "info_phys_signal", "info_out_current_mode", "info_pv_transf_func",
                        "info_pv_alarm_code"});
    QCOMPARE(menuLines(device.menus[2]), information);

    // Six of the eight field-device flags: not the secondary-variable and restart ones.
    QList<const HParameter *> flags;
    // The slice leaves out the heading at index 0 and takes the six items after it.
    for (const HartMenuItem &item : device.menus[3]->items.mid(1, 6))
        flags << item.parameter();
    // Pointers are compared, so the menu has to show the device's own flags. Indexes 1 and 5 are
    // the two left out.
    QCOMPARE(flags, (QList<const HParameter *>{device.fieldDeviceStatus[0], device.fieldDeviceStatus[2],
                                                device.fieldDeviceStatus[3], device.fieldDeviceStatus[4],
                                                device.fieldDeviceStatus[6], device.fieldDeviceStatus[7]}));
    const QStringList statuses = menuLines(device.menus[3]);
    // Seven lines come before this slice: the heading and the six flags checked above.
    QCOMPARE(statuses.mid(7), (QStringList{"#Расширенный статус", "status_sensor_fail", "status_signal_no_echo",
                                           "status_value_under_diapason", "status_value_over_diapason",
                                           "status_deff_conf_lock", "#Статистика", info + "info_config_change",
                                           "#Служебные", "!Перезагрузить устройство",
                                           "!Сброс флага изменения настроек"}));

    QStringList variables{"#Значения", "measCommon.prValueVI", "measCommon.prValuePV", "measCommon.prValueSV",
                          "measCommon.prValueTV", "measCommon.prValueQV", "246varData.prPresicion",
                          "247varData.prPresicion", "248varData.prPresicion", "249varData.prPresicion",
                          "measure_pv_mode", "measure_sv_mode", "measure_tv_mode", "measure_qv_mode", ">Дополнительные"};
    QCOMPARE(menuLines(device.menus[4]), variables);
    QStringList more;
    // The position in the list is the variable's code: 0 distance, 1 temperature, 2 level, 3
    // percent of range, matching the codes used in variableAssignments().
    const QStringList captions{"Дистанция", "Температура", "Уровень", "Проценты от диапазона"};
    // Each variable adds a heading and four keys. The code is part of the key, as in
    // 0varData.prValue, so the submenu must have twenty lines.
    for (int code = 0; code < 4; ++code)
        more << "#" + captions[code]
             << prefixed(QString::number(code), {"varData.prValue", "varData.prUnits", "varData.prPdq", "varData.prLs"});
    QCOMPARE(menuLines(device.menus[4]->children.value(0)), more);
}

// The guiless form creates no graphical application, which is enough because nothing here opens a
// window. The moc output is included after it because the class with Q_OBJECT is declared in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestDeviceZolt)
#include "tst_devicezolt.moc"
