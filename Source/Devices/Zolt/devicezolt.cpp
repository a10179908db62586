/*
 * Builds the model of an echo gauge with its own block of settings: command 128 reads the block,
 * commands 129 to 142 write it in parts, and 143 restores the factory configuration. Lists feed
 * the enumerations, the parameters are bound into command rows, and the actions and menus use
 * both, so the build steps depend on that order. Rules set up with the parameters have values read
 * again when a write changes them on the gauge, and keep the common fixed-current selector in step
 * with the gauge's output mode. A separate test sends universal commands, good and bad, and logs
 * each result.
 */
#include "devicezolt.h"

#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartprotocol.h"
#include "modellog.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

namespace {

// What the universal-commands test writes into the tag and long tag: no device carries it, so
// commands 11 and 21 with it must find nobody.
const QString wrongTag = QStringLiteral("*ERROR*");

} // namespace

DeviceZolt::DeviceZolt()
{
    // The echo gauge needs the longer pause between commands.
    interCommandDelay = 300;
    makerName = QStringLiteral("КАВТОН");
    // After command 42 and after the factory restore the gauge is silent for 10 s.
    restartDelayMs = 10000;
    restartCommandProgress = 10;
    // The gauge fixes its loop current through its own current-output mode (command 138), so the
    // fixed-current selector follows every reply and is not tied to the loop-current mode.
    fixedCurrentSyncAlways = 1;
}

qint64 DeviceZolt::pollPeriod() const
{
    return 6000;
}

DeviceParameterVariable &DeviceZolt::variableByCode(int code)
{
    return *HartDeviceCommon::variableByCode(variables, code);
}

void DeviceZolt::buildListItems()
{
    HartDeviceCommon::buildListItems();
    // buildParameters takes the unit texts of codes 49 and 171 from this list, so both entries
    // have to stay.
    listZoltUnits = {{"мм", 49}, {"м", 45}, {"°C", 32}, {"%", 57}, {"мкА", 171}, {"мА", 39}, {"-", 250}};
    listUnits = listZoltUnits;
    // Codes 0 to 3 are the device variable codes that buildParameters gives to distance,
    // temperature, level and percent of range.
    listZoltVariable = {{"Дистанция до границы раздела сред", 0},
                        {"Температура", 1},
                        {"Уровень наполнения ёмкости", 2},
                        {"Процент от диапазона преобразования", 3}};
    // The code rises as the percentage falls: percentage = 110 - 10 * code, so code 1 is 100% and
    // code 10 is 10%.
    listZoltSensitivity = {{"100%", 1}, {"90%", 2}, {"80%", 3}, {"70%", 4}, {"60%", 5},
                           {"50%", 6},  {"40%", 7}, {"30%", 8}, {"20%", 9}, {"10%", 10}};
    listZoltPower = {{"откл", 0}, {"малая", 1}, {"средняя", 2}, {"высокая", 3}};
    listZoltMeasureMode = {{"уровень", 1}, {"дистанция", 0}};
    listZoltCurrentMode = {{"уровень, дистанция", 1}, {"градуировка", 3}, {"фиксированный ток", 4}};
    listAlarmCode.append({"пользовательские настройки", 240});
    listZoltDisplayUnits = {{"метры", 0}, {"миллиметры", 1}, {"проценты  от диапазона преобразования", 2}};
}

QVector<StatusBit> DeviceZolt::statusBits()
{
    // Bit offsets into the reply to command 48: 4 to 7 lie in byte 0, and 71 lies in byte 8, which
    // starts at 64. Each entry holds the address of a member pointer, which createAll fills and
    // the menu later reads.
    return {
        {&status_sensor_fail, "status_sensor_fail", "Неисправность сенсорной части прибора (группа 1)", 7},
        {&status_signal_no_echo, "status_signal_no_echo", "Эхо-сигнал отсутствует  (группа 1)", 6},
        {&status_value_under_diapason, "status_value_under_diapason", "Значение ниже диапазона (группа 2)", 5},
        {&status_value_over_diapason, "status_value_over_diapason", "Значение выше диапазона (группа 3)", 4},
        {&status_deff_conf_lock, "status_deff_conf_lock", "Запись запрещена", 71},
    };
}

