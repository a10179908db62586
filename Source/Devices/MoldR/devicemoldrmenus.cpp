// The menu tree and the response texts of the flowmeters.
#include "devicemoldr.h"

#include "deviceresponsetable.h"
#include "hartcommand.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parametertime.h"

namespace {

using E = MenuEntry;

// Records the model has not formatted leave their lines out.
void append(QVector<MenuEntry> &entries, std::initializer_list<HParameter *> parameters)
{
    // The loop keeps the order of the list it is given, so a skipped null closes the gap without
    // moving the other lines. Callers can therefore pass fields of a record straight in, without
    // testing each pointer first.
    for (HParameter *p : parameters) {
        if (p)
            entries.append(p);
    }
}

// Adds the bits of one status mask in the order of mask.members. Unlike append, it doesn't test
// for null, so each member has to be created before a menu is built from the mask.
void appendMask(QVector<MenuEntry> &entries, const DeviceMoldRStatusMask &mask)
{
    for (ParameterEnum *p : mask.members)
        entries.append(p);
}

} // namespace

// Builds the submenu for one discrete output. buildMenuList calls it for outputs[0] and
// outputs[1], so both get the same layout and a line added here shows up in both. The result is a
// flat list in which a group entry is just another item, so a parameter's place after a caption
// decides which section it reads under.
QVector<MenuEntry> DeviceMoldR::digitalOutputMenu(DeviceMoldRDigitalOutput &o)
{
    QVector<MenuEntry> entries{E::group("Состояние выхода"),
                               o.output_lock_code,
                               o.output_type,
                               o.variable_index,
                               o.variable_units,
                               o.actionCheck,
                               E::group("Состояние релейного режима"),
                               o.default_state,
                               o.alarm_func,
                               E::group("Режим реле"),
                               o.curr_sate,
                               o.setpoint_func,
                               o.set_point_value,
                               o.hysteresis_value,
                               o.delay_on,
                               o.delay_off,
                               E::group("Частотный режим"),
                               o.pulse_kfactor,
                               o.pulse_width,
                               o.frq_ulv,
                               o.frq_llv,
                               o.urv,
                               o.lrv,
                               o.alarm_freq,
                               E::group("Маска сигнализации реле")};
    // The relay mask caption is the last item of the list above, so these bits have to be added
    // before anything else. With the next caption placed first, the relay bits would read as part
    // of the frequency mask.
    appendMask(entries, o.relayMask);
    entries.append(E::group("Маска сигнализации частотного режима"));
    appendMask(entries, o.frequencyMask);
    return entries;
}

