/*
 * Describes a HART pressure transmitter to the common device code: its parameters, the commands
 * that carry them, the procedures an operator can run and the menus. The build methods extend
 * their base versions and lean on each other: lists are handed to parameters by address, and
 * parameters are then placed in command fields, actions and menus. The run methods ask the
 * operator first or after a fresh read, send their commands, and then find the device again or
 * have its data read anew where the exchange may have changed it. Values touched directly inside a
 * procedure are guarded by valueMutex, which is not held during an exchange.
 */
#include "deviceostraa1.h"

#include "deviceresponsetable.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartprotocol.h"
#include "modellog.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "pressureunits.h"

DeviceOstraA1::DeviceOstraA1()
{
    modelName = QStringLiteral("ОСТРА-А1");
    makerName = QStringLiteral("КАВТОН");
}

// The code has to be one of 246 to 248, which buildParameters gives out: the result is a reference
// and cannot say that nothing was found.
DeviceParameterVariable &DeviceOstraA1::variableByCode(int code)
{
    return *HartDeviceCommon::variableByCode(variables, code);
}

void DeviceOstraA1::buildListItems()
{
    HartDeviceCommon::buildListItems();
    // The leading :: is needed, because the member of the same name hides the free function here.
    // The lists are members since parameters are given their addresses and go on using them.
    pressureUnitList = ::pressureUnitList();
    pressureUnitIndexList = ::pressureUnitIndexList();
    reedLockList = {{"разблокирован", 0}, {"заблокирован", 1}};
    // The stored code is the power of two of the gain shown: code 3 stands for 2^3 = 8, and code 5
    // for 32.
    adcGainList = {{"1", 0}, {"2", 1}, {"4", 2}, {"8", 3}, {"16", 4}, {"32", 5}};
}

// One table serves the creation of the parameters, the reply of command 194 and the status menu,
// so a bit added here appears in all three. Each row holds the address of a member pointer rather
// than its value, which lets the table be used before the parameters exist. The last number is the
// bit position, with 4 to 7 left without a row; the order of the rows is the order in the menu.
QVector<StatusBit> DeviceOstraA1::statusBits()
{
    return {
        {&status_mod_press_under_adc_limit, "status_mod_press_under_adc_limit", "Давление ниже предела АЦП", 8},
        {&status_mod_press_over_adc_limit, "status_mod_press_over_adc_limit", "Давление выше предела АЦП", 9},
        {&status_mod_temper_under_adc_limit, "status_mod_temper_under_adc_limit",
         "Температура ниже предела АЦП", 10},
        {&status_mod_temper_over_adc_limit, "status_mod_temper_over_adc_limit", "Температура выше предела АЦП",
         11},
        {&status_mod_press_under_diapason, "status_mod_press_under_diapason", "Давление ниже диапазона", 12},
        {&status_mod_press_over_diapason, "status_mod_press_over_diapason", "Давление выше диапазона", 13},
        {&status_mod_temper_under_limit, "status_mod_temper_under_limit", "Температура ниже предела", 14},
        {&status_mod_temper_over_limit, "status_mod_temper_over_limit", "Температура выше предела", 15},
        {&status_mod_memory_calib_corrupt, "status_mod_memory_calib_corrupt",
         "Калибровочные настройки повреждены", 0},
        {&status_mod_current_fixed, "status_mod_current_fixed", "Токовый выход в зафиксирован", 1},
        {&status_mod_current_saturated, "status_mod_current_saturated", "Токовый выход в насыщении", 2},
        {&status_mod_memory_settings_corrupt, "status_mod_memory_settings_corrupt",
         "Заводские настройки повреждены", 3},
    };
}