void DeviceZolt::releaseFixedCurrentMode()
{
    // Brings the common fixed-current selector back to 0. A selector already at 0 is left
    // untouched, so the rules can call this as often as they run without setting off another
    // change.
    ParameterEnum *mode = dataCommonActions.prFixedCurrentMode;
    if (mode->value() != 0) {
        mode->setValue(0);
        mode->commit();
    }
}

void DeviceZolt::buildParameters()
{
    HartDeviceCommon::buildParameters();
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterMeasCommon &meas = measCommon;
    const quint16 rw = HParameter::AccessReadWrite;
    const quint16 ro = HParameter::AccessReadOnly;

    // An enumeration starts at code 0 like the device's own fields, item or not.
    const auto enumAt0 = [](ParameterEnum *parameter) {
        // Sensitivity and current mode have no item with code 0, so they hold a value without a
        // text until another one arrives.
        parameter->setValue(0);
        parameter->commit();
    };
    enumAt0(createEnum(measure_pv_mode, "measure_pv_mode", "Режим PV", &listZoltVariable, ro));
    enumAt0(createEnum(measure_sv_mode, "measure_sv_mode", "Режим SV", &listZoltVariable, ro));
    enumAt0(createEnum(measure_tv_mode, "measure_tv_mode", "Режим TV", &listZoltVariable, ro));
    enumAt0(createEnum(measure_qv_mode, "measure_qv_mode", "Режим QV", &listZoltVariable, ro));

    // Static because the records are given pointers to these strings, which have to stay valid
    // after this method returns.
    static const QString captions[] = {QStringLiteral("Дистанция"),
                                       QStringLiteral("Температура"),
                                       QStringLiteral("Уровень"),
                                       QStringLiteral("Проценты от диапазона"),
                                       QStringLiteral("PV"),
                                       QStringLiteral("SV"),
                                       QStringLiteral("Проценты от диапазона"),
                                       QStringLiteral("Температура")};
    // Codes, captions and records are matched by index, so the three must keep the same length and
    // order: index 4 gives code 246 with the caption PV. The comparison with 246 passes true for
    // the four dynamic variables, PV to QV, and false for codes 0 to 3.
    const quint8 codes[] = {0, 1, 2, 3, 246, 247, 248, 249};
    for (size_t i = 0; i < variables.size(); ++i)
        formatVariableParameters(&variables[i], codes[i], &captions[i], codes[i] >= 246, false);
    for (DeviceParameterVariable &record : variables)
        record.prUnits->setItems(&listZoltUnits);

    StatusBit::createAll(*this, statusBits());

    const int lowest = -65535;
    const int highest = 65535;
    createInt(conf_block_interval, "conf_block_interval", "Блок-дистанция", lowest, highest, rw);
    enumAt0(createEnum(conf_sensitivity, "conf_sensitivity", "Чувствительность", &listZoltSensitivity, rw));
    enumAt0(createEnum(conf_power, "conf_power", "Мощность", &listZoltPower, rw));
    createInt(conf_dispersion, "conf_dispersion", "Дисперсия", lowest, highest, rw);
    createInt(conf_averaging, "conf_averaging", "Усреднение", lowest, highest, rw);
    createInt(conf_limit_lo, "conf_limit_lo", "Нижний предел диапазона", lowest, highest, rw);
    createInt(conf_limit_hi, "conf_limit_hi", "Верхний предел диапазона", lowest, highest, rw);
    enumAt0(createEnum(conf_measure_mode, "conf_measure_mode", "Режим измерения", &listZoltMeasureMode, rw));
    createInt(conf_tank_height, "conf_tank_height", "Высота резервуара", lowest, highest, rw);
    createInt(conf_zero_shift, "conf_zero_shift", "Смещение нуля", lowest, highest, rw);
    enumAt0(createEnum(conf_current_mode, "conf_current_mode", "Режим токового выхода", &listZoltCurrentMode, rw));
    createInt(conf_current_err1, "conf_current_err1", "Ток ошибок группы 1", lowest, highest, rw);
    createInt(conf_current_err2, "conf_current_err2", "Ток ошибок группы 2", lowest, highest, rw);
    createInt(conf_current_err3, "conf_current_err3", "Ток ошибок группы 3", lowest, highest, rw);
    createInt(conf_current_value, "conf_current_value", "Фиксированный ток", lowest, highest, rw);
    enumAt0(createEnum(conf_display_units, "conf_display_units", "Единицы измерения, отображаемые на дисплее",
                       &listZoltDisplayUnits, rw));
    createInt(conf_password, "conf_password", "Пароль доступа к меню пользователя", lowest, highest, rw);
    // The password of the gauge's local menu is shown and typed masked; its command rows keep it
    // out of the exchange log, configuration files and copies to like devices.
    conf_password->setFlag(HParameter::FlagMasked);

    // These point into the list items and are not copies, so the list must not be rebuilt or grow
    // while the parameters use them. Lengths are counted in millimetres and currents in
    // microamperes.
    const QString *millimetres = &findListItem(listZoltUnits, 49)->text;
    const QString *microamperes = &findListItem(listZoltUnits, 171)->text;
    for (ParameterInt *length :
         {conf_block_interval, conf_dispersion, conf_limit_lo, conf_limit_hi, conf_tank_height, conf_zero_shift})
        length->unitText = millimetres;
    for (ParameterInt *current : {conf_current_err1, conf_current_err2, conf_current_err3, conf_current_value})
        current->unitText = microamperes;

    // Another measuring mode changes what the loop current and PV to TV stand for.
    addUserChangeRule(conf_measure_mode, [this] {
        const DeviceParameterMeasCommon &m = measCommon;
        // Marks the values as not read, so that old numbers do not pass for values of the new
        // mode. The QV value and its mode are not in the list and keep their state.
        for (HParameter *stale : std::initializer_list<HParameter *>{
                 m.prValueVI, m.prValuePV, m.prValueSV, m.prValueTV, measure_pv_mode, measure_sv_mode,
                 measure_tv_mode})
            stale->readState = HParameter::StateNotRead;
    });
    // In these pairs a write of the first parameter has the second read again. Naming
    // measure_pv_mode is enough for the modes, since the reply to command 50 carries all four.
    addEnsureReadOnWrite(conf_measure_mode, meas.prValueVI);
    addEnsureReadOnWrite(conf_measure_mode, measure_pv_mode);
    addEnsureReadOnWrite(conf_display_units, meas.prValueVI);
    addEnsureReadOnWrite(conf_display_units, measure_pv_mode);
    // The gauge sets its damping from the averaging (and its range from its limits) whenever it takes
    // a setting of its block, not only these: a damping it held otherwise is gone after any of them.
    for (HParameter *setting : std::initializer_list<HParameter *>{
             conf_block_interval, conf_sensitivity, conf_power, conf_dispersion, conf_averaging, conf_limit_lo,
             conf_limit_hi, conf_measure_mode, conf_tank_height, conf_zero_shift, conf_current_mode,
             conf_current_err1, conf_current_err2, conf_current_err3, conf_current_value, conf_display_units, conf_password})
        addEnsureReadOnWrite(setting, info.info_pv_damping);
    // The output can be set through the common parameters or through the gauge's own mode, so a
    // write on one side has the other read again; conf_current_mode and conf_out_current_mode are
    // paired both ways for that.
    addEnsureReadOnWrite(dataCommonActions.prFixedCurrentValue, conf_current_mode);
    addEnsureReadOnWrite(info.conf_out_current_mode, conf_current_mode);
    addEnsureReadOnWrite(conf_current_mode, meas.prValueViInit);
    addEnsureReadOnWrite(conf_current_mode, info.conf_out_current_mode);

    // The common selector follows the gauge's mode: at currentModeFixed it is synchronised, in
    // another mode it goes back to 0.
    addReferenceRule(conf_current_mode, [this] {
        if (conf_current_mode->value() == currentModeFixed)
            syncFixedCurrentMode();
        else
            releaseFixedCurrentMode();
    });
    addReferenceRule(conf_current_value, [this] {
        if (conf_current_mode->value() == currentModeFixed) {
            // The gauge counts in microamperes and the common value in milliamperes: 12000 becomes
            // 12.0. Dividing by 1000.0 keeps the fraction, so 4500 gives 4.5 where integer
            // division would give 4. The value is set before the synchronising call, so the new
            // current is in place by then.
            measCommon.prValueViInit->setValue(float(conf_current_value->value() / 1000.0));
            syncFixedCurrentMode();
        } else {
            releaseFixedCurrentMode();
        }
    });

    // Either limit has both range ends read again, because command 134 writes the two limits
    // together.
    addEnsureReadOnWrite(conf_limit_lo, info.info_pv_range_val_hi);
    addEnsureReadOnWrite(conf_limit_lo, info.info_pv_range_val_lo);
    addEnsureReadOnWrite(conf_limit_hi, info.info_pv_range_val_hi);
    addEnsureReadOnWrite(conf_limit_hi, info.info_pv_range_val_lo);

    // The gauge takes its damping from the averaging and its range from its own limits.
    for (HParameter *fixed : std::initializer_list<HParameter *>{info.info_prb_response, info.info_pv_damping,
                                                                 info.info_pv_range_val_hi,
                                                                 info.info_pv_range_val_lo, info.conf_pv_serial_num})
        fixed->setWritable(false);
}