// Puts together four top-level menus in the order of the addMenu calls: configuration,
// information, variables and statuses. The model variant changes only the first; the variables
// menu depends on which records are present in variables.
void DeviceMoldR::buildMenuList()
{
    // The base class step comes before this class adds any menus of its own.
    HartDeviceCommon::buildMenuList();
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterCommonActions &act = dataCommonActions;
    const bool dalm = variant == Variant::Dalm;

    QVector<MenuEntry> sensor{
        E::group("Сенсор"),      conf_sensor_flowmeter_type,   conf_sensor_process_fluid,
        conf_sensor_flange_type, conf_sensor_pipe_in_diameter, conf_sensor_line_size,
        conf_sensor_date,        conf_sensor_version_hard,     conf_sensor_version_soft};
    // The list is cut into pieces here so that the K-factor lines land between the sensor versions
    // and the cutoff settings. Joining the pieces would push these two lines to the end of the
    // section.
    if (!dalm)
        sensor += {conf_kfactor_reff, conf_kfactor_probe};
    sensor += {conf_sensor_cutoff_value,   conf_sensor_cutoff_hysteresis, conf_sensor_max_low_cutoff,
               conf_sensor_min_low_cutoff, conf_sensor_update_interval,   conf_temperature_mode,
               conf_temperature_value};
    // The two branches exclude each other: Dalm gets the plug setting, the reverse mode and its
    // action, while any other variant gets pressure and amplitude settings in the same place.
    if (dalm)
        sensor += {conf_sensor_tech_plug, conf_reverse_mode, actionReverse};
    else
        sensor += {conf_pressure_mode, conf_pressure_value, conf_amplitude_cutoff, conf_amplitude_value};

    QVector<MenuEntry> current{E::group("Сенсор"),
                               info.conf_pv_serial_num,
                               info.info_pv_limit_utl,
                               info.info_pv_limit_ltl,
                               info.info_pv_min_spawn,
                               E::group("Токовый выход"),
                               info.conf_out_current_mode,
                               info_out_alarm_delay,
                               info_out_saturation_hi,
                               info_out_saturation_lo,
                               info_out_alarm_value_hi,
                               info_out_alarm_value_lo,
                               E::group("Маска тока ошибки нижнего  уровня")};
    // Same pattern as in digitalOutputMenu: each mask directly follows its own caption, low level
    // first, then high level.
    appendMask(current, alarmMaskLow);
    current.append(E::group("Маска тока ошибки верхнего уровня"));
    appendMask(current, alarmMaskHigh);
    current += {commonActions[ActionTrimCurrent], E::group("Фиксированный ток"),
                commonActions[ActionFixedCurrentMenu], act.prFixedCurrentMode, act.prFixedCurrentValue};

    // The sensor lines become the top level of the configuration menu, and everything added below
    // is a submenu after them. QVector shares its data until one side changes, so extending
    // configuration leaves sensor as it was.
    QVector<MenuEntry> configuration = sensor;
    // Braced lists are nested here: the service submenu ends with one extended entry that holds
    // its own list with two captions. An action moved across that inner brace changes which of the
    // two lists it belongs to.
    configuration += {
        E::submenu("Токовый выход", current), E::submenu("Дискретный выход 1", digitalOutputMenu(outputs[0])),
        E::submenu("Дискретный выход 2", digitalOutputMenu(outputs[1])),
        E::submenu("Сервисные функции",
                   {E::group("Сервисные функции"), info.info_write_protect, info.info_hart_version,
                    actionWriteProtect, actionChangePassword, actionRestoreFactory, actionResetTotalizers,
                    actionResetAlarmFlags, actionTechPlug, commonActions[ActionResetConfigChanged],
                    actionResetAdditionalStatus, actionFlowSimulation,
                    E::extended({E::group("Служебные"), actionResetOperatingTime, actionSerialNumber,
                                 commonActions[ActionLoadFactoryConfig], actionSaveFactory,
                                 E::group("Метрология"), actionCalibration})})};
    // The electrode cleaning submenu exists for Dalm alone and goes last, so the positions of the
    // other submenus are the same for all variants.
    if (dalm) {
        configuration.append(
            E::submenu("Очистка электродов", {E::group("Очистка электродов"), info_time_to_clean,
                                              conf_clear_mode, conf_clear_duration, conf_clear_period,
                                              conf_clear_delay, actionCleaningStart, actionCleaningStop}));
    }
    addMenu("Конфигурация", configuration);

    // Some of these parameters also stand in the configuration menu, for example
    // info_pv_limit_utl, info_hart_version and conf_out_current_mode. Both places name the same
    // parameter, so a change to it affects both menus.
    addMenu("Информация", {E::group("Устройство"),
                           info.info_device_type,
                           info.info_manufacture_id,
                           info.info_device_type_text,
                           info.info_manufacture_id_text,
                           info.info_device_max_var,
                           info.info_prb_request,
                           info.info_prb_response,
                           info.device_address,
                           info.conf_out_current_mode,
                           conf_sensor_display,
                           E::group("Сенсор"),
                           info.info_pv_serial_num,
                           info.info_pv_class,
                           info.info_pv_limit_utl,
                           info.info_pv_limit_ltl,
                           info.info_pv_min_spawn,
                           info.info_pv_limit_units,
                           E::group("Версия"),
                           info.info_serial_number,
                           conf_sensor_device_date,
                           info.info_device_version,
                           info.info_soft_version,
                           info.info_hard_version,
                           info.info_hart_version,
                           conf_version_metrological,
                           E::group("Идентификация"),
                           info.info_tag,
                           info.info_long_tag,
                           info.info_asm_number,
                           info.info_date,
                           info.info_descriptor,
                           info.info_message,
                           E::group("Токовый выход"),
                           info.info_out_profile,
                           info.info_phys_signal,
                           info.info_out_current_mode,
                           info.info_pv_transf_func,
                           info.info_pv_alarm_code});

    const DeviceParameterMeasCommon &meas = measCommon;
    // Returns a copy of the record with this code, or a default-constructed one if findVariable
    // gives null. That lets the code below read fields without checking that the record exists;
    // those fields go into the menus through append, which drops null pointers.
    const auto record = [this](quint8 code) {
        const DeviceParameterVariable *found = findVariable(code);
        return found ? *found : DeviceParameterVariable();
    };
    // 246 to 249 are the primary, secondary, tertiary and quaternary variables. Codes 244 and 245
    // are looked up where they are needed, under the current output caption.
    const DeviceParameterVariable pv = record(246), sv = record(247), tv = record(248), qv = record(249);
    QVector<MenuEntry> values{E::group("Значения"), meas.prValueVI, meas.prValuePV,
                              meas.prValueSV,       meas.prValueTV, meas.prValueQV};
    // The precision lines start with record 245 and then follow the order PV, SV, TV, QV. They sit
    // directly in the variables menu, not in its submenus.
    append(values, {record(245).prPresicion, pv.prPresicion, sv.prPresicion, tv.prPresicion, qv.prPresicion});

    QVector<MenuEntry> main{E::group("PV"), measure_pv_mode};
    append(main, {pv.prValue, pv.prUnits, pv.prPdq, pv.prLs, pv.prClass});
    main.append(E::group("PV информация"));
    // Damping comes from the common info block here, whereas the additional variables below take
    // it from prDamping of their own record.
    append(main, {pv.prPeriod, info.info_pv_damping, pv.prLtl, pv.prUtl, pv.prMinSpan, pv.prFamily});
    main.append(E::group("Токовый выход"));
    append(main, {record(245).prValue, record(244).prValue, info.info_pv_range_val_hi,
                  info.info_pv_range_val_lo, info.info_pv_range_units, info.info_pv_transf_func});
    // A small table lets one loop give SV, TV and QV the same layout. PV stays outside it because
    // it has extra sections for its limits and the current output.
    const struct
    {
        const char *caption;
        ParameterEnum *mode;
        DeviceParameterVariable variable;
    } dynamic[] = {{"SV", measure_sv_mode, sv}, {"TV", measure_tv_mode, tv}, {"QV", measure_qv_mode, qv}};
    for (const auto &d : dynamic) {
        // The caption and the mode are added without a check. If record 249 is missing, for
        // instance, the QV section still appears with its mode line, and only the value lines fall
        // away.
        main += {E::group(d.caption), d.mode};
        const DeviceParameterVariable &v = d.variable;
        append(main, {v.prValue, v.prUnits, v.prPdq, v.prLs, v.prClass});
    }

    QVector<MenuEntry> more;
    // qAsConst keeps the range loop from detaching the shared container, which would copy it just
    // for reading.
    for (const DeviceParameterVariable &v : qAsConst(variables)) {
        // Codes 244 to 249 are left out because the main submenu already covers them: 243 and 250
        // are listed here, 244 and 249 are not. A record without prValue is skipped as a whole,
        // even if its other fields are set.
        if ((v.code >= 244 && v.code <= 249) || !v.prValue)
            continue;
        // The caption is the name of the value parameter, so this line relies on the prValue test
        // above.
        more.append(E::group(*v.prValue->name()));
        append(more, {v.prValue, v.prUnits, v.prPdq, v.prLs, v.prClass, v.prDamping, v.prLtl, v.prUtl,
                      v.prMinSpan, v.prFamily, v.prPeriod, v.prPresicion});
    }
    // Both submenus are attached last, after the plain values and precisions.
    values += {E::submenu("Основные", main), E::submenu("Дополнительные", more)};
    addMenu("Переменные", values);

    QVector<MenuEntry> statuses{E::group("Статус устройства")};
    // The bits of the device status go in before the specific, additional and standard statuses,
    // in the order in which fieldDeviceStatus holds them.
    for (ParameterEnum *bit : fieldDeviceStatus)
        statuses.append(bit);
    statuses += {E::group("Специфические статусы"),
                 status_sensor_not_ready,
                 status_sensor_out_of_range,
                 status_sensor_poor_signal,
                 status_sensor_temp_out_of_range,
                 status_sensor_flow_cutoff,
                 status_sensor_comm_error,
                 status_sensor_par_corrupt,
                 status_sensor_service_maintance,
                 E::group("Дополнительные статусы"),
                 status_addtn_empty_pipe,
                 status_addtn_jumper_lockout,
                 E::group("Стандартный статус"),
                 status_deff_simulation,
                 status_deff_nval_mem_err,
                 status_deff_val_mem_err,
                 status_deff_wd_reset,
                 status_deff_voltage_rng,
                 status_deff_cond_rng,
                 status_deff_elect_fail,
                 status_deff_conf_lock,
                 E::group("Статистика"),
                 info.info_config_change,
                 statistic_count_stx,
                 statistic_count_ack,
                 statistic_count_back,
                 E::group("Дополнительная информация"),
                 info_voltage,
                 info_voltage_bus12};
    addMenu("Статусы", statuses);
}

