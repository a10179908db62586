#include "deviceostraa1.h"

#include "hartcommand.h"
#include "hartcommanddata.h"
#include "parameterenum.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "pressureunits.h"

DeviceOstraA1::DeviceOstraA1()
{
    modelName = QStringLiteral("ОСТРА-А1");
    makerName = QStringLiteral("КАВТОН");
}

DeviceParameterVariable &DeviceOstraA1::variableByCode(int code)
{
    for (DeviceParameterVariable &record : variables) {
        if (record.code == code)
            return record;
    }
    return variables.front();
}

void DeviceOstraA1::buildListItems()
{
    HartDeviceCommon::buildListItems();
    pressureUnitList = ::pressureUnitList();
    pressureUnitIndexList = ::pressureUnitIndexList();
    reedLockList = {{"разблокирован", 0}, {"заблокирован", 1}};
    adcGainList = {{"1", 0}, {"2", 1}, {"4", 2}, {"8", 3}, {"16", 4}, {"32", 5}};
}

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

    info.info_prb_response->setWritable(false);
    info.conf_pv_serial_num->setWritable(false);
    static const QString hartSoftwareVersion = QStringLiteral("Версия ПО HART");
    info.info_soft_version->setName(&hartSoftwareVersion);

    createString(info_soft_version_ext_text, "info_soft_version_ext_text", "Версия ПО", 10, ro);
    createInt(info_soft_version_ext_major, "info_soft_version_ext_major", QString(), 0, 255, ro)->setValue(0);
    createInt(info_soft_version_ext_minor, "info_soft_version_ext_minor", QString(), 0, 255, ro)->setValue(0);
    addReferenceRule(info_soft_version_ext_minor, [this] { updateVersionText(); });
    addEnsureInitList(info_soft_version_ext_text, info_soft_version_ext_major);

    static const QString captions[] = {QStringLiteral("Давление"), QStringLiteral("Температура сенсора"),
                                       QStringLiteral("Проценты от диапзона")};
    const quint8 codes[] = {246, 247, 248};
    for (int i = 0; i < int(variables.size()); ++i)
        formatVariableParameters(&variables[size_t(i)], codes[i], &captions[i], true, false);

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

    addUserChangeRule(pressureUnit, [this] { applyPressureUnitChange(*this, pressure().prUnits); });
}

void DeviceOstraA1::buildCommands()
{
    using F = CommandField;
    addActionCommand(43, {});
    addWriteCommand(44, {F::both(pressure().prUnits, WireUnsigned, 0, 8)});
    HartDeviceCommon::buildCommands();
    // The transmitter keeps no tag, descriptor, message, date, assembly number or long tag, and
    // its polling address, preambles and sensor serial number are fixed.
    for (quint16 number : {7, 8, 12, 13, 16, 20, 6, 19, 22, 17, 18, 59, 49})
        removeCommand(number);

    const auto guarded = [this](quint16 number) {
        HartCommand *command = addActionCommand(number, {F::requestConstant(factoryGuardByte, 0)});
        // The maker's constant stays out of the exchange log.
        command->requestItems.first()->setSecret(true);
    };
    guarded(136);
    addReadCommand(192, {F::reply(conf_sealed_contact, WireUnsigned, 0, 8)});
    addWriteCommand(193, {F::both(conf_sealed_contact, WireUnsigned, 0, 8)});
    StatusBit::addTo(addReadCommand(194), statusBits());
    // Older firmware answers without the version bytes: the version is then hidden.
    addReadCommand(195, {F::reply(info_soft_version_ext_major, WireUnsigned, 0, 8).optional(),
                         F::reply(info_soft_version_ext_minor, WireUnsigned, 8, 8).optional()});
    guarded(123);
    blocks.addCommands(*this);
}

void DeviceOstraA1::buildActions()
{
    HartDeviceCommon::buildActions();
    formatVariableTrimAction(actionPressureTrim, &pressureTrim, &pressure(), 0, false);
    pressureTrim.setUnitsList(&pressureUnitList);
}

void DeviceOstraA1::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}

QList<HartResponseCode> DeviceOstraA1::deviceResponseCodes(const HartCommand &command) const
{
    return HartDeviceCommon::deviceResponseCodes(command);
}