// The text has no command of its own, so it borrows its state from the major number: hidden, read
// state and initialized are copied first, and a hidden version ends there with the old text left
// in place. The minor number is padded to two digits, so 2 and 5 give "2.05", and 2 and 12 give
// "2.12".
void DeviceOstraA1::updateVersionText()
{
    ParameterString *text = info_soft_version_ext_text;
    const ParameterInt *major = info_soft_version_ext_major;
    text->setHidden(major->isHidden());
    text->readState = major->readState;
    text->setInitialized(major->isInitialized());
    if (major->isHidden())
        return;
    text->setText(QStringLiteral("%1.%2")
                      .arg(major->value())
                      .arg(info_soft_version_ext_minor->value(), 2, 10, QLatin1Char('0')));
}

void DeviceOstraA1::buildParameters()
{
    HartDeviceCommon::buildParameters();
    DeviceParameterInfoCommon &info = infoCommon;
    const quint16 rw = HParameter::AccessReadWrite;
    const quint16 ro = HParameter::AccessReadOnly;

    // These two lose write access because buildCommands removes 59 and 49, the commands that would
    // write them.
    info.info_prb_response->setWritable(false);
    info.conf_pv_serial_num->setWritable(false);
    // setName takes a pointer, so the string is static to keep its address valid after this method
    // returns.
    static const QString hartSoftwareVersion = QStringLiteral("Версия ПО HART");
    info.info_soft_version->setName(&hartSoftwareVersion);

    createString(info_soft_version_ext_text, "info_soft_version_ext_text", "Версия ПО", 10, ro);
    // Neither number has a caption, as the menu shows only the joined text.
    createInt(info_soft_version_ext_major, "info_soft_version_ext_major", QString(), 0, 255, ro)->setValue(0);
    createInt(info_soft_version_ext_minor, "info_soft_version_ext_minor", QString(), 0, 255, ro)->setValue(0);
    // The rule hangs on the minor number because it is the second field in the reply to 195.
    addReferenceRule(info_soft_version_ext_minor, [this] { updateVersionText(); });
    addEnsureInitList(info_soft_version_ext_text, info_soft_version_ext_major);

    static const QString captions[] = {QStringLiteral("Давление"), QStringLiteral("Температура сенсора"),
                                       QStringLiteral("Проценты от диапазона")};
    // Codes, captions and variables are matched by index, so index 1 is code 247 with the sensor
    // temperature caption. Both arrays have three entries, and variables must not be longer than
    // that.
    const quint8 codes[] = {246, 247, 248};
    for (int i = 0; i < int(variables.size()); ++i)
        formatVariableParameters(&variables[size_t(i)], codes[i], &captions[i], true, false);

    // The pressure, its range, its limits and the measured PV share one unit list, so a unit code
    // means the same in all four and can be assigned from one to another.
    ParameterEnum *pressureUnit = pressure().prUnits;
    pressureUnit->setItems(&pressureUnitList);
    pressureUnit->setWritable(true);
    info.info_pv_range_units->setItems(&pressureUnitList);
    info.info_pv_limit_units->setItems(&pressureUnitList);
    measCommon.prUnitsPV->setItems(&pressureUnitList);
    // A range unit read from the device is the pressure unit too, not a change to write.
    addReferenceRule(info.info_pv_range_units,
                     [this] { pressure().prUnits->assign(*infoCommon.info_pv_range_units); });

    StatusBit::createAll(*this, statusBits());
    createEnum(conf_sealed_contact, "conf_sealed_contact", "Геркон", &reedLockList, rw)->setValue(0);
    blocks.createParameters(*this, {&pressureUnitIndexList, &reedLockList, &adcGainList},
                            OstraMemoryBlocks::LetterNames);

    // This covers a unit the user or a file sets, while the rule on info_pv_range_units above
    // follows one that was read. Keeping the two apart stops a plain read from being handled as a
    // unit change.
    addUserChangeRule(pressureUnit, [this] { applyPressureUnitChange(*this, pressure().prUnits); });
}