void DeviceZolt::buildCommands()
{
    using F = CommandField;
    HartDeviceCommon::buildCommands();
    // Taken out after the common step. In HART, 34, 35, 49 and 59 write the damping, the range,
    // the sensor serial number and the number of response preambles, the same fields that
    // buildParameters makes read-only; 45 and 46 trim the loop current.
    for (quint16 number : {34, 35, 59, 45, 46, 49})
        removeCommand(number);

    formatVariableReadCommand({&variableByCode(0), &variableByCode(1), &variableByCode(2), &variableByCode(3)});
    StatusBit::addTo(addReadCommand(48), statusBits());
    const DeviceParameterInfoCommon &info = infoCommon;
    const DeviceParameterMeasCommon &meas = measCommon;
    // Commands 1, 2, 5, 11 and 21 serve the universal-commands test only.
    addActionCommand(1, {F::reply(meas.prUnitsPV, WireUnsigned, 0), F::reply(meas.prValuePV, WireFloat, 8)});
    // Offsets are in bits: the current is a four-byte float at 0 to 31, so the percentage starts
    // at 32.
    addActionCommand(2, {F::reply(meas.prValueVI, WireFloat, 0), F::reply(variableByCode(3).prValue, WireFloat, 32)});
    // Has no fields, because the test sends it only to be refused as not implemented.
    addActionCommand(5, {});
    // Packed ASCII puts four characters into three bytes, so 48 bits hold a tag of 8 characters;
    // the long tag of command 21 takes 256 bits for 32 characters of one byte each.
    addActionCommand(11, {F::request(info.info_tag, WirePackedAscii, 0, 48)});
    addActionCommand(21, {F::request(info.info_long_tag, WireLatin1, 0, 256)});
    addReadCommand(50, {F::reply(measure_pv_mode, WireInteger, 0, 8), F::reply(measure_sv_mode, WireInteger, 8, 8),
                        F::reply(measure_tv_mode, WireInteger, 16, 8),
                        F::reply(measure_qv_mode, WireInteger, 24, 8)});

    // The fields lie end to end, each offset being the previous offset plus the previous length:
    // conf_limit_lo at 56 with 16 bits puts conf_limit_hi at 72. The last field ends at 208 + 16 =
    // 224 bits, or 28 bytes. A changed length shifts every field after it.
    addReadCommand(128, {F::reply(conf_block_interval, WireInteger, 0, 16),
                         F::reply(conf_sensitivity, WireUnsigned, 16, 8),
                         F::reply(conf_power, WireUnsigned, 24, 8),
                         F::reply(conf_dispersion, WireInteger, 32, 16),
                         F::reply(conf_averaging, WireUnsigned, 48, 8),
                         F::reply(conf_limit_lo, WireInteger, 56, 16),
                         F::reply(conf_limit_hi, WireInteger, 72, 16),
                         F::reply(conf_measure_mode, WireUnsigned, 88, 8),
                         F::reply(conf_tank_height, WireInteger, 96, 16),
                         F::reply(conf_zero_shift, WireInteger, 112, 16),
                         F::reply(conf_current_mode, WireUnsigned, 128, 8),
                         F::reply(conf_current_err1, WireInteger, 136, 16),
                         F::reply(conf_current_err2, WireInteger, 152, 16),
                         F::reply(conf_current_err3, WireInteger, 168, 16),
                         F::reply(conf_current_value, WireInteger, 184, 16),
                         F::reply(conf_display_units, WireUnsigned, 200, 8),
                         F::reply(conf_password, WireInteger, 208, 16).secret()});
    // Each write sends its field at offset 0 and takes the gauge's echo of it.
    addWriteCommand(129, {F::both(conf_block_interval, WireInteger, 0, 16)});
    addWriteCommand(130, {F::both(conf_sensitivity, WireUnsigned, 0, 8)});
    addWriteCommand(131, {F::both(conf_power, WireUnsigned, 0, 8)});
    addWriteCommand(132, {F::both(conf_dispersion, WireInteger, 0, 16)});
    addWriteCommand(133, {F::both(conf_averaging, WireUnsigned, 0, 8)});
    addWriteCommand(134, {F::both(conf_limit_lo, WireInteger, 0, 16), F::both(conf_limit_hi, WireInteger, 16, 16)});
    addWriteCommand(135, {F::both(conf_measure_mode, WireUnsigned, 0, 8)});
    addWriteCommand(136, {F::both(conf_tank_height, WireInteger, 0, 16)});
    addWriteCommand(137, {F::both(conf_zero_shift, WireInteger, 0, 16)});
    addWriteCommand(138, {F::both(conf_current_mode, WireUnsigned, 0, 8)});
    // The three error currents go out together, at bits 0, 16 and 32, so changing one also sends
    // the held values of the other two. The limits in command 134 work the same way.
    addWriteCommand(139, {F::both(conf_current_err1, WireInteger, 0, 16), F::both(conf_current_err2, WireInteger, 16, 16),
                          F::both(conf_current_err3, WireInteger, 32, 16)});
    addWriteCommand(140, {F::both(conf_current_value, WireInteger, 0, 16)});
    addWriteCommand(141, {F::both(conf_display_units, WireUnsigned, 0, 8)});
    // The secret mark belongs to the command row, so the write needs it as well as the read in
    // command 128.
    addWriteCommand(142, {F::both(conf_password, WireInteger, 0, 16).secret()});
    // Carries no data; runRestoreFactory sends it and waits out the silence that follows.
    addActionCommand(143, {});
}