// Looks up the response codes for a command by its number alone. The table is built on the first
// call and then shared by all instances; the lambda captures nothing, so the variant can't
// influence the texts.
QList<HartResponseCode> DeviceMoldR::deviceResponseCodes(const HartCommand &command) const
{
    static const DeviceResponseTable table = [] {
        using Entry = DeviceResponseTable::Entry;
        const auto error = [](int code, const char *text) {
            return Entry(code, HartResponseCode::Error, text);
        };
        const auto warning = [](int code, const char *text) {
            return Entry(code, HartResponseCode::Warning, text);
        };
        // Default meanings. In the lists below a bare number such as 2 refers to one of these
        // entries, while a full Entry brings its own text for that command. A bare number
        // therefore needs a default here: 9 has none and is always spelled out.
        DeviceResponseTable t(
            {{2, HartResponseCode::Error, QStringLiteral("Invalid Selection")},
             {3, HartResponseCode::Error, QStringLiteral("Passed Parameter Too Large")},
             {4, HartResponseCode::Error, QStringLiteral("Passed Parameter Too Small")},
             {5, HartResponseCode::Error, QStringLiteral("Too Few Data Bytes Received")},
             {6, HartResponseCode::Error, QStringLiteral("Device-Specific Command Error")},
             {7, HartResponseCode::Error, QStringLiteral("Устройство в режиме защиты от записи")},
             {8, HartResponseCode::Warning, QStringLiteral("Ошибка обновления")},
             {16, HartResponseCode::Error, QStringLiteral("Доступ ограничен")},
             {18, HartResponseCode::Error, QStringLiteral("Неверный код единиц")},
             {32, HartResponseCode::Error, QStringLiteral("Устройство занято")}});
        // Codes 8 to 14 for the commands that share the range errors. It brings its own text for
        // 8, so lists that include it leave out the bare 8.
        const QVector<Entry> range{warning(8, "Set To Nearest Possible Value (Upper or Lower Range Pushed)"),
                                   error(9, "Lower Range Value Too High"),
                                   error(10, "Lower Range Value Too Low"),
                                   error(11, "Upper Range Value Too High"),
                                   error(12, "Upper Range Value Too Low"),
                                   error(13, "Upper and Lower Range Values Out Of Limits"),
                                   warning(14, "Span Too Small (Device Accuracy May Be Impaired)")};
        const Entry invalidSpan = error(29, "Invalid Span");
        // Replaces the default text of code 8 for commands 150, 156 and 173. The severity stays a
        // warning.
        const Entry nearest = warning(8, "Set To Nearest Possible Value");
        const Entry tooFew = error(5, "Too few data bytes received");
        // Code 9 has no common meaning: it is a bad password for some commands, a bad alarm mask
        // or relay state for others. The command number is needed to read it correctly.
        const Entry invalidPassword = error(9, "Invalid Password");
        const Entry alarmMask = error(9, "Incorrect Alarm Mask");

        t.add({128, 130, 131}, {2, 5, 6, 8, 16, 32});
        t.add({129}, {8, 16, 32});
        t.add({132, 133}, {6, 8, 16, 32});
        t.add({134}, {6, 8, 16});
        t.add({135}, {3, 4, 5, 6, 7, 8, 16, 32});
        // The explicit QVector types are needed because operator+ can't take bare braced lists.
        // The sum gives 2, 5, 6, 7, then 8 to 14, then 16, 29, 32, which keeps the codes in
        // ascending order.
        t.add({136, 137, 151}, QVector<Entry>{2, 5, 6, 7} + range + QVector<Entry>{16, invalidSpan, 32});
        t.add({138, 148, 154}, {2, 5, 6, 7, 8, alarmMask, 16, 32});
        t.add({139}, {2, 5, 6, 7, 8, error(9, "Incorrect Lock Value"), 16, 32});
        t.add({140}, {2, 5, 6, 7, 8, error(9, "Invalid Mode"), error(10, "Invalid Assignment for Relay Mode"),
                      error(11, "Invalid Assignment for Pulse Mode"),
                      error(12, "Invalid Assignment for Frequency Mode"), 16, 32});
        t.add({141}, {2, 5, 6, 7, 8, error(9, "Incorrect Relay State"), 16, 32});
        t.add({142}, {2, 5, 6, 7, 8, error(9, "Incorrect Relay Alarm Function"), 16, 32});
        t.add({143}, {2, 5, 6, 7, 8, error(9, "Incorrect Set Point Function"), 16, 32});
        t.add({144, 145, 149, 160, 172}, {2, 3, 4, 5, 6, 7, 8, 16, 18, 32});
        t.add({146, 147, 153}, {2, 3, 4, 5, 6, 7, 8, 16, 32});
        t.add({150}, {2, 3, 4, 5, 6, 7, nearest, 16, 32});
        // Same build as for 136, with 18 added for a wrong unit code, which makes 15 entries
        // instead of 14.
        t.add({152}, QVector<Entry>{2, 5, 6, 7} + range + QVector<Entry>{16, 18, invalidSpan, 32});
        // Code 32 for a busy device is absent here, as it is for 134, 156, 157, 161, 171, 175 and
        // 176.
        t.add({155}, {2, 5, 6, 7, 8, error(9, "Invalid Relay State"), 16});
        t.add({156}, {2, 3, 4, 5, 6, 7, nearest, 16});
        t.add({157, 161}, {2, 3, 4, 5, 6, 7, 8, 16});
        t.add({158, 167, 174}, {2, 5, 6, 7, 8, 16, 32});
        t.add({159},
              {5, 6, 7, 8, error(9, "Cutoff Value was too high"), error(10, "Cutoff Value was too low"),
               error(11, "Cutoff Hysteresis was too high"), error(12, "Cutoff Hysteresis was too low"),
               error(13, "Cutoff value and Hysteresis value out of limits"), 16, 32});
        // Code 10 also varies by command: a locked device here, a failed restore for 164, a failed
        // reset for 165 and 166.
        t.add({162}, {2, tooFew, 6, 8, invalidPassword, error(10, "Device is locked"), 16, 32});
        t.add({163}, {tooFew, 6, 7, 8, error(9, "Invalid Current Password"), 16, 32});
        // The one command with the delayed response codes 33 to 36. They have no defaults, so
        // their texts are given in place.
        t.add({164}, {tooFew, 6, 7, 8, invalidPassword, error(10, "Parameters restore error"), 16, 32,
                      error(33, "Инициирован отложенный ответ"), error(34, "Delayed Response Running"),
                      error(35, "Delayed Response Dead"), error(36, "Delayed Response Conflict")});
        t.add({165}, {tooFew, 6, 7, 8, invalidPassword, error(10, "Totalizers Reset Error"), 16, 32});
        t.add({166}, {tooFew, 6, 7, 8, invalidPassword, error(10, "Alarm Flags Reset Error"), 16, 32});
        t.add({168, 169, 170}, {3, 4, 5, 6, 7, 8, 16, 32});
        t.add({171}, {2, 5, 6, 7, 8, 16});
        t.add({173}, {3, 4, 5, 6, 7, nearest, 16, 32});
        t.add({175}, {2, 5, 6, 7, 8, invalidPassword, 16});
        t.add({176}, {3, 4, 5, 6, 7, 8, 16});
        return t;
    }();
    return table.codes(command.number);
}