void DeviceOstraA1::buildCommands()
{
    using F = CommandField;
    addActionCommand(43, {});
    // The last two arguments of a field are its first bit and its width in bits. The unit is
    // therefore the first byte here, while the minor version in 195 starts at bit 8 and is the
    // second byte.
    addWriteCommand(44, {F::both(pressure().prUnits, WireUnsigned, 0, 8)});
    // The common table has to be built before the removals below, or it would put the removed
    // commands back.
    HartDeviceCommon::buildCommands();
    // The transmitter keeps no tag, descriptor, message, date, assembly number or long tag, and
    // its polling address, preambles and sensor serial number are fixed.
    for (quint16 number : {7, 8, 12, 13, 16, 20, 6, 19, 22, 17, 18, 59, 49})
        removeCommand(number);

    // The maker's constant stays out of the exchange log.
    const F guard = F::requestConstant(factoryGuardByte, 0).secret();
    addActionCommand(136, {guard});
    addReadCommand(192, {F::reply(conf_sealed_contact, WireUnsigned, 0, 8)});
    addWriteCommand(193, {F::both(conf_sealed_contact, WireUnsigned, 0, 8)});
    // The bit positions come from the same rows that created the parameters, so reply and
    // parameters cannot drift apart.
    StatusBit::addTo(addReadCommand(194), statusBits());
    // Older firmware answers without the version bytes: the version is then hidden.
    addReadCommand(195, {F::reply(info_soft_version_ext_major, WireUnsigned, 0, 8).optional(),
                         F::reply(info_soft_version_ext_minor, WireUnsigned, 8, 8).optional()});
    addActionCommand(123, {guard});
    blocks.addCommands(*this);
}

void DeviceOstraA1::buildActions()
{
    HartDeviceCommon::buildActions();
    addProcedure(actionZero, "Установка нуля", &DeviceOstraA1::runZeroSet);
    addProcedure(actionRestoreFactory, "Восстановить заводскую конфигурацию", &DeviceOstraA1::runRestoreFactory);
    addProcedure(actionSerialNumber, "Запись серийного номера", &DeviceOstraA1::runSerialNumber);
    serialNumberAction = actionSerialNumber;
    // The pointer is copied here, so the parameters of the memory blocks have to exist before the
    // actions are built.
    serialNumberParameter = blocks.calib_par_bSerialNum;
    addProcedure(actionSaveFactory, "Сохранить заводскую конфигурацию", &DeviceOstraA1::runSaveFactory);
    formatVariableTrimAction(actionPressureTrim, &pressureTrim, &pressure(), 0, false);
    pressureTrim.setUnitsList(&pressureUnitList);
    addProcedure(actionServiceParameters, "Запись сервисных параметров", &DeviceOstraA1::runServiceParameters);
    addProcedure(actionCalibration, "Запись калибровочных коэффициентов", &DeviceOstraA1::runCalibration);
}

// Declining the question ends the procedure before anything is sent. After that the result of 136
// is kept in done while the device is looked up again, because reading it anew needs its current
// long address; only then does done decide the outcome.
bool DeviceOstraA1::runRestoreFactory(HartAction &action)
{
    HartActionInputPtr input = newInput(7, action);
    input->addParameter(infoCommon.info_device_type_text);
    if (!ask(input))
        return false;
    int progress = 0;
    const bool done = sendDelayed(136, &progress, 30, 70, 100, DelayedStart::Optional);
    // The factory copy holds a serial number, and the serial number is the device id: the long
    // address may have changed, also when the reply was lost. Its answer changes nothing of the outcome.
    reidentify(&progress, 100);
    return readAnewAfter(done);
}