QList<HartResponseCode> DeviceZolt::deviceResponseCodes(const HartCommand &) const
{
    // The gauge answers every command, universal ones included, with these texts.
    static const QList<HartResponseCode> codes{
        {2, HartResponseCode::Error, QStringLiteral("Неверный выбор")},
        {3, HartResponseCode::Error, QStringLiteral("Переданный параметр больше допустимого")},
        {4, HartResponseCode::Error, QStringLiteral("Переданный параметр меньше минимального")},
        {5, HartResponseCode::Error, QStringLiteral("Принято слишком мало байт данных")},
        {7, HartResponseCode::Error, QStringLiteral("Запись запрещена")},
        {9, HartResponseCode::Error, QStringLiteral("Счётчик изменений конфигурации не совпадает")},
        {64, HartResponseCode::Error, QStringLiteral("Команда не поддерживается")},
    };
    return codes;
}

void DeviceZolt::buildActions()
{
    HartDeviceCommon::buildActions();
    actionRestoreFactory = addProcedure("Восстановить заводскую конфигурацию", &DeviceZolt::runRestoreFactory);
    actionUniversalTest = addProcedure("Проверка универсальных команд", &DeviceZolt::runUniversalTest);
}

bool DeviceZolt::runRestoreFactory(HartAction &action)
{
    HartActionInputPtr input = newInput(7, action);
    input->addParameter(infoCommon.info_device_type_text);
    // Without the user's consent the procedure ends here, before anything is sent.
    if (!ask(input))
        return false;
    int progress = 0;
    // The wait runs only when command 143 succeeded, and it lasts restartDelayMs (10000 ms from
    // the constructor) because the gauge does not answer during that time. The joint outcome goes
    // to readAnewAfter, which gives the procedure its result. The progress goal is 10 for the
    // command and 100 for the wait.
    return readAnewAfter(send(143, &progress, 10) && wait(restartDelayMs, &progress, 100));
}

// Sends the universal commands in an order that matters: 1 and 2 for values, 5 twice to be
// refused, 11 and 21 with a wrong tag, 13 and 20 to read the tags, then 11 and 21 with the right
// ones. A failed step is logged and the test goes on; a stop ends it early with false.
bool DeviceZolt::runUniversalTest(HartAction &)
{
    const int port = portIndexForLog();
    const int address = pollingAddress();
    bool result = true;
    int progress = 0;

    // Logs one verdict and folds it into result, so a single failure makes the whole test false.
    // It returns the verdict of this step alone, which decides whether the values of command 2 are
    // logged.
    const auto passed = [&](int number, bool ok) {
        if (ok)
            logSuccess(QStringLiteral("№ %1 ОК").arg(number), port, address);
        else
            logError(QStringLiteral("№ %1 ОШИБКА!").arg(number), port, address);
        result = result && ok;
        return ok;
    };
    // The tag and long tag carry the wrong text for one exchange of commands 11 and 21 only: it is
    // never the device's and never the user's, and it goes at once, since the test sends 11 and 21
    // again with the device's own tags.
    const auto step = [&](int number, int progressEnd, bool success, int code,
                          ParameterString *wrong = nullptr) {
        HartCommand *command = findCommand(quint16(number));
        if (wrong && command) {
            // The lock covers only the change of text and is released before the exchange, so this
            // thread does not hold it when it calls send.
            std::lock_guard<std::mutex> values(valueMutex);
            wrong->setText(wrongTag);
        }
        bool ok = send(command, &progress, progressEnd);
        // Done whether or not the exchange succeeded, so the wrong text is gone before the verdict
        // is reached.
        if (wrong && command) {
            std::lock_guard<std::mutex> values(valueMutex);
            dropUntaken(*command);
        }
        // Turns the outcome round for a command that is expected to fail. This comes before the
        // code check, so the check itself is not inverted: command 5 passes when send fails and
        // the response code is notImplementedCode.
        if (!success)
            ok = !ok;
        // Here 255 means that the response code is not checked, as for the wrong tags, where no
        // reply is expected.
        if (code != 255)
            ok = ok && findCommand(quint16(number))->responseCode == code;
        return passed(number, ok);
    };
    // Formats under the lock and returns the string by value, so the log calls run without it.
    const auto text = [this](const HParameter *parameter) {
        std::lock_guard<std::mutex> values(valueMutex);
        return parameter->toString();
    };
    const auto notStopped = [this] { return pause(1); };

    if (send(1, &progress, 10)) {
        passed(1, true);
        logDetail(QStringLiteral("PV %1 %2").arg(text(measCommon.prValuePV), text(measCommon.prUnitsPV)), port,
                  address);
        logSuccess(QStringLiteral("OK"), port, address);
    } else {
        passed(1, false);
    }
    if (!notStopped())
        return false;

    // The values are logged only after a good reply, which carries the current and the percentage
    // of variable 3.
    if (step(2, 20, true, 255)) {
        logDetail(QStringLiteral("Ток %1 мА").arg(text(measCommon.prValueVI)), port, address);
        logDetail(QStringLiteral("Проценты %1 %").arg(text(variableByCode(3).prValue)), port, address);
        logSuccess(QStringLiteral("OK"), port, address);
    }
    if (!notStopped())
        return false;

    logDetail(QStringLiteral("Проверка ответа на неподдерживаемые команды..."), port, address);
    {
        // The scope object sets the short address for one exchange and ends at the closing brace,
        // so the second command 5 below goes out without it.
        const FrameModeScope shortFrame(*protocol, HartProtocol::ShortAddress);
        step(5, 30, false, HartCommand::notImplementedCode);
    }
    if (!notStopped())
        return false;
    step(5, 40, false, HartCommand::notImplementedCode);
    if (!notStopped())
        return false;

    step(11, 50, false, 255, infoCommon.info_tag);
    if (!notStopped())
        return false;
    step(21, 60, false, 255, infoCommon.info_long_tag);
    if (!notStopped())
        return false;

    // In HART, commands 13 and 20 read the tag and the long tag. They come before the last two
    // steps, which send those texts back and expect an answer.
    step(13, 70, true, 255);
    if (!notStopped())
        return false;
    step(20, 80, true, 255);
    if (!notStopped())
        return false;

    step(11, 90, true, 255);
    if (!notStopped())
        return false;
    step(21, 100, true, 255);
    if (!notStopped())
        return false;
    return result;
}