// Reads the parameter block, lets the number be changed, writes the block back and finds the
// device under its new address. In an unattended run the wanted number is saved before the read
// and put back after it: with 1234 wanted and 1000 in the device, the read sets serial to 1000 and
// the restore makes it 1234 again. In an attended run the operator starts from the number just
// read.
bool DeviceOstraA1::runSerialNumber(HartAction &action)
{
    ParameterInt *serial = blocks.calib_par_bSerialNum;
    // The batch write has put this device's new number here; the block read below brings the
    // number the device holds, which must not win.
    const bool batch = HartActionInput::isUnattended();
    int batchNumber = 0;
    if (batch) {
        // The lock covers only the copy and is released before the exchange below, which itself
        // brings new values.
        std::lock_guard<std::mutex> values(valueMutex);
        batchNumber = serial->value();
    }
    int progress = 0;
    // The write sends the whole block: everything but the number comes from the device.
    if (!send(blocks.parRead(*this), &progress, 100))
        return false;
    if (batch) {
        std::lock_guard<std::mutex> values(valueMutex);
        serial->setValue(batchNumber);
    }

    HartActionInputPtr input = newInput(3, action);
    input->addParameter(serial);
    // Only a read has taken place so far, so declining here leaves the device as it was.
    if (!ask(input))
        return false;
    // The read used the full progress range, so it starts over: the write runs to 50 and the
    // search for the device to 100.
    progress = 0;
    const bool written = send(blocks.parWrite(*this), &progress, 50);
    // The long address is built from the serial number: find the device again by its polling
    // address, also when the reply was lost. Its answer changes nothing of the outcome.
    reidentify(&progress, 100);
    // With a failed write or a lost reply it is open which block the device now holds, so this
    // path goes through readAnewAfter and still reports failure.
    if (!written)
        return readAnewAfter(false);
    // After a confirmed write the state of the menus is reset, since what they showed belongs to
    // the old number.
    setMenuInitState(false);
    return true;
}

// Shows the device type and manufacturer id for confirmation before saving. The result of
// sendFactorySave is returned as it is, with no new search for the device as after a restore.
bool DeviceOstraA1::runSaveFactory(HartAction &action)
{
    HartActionInputPtr input = newInput(6, action);
    input->addParameter(infoCommon.info_device_type);
    input->addParameter(infoCommon.info_manufacture_id);
    if (!ask(input))
        return false;
    int progress = 0;
    return sendFactorySave(&progress);
}

bool DeviceOstraA1::runServiceParameters(HartAction &action)
{
    return blocks.writeServiceParameters(*this, action);
}

// Reads the coefficients, lets them be edited, writes both blocks, reads them back and restarts
// the transmitter with command 42. Before the first write a failure simply returns false, as the
// device is unchanged; from then on each exit goes through readAnewAfter, because device and
// program may hold different coefficients.
bool DeviceOstraA1::runCalibration(HartAction &action)
{
    OstraMemoryBlocks &b = blocks;
    int progress = 0;
    // Coefficients that were not just read from this device would be written back as they stand,
    // over its calibration.
    if (!b.readCalibration(*this, &progress, 50, 100, QStringLiteral("Ошибка чтения  калибровочных коэффициентов!")))
        return false;

    HartActionInputPtr input = b.calibrationInput(action, true);
    if (!ask(input))
        return false;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        // This has to stand between the question and the writes: it works on the values the
        // operator accepted, and the write commands are built after it.
        b.splitB2();
    }

    progress = 0;
    // The second block is not sent when the first one fails. A failure of the second leaves the
    // first already written, which is why the data is read anew.
    if (!send(b.calib1Write(*this), &progress, 5) || !send(b.calib2Write(*this), &progress, 10))
        return readAnewAfter(false);
    // The pause separates the writes from the read that checks them. Its result is ignored, as
    // that read decides whether to go on.
    wait(100, &progress, 12);
    // Written, but not confirmed by the device: no restart into coefficients nobody checked.
    if (!b.readCalibration(*this, &progress, 15, 20, QStringLiteral("Ошибка записи калибровочных коэффициентов!")))
        return readAnewAfter(false);
    // The transmitter takes the new coefficients when it starts again.
    return readAnewAfter(send(42, &progress, 25) && wait(restartDelayMs, &progress, 100));
}