void DeviceZolt::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterCommonActions &act = dataCommonActions;
    using E = MenuEntry;

    addMenu("Конфигурация",
            {E::group("Параметры"), info.conf_out_current_mode, info.info_write_protect, info.info_pv_damping,
             conf_block_interval, conf_sensitivity, conf_power, conf_dispersion, conf_averaging, conf_limit_lo,
             conf_limit_hi, conf_measure_mode, conf_tank_height, conf_zero_shift, conf_display_units, conf_password,
             actionRestoreFactory, E::group("Токовый выход"), info.info_pv_range_val_hi, info.info_pv_range_val_lo,
             info.info_pv_range_units, info.info_pv_transf_func, conf_current_mode, conf_current_err1,
             conf_current_err2, conf_current_err3, conf_current_value, E::group("Фиксированный ток"),
             commonActions[ActionFixedCurrentMenu], act.prFixedCurrentMode, act.prFixedCurrentValue});

    addMenu("Сервисные функции",
            {E::group("Сервисные функции"), info.info_write_protect, info.info_hart_version,
             commonActions[ActionRestart],
             E::extended({commonActions[ActionLoadFactoryConfig], actionUniversalTest})});

    addMenu("Информация",
            {E::group("Устройство"), info.info_device_type, info.info_manufacture_id, info.info_device_type_text,
             info.info_manufacture_id_text, info.info_device_max_var, info.info_prb_request, info.info_prb_response,
             info.device_address, info.conf_out_current_mode, E::group("Сенсор"), info.info_pv_serial_num,
             info.info_pv_class, info.info_pv_limit_utl, info.info_pv_limit_ltl, info.info_pv_min_spawn,
             info.info_pv_limit_units, E::group("Версия"), info.info_serial_number, info.info_device_version,
             info.info_soft_version, info.info_hard_version, E::group("Идентификация"), info.info_tag,
             info.info_long_tag, info.info_asm_number, info.info_date, info.info_descriptor, info.info_message,
             E::group("Токовый выход"), info.info_out_profile, info.info_phys_signal, info.info_out_current_mode,
             info.info_pv_transf_func, info.info_pv_alarm_code});

    // The secondary-variable and restart flags (bits 1 and 5) are not shown.
    QVector<MenuEntry> statuses{E::group("Статус устройства")};
    for (int bit : {0, 2, 3, 4, 6, 7})
        statuses.append(fieldDeviceStatus[size_t(bit)]);
    statuses.append(E::group("Расширенный статус"));
    // Reads the member pointers through their slots, so buildParameters must have created the
    // flags by now.
    for (const StatusBit &bit : statusBits())
        statuses.append(*bit.slot);
    statuses.append({E::group("Статистика"), info.info_config_change, E::group("Служебные"),
                     commonActions[ActionRestart], commonActions[ActionResetConfigChanged]});
    addMenu("Статусы", statuses);

    const DeviceParameterMeasCommon &meas = measCommon;
    QVector<MenuEntry> values{E::group("Значения"), meas.prValueVI, meas.prValuePV, meas.prValueSV, meas.prValueTV,
                              meas.prValueQV};
    for (int code : {246, 247, 248, 249})
        values.append(variableByCode(code).prPresicion);
    values.append({measure_pv_mode, measure_sv_mode, measure_tv_mode, measure_qv_mode});
    QVector<MenuEntry> more;
    for (const DeviceParameterVariable &record : variables) {
        // In HART, codes 244 to 249 stand for the percentage, the loop current and the dynamic
        // variables. Of this gauge's records, 246 to 249 are skipped and 0 to 3 remain for the
        // submenu.
        if (record.code >= 244 && record.code <= 249)
            continue;
        more.append({E::group(*record.prValue->name()), record.prValue, record.prUnits, record.prPdq, record.prLs});
    }
    values.append(E::submenu("Дополнительные", more));
    addMenu("Переменные", values);
}