// The entries are the parameter and action pointers themselves, so both have to be created before
// the menus are built.
void DeviceOstraA1::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterCommonActions &act = dataCommonActions;
    using E = MenuEntry;

    addMenu("Конфигурация",
            {E::group("Сенсор"), info.conf_pv_serial_num, info.info_write_protect, info.info_pv_damping,
             pressure().prUnits, conf_sealed_contact, info.info_pv_limit_utl, info.info_pv_limit_ltl,
             info.info_pv_min_spawn, E::group("Токовый выход"), info.info_pv_range_val_hi,
             info.info_pv_range_val_lo, info.info_pv_range_units, info.info_pv_transf_func,
             commonActions[ActionTrimCurrent], actionRestoreFactory, E::group("Фиксированный ток"),
             commonActions[ActionFixedCurrentMenu], act.prFixedCurrentMode, act.prFixedCurrentValue});

    addMenu("Сервисные функции",
            {E::group("Сервисные функции"), info.info_write_protect, info.info_hart_version,
             commonActions[ActionRestart], actionPressureTrim,
             E::extended({commonActions[ActionLoadFactoryConfig], actionSaveFactory, E::group("Калибровка"),
                          actionSerialNumber, actionServiceParameters, actionCalibration})});

    addMenu("Информация",
            {E::group("Устройство"), info.info_device_type, info.info_manufacture_id, info.info_device_type_text,
             info.info_manufacture_id_text, info.info_device_max_var, info.info_prb_request,
             info.info_prb_response, E::group("Сенсор"), info.info_pv_serial_num, info.info_pv_limit_utl,
             info.info_pv_limit_ltl, info.info_pv_min_spawn, info.info_pv_limit_units, E::group("Версия"),
             info.info_serial_number, info.info_device_version, info_soft_version_ext_text,
             info.info_soft_version, info.info_hard_version, E::group("Токовый выход"), info.info_out_profile,
             info.info_phys_signal, info.info_pv_transf_func, info.info_pv_alarm_code});

    // The list is assembled in steps because its entries come from two tables. Dereferencing slot
    // needs the parameters that createAll made from the same rows.
    QVector<MenuEntry> statuses{E::group("Статус устройства")};
    for (ParameterEnum *bit : fieldDeviceStatus)
        statuses.append(bit);
    statuses.append(E::group("Расширенный статус"));
    for (const StatusBit &bit : statusBits())
        statuses.append(*bit.slot);
    statuses.append({E::group("Служебные"), commonActions[ActionRestart]});
    addMenu("Статусы", statuses);

    const DeviceParameterMeasCommon &meas = measCommon;
    addMenu("Переменные", {E::group("Значения"), meas.prValueVI, meas.prValuePV, meas.prValueSV, meas.prValueTV,
                           actionZero, variables[0].prPresicion, variables[1].prPresicion,
                           variables[2].prPresicion});
}

// The table is built once, on the first call, and shared by all devices of this type. The
// constructor sets the common meaning of codes 2, 6 and 7, which a bare number in add refers to; a
// code given with a text holds for the listed commands only. So 9 means "Write Error" for 123 but
// "Restore Failed" for 136.
QList<HartResponseCode> DeviceOstraA1::deviceResponseCodes(const HartCommand &command) const
{
    static const DeviceResponseTable table = [] {
        DeviceResponseTable t({{2, HartResponseCode::Error, QStringLiteral("Invalid Selection")},
                               {6, HartResponseCode::Error, QStringLiteral("Device-Specific Command Error")},
                               {7, HartResponseCode::Error, QStringLiteral("Устройство в режиме защиты от записи")}});
        t.add({122}, {6});
        t.add({123}, {2, {9, "Write Error"}});
        t.add({125}, {2, 6});
        t.add({126}, {2, {5, "Too few data bytes received"}, 6, 7, {33, "Инициирован отложенный ответ"},
                      {34, "Delayed Response Running"}, {36, "Delayed Response Conflict"}});
        t.add({136}, {2, 6, 7, {9, "Restore Failed"}});
        t.add({192, 193, 194}, {6});
        // Code 64 is a warning here, not an error, because firmware without the extended version
        // is an expected case.
        t.add({195}, {{64, HartResponseCode::Warning, "Target device does not support expand version read"}});
        return t;
    }();
    return table.codes(command.number);
}
