/*
 * Serves a device without a model of its own by giving the build steps of the common base generic
 * content. The constructor takes the model name from the device-type catalogue; the list step then
 * widens the units, the parameter step makes one record per announced variable, the command step
 * adds command 48 and the menu step lays out four pages. Each step calls its base version first,
 * because the additions rest on what the base has made and because the base checks that its own
 * version ran.
 */
#include "deviceunknown.h"

#include "hartdevicetypeentry.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

DeviceUnknown::DeviceUnknown(quint16 deviceType)
{
    // Set before the build steps run: buildParameters copies modelName into the model text, and
    // the rule on the device type writes it there again later.
    modelName = hartDeviceTypeName(deviceType);
}

QList<ListItem> DeviceUnknown::engineeringUnits()
{
    // Codes of the HART engineering-unit table, in the order the unit choices are offered; the texts
    // and their repetitions are this program's own ("º" is the masculine ordinal sign).
    static const struct
    {
        qint16 code;
        const char *text;
    } units[] = {
        {0, "-"},
        {32, "ºC"},
        {33, "ºF"},
        {34, "ºR"},
        {35, "K"},
        {1, "inH2O"},
        {2, "inHg"},
        {3, "ftH2O"},
        {4, "mmH2O"},
        {5, "мм рт. ст."},
        {6, "psi"},
        {7, "бар"},
        {8, "мбар"},
        {9, "g/cm 2"},
        {10, "кгс/см²"},
        {11, "Па"},
        {12, "кПа"},
        {13, "Torr"},
        {14, "атм"},
        {145, "inH2O"},
        {237, "МПа"},
        {238, "inH2O"},
        {239, "мм вод. ст."},
        {176, "кгс/м²"},
        {15, "ft 3"},
        {16, "gal/min"},
        {17, "l/min"},
        {18, "gal"},
        {19, "m 3 /h"},
        {22, "gal/s"},
        {23, "Mgal/d"},
        {24, "l/s"},
        {25, "Ml/d"},
        {26, "ft 3 /s"},
        {27, "ft 3 /d"},
        {28, "m 3 /s"},
        {29, "m 3 /d"},
        {30, "gal (UK)/h"},
        {31, "gal (UK)/d"},
        {121, "Nm 3 /h"},
        {122, "Nl/h"},
        {123, "SCF/min"},
        {130, "ft 3 /h"},
        {131, "m 3 /min"},
        {132, "bbl/s"},
        {133, "bbl/min"},
        {134, "bbl/h"},
        {135, "bbl/d"},
        {136, "gal/h"},
        {137, "gal (UK)/s"},
        {138, "l/h"},
        {235, "gal/d"},
        {20, "ft/s"},
        {21, "m/s"},
        {114, "in/s"},
        {115, "in/min"},
        {116, "ft/min"},
        {120, "m/h"},
        {40, "gal"},
        {41, "l"},
        {42, "gal"},
        {43, "m 3"},
        {46, "bbl"},
        {110, "bu"},
        {111, "yd 3"},
        {112, "ft 3"},
        {113, "in 3"},
        {124, "bbl"},
        {166, "Nm 3"},
        {167, "Nl normal"},
        {168, "SCF standard"},
        {236, "hl"},
        {44, "ft"},
        {45, "м"},
        {47, "in"},
        {48, "см"},
        {49, "мм"},
        {151, "ft-16"},
        {50, "м"},
        {51, "с"},
        {52, "ч"},
        {53, "д"},
        {60, "г"},
        {61, "кг"},
        {62, "т"},
        {63, "lb"},
        {64, "ton"},
        {65, "ton (UK)"},
        {125, "oz"},
        {70, "g/s"},
        {71, "g/min"},
        {72, "g/h"},
        {73, "kg/s"},
        {74, "kg/m"},
        {75, "kg/h"},
        {76, "kg/d"},
        {77, "t/min"},
        {78, "t/h"},
        {79, "t/d"},
        {80, "lb/s"},
        {81, "lb/min"},
        {82, "lb/h"},
        {83, "lb/d"},
        {84, "ton/min"},
        {85, "ton/h"},
        {86, "ton/d"},
        {87, "ton"},
        {88, "ton"},
        {54, "cSt"},
        {55, "cP"},
        {36, "мВ"},
        {58, "В"},
        {39, "мА"},
        {37, "Ом"},
        {163, "кОм"},
        {69, "J"},
        {89, "DTH"},
        {126, "ft·lbf"},
        {128, "kWh"},
        {162, "Mcal"},
        {164, "MJ"},
        {165, "Btu"},
        {127, "кВт"},
        {129, "лс."},
        {140, "Mcal(th)/h"},
        {141, "MJ/h"},
        {142, "Btu/h"},
        {117, "º/s"},
        {118, "rps"},
        {119, "rpm"},
        {57, "%"},
        {250, ""},
        {251, ""},
        {252, "Unknown"},
        {253, "Special"},
    };
    QList<ListItem> list;
    // Several codes share one text, for example 1, 145 and 238 are all shown as inH2O, so a unit
    // has to be told apart by its code and not by its text.
    for (const auto &unit : units)
        list.append({QString::fromUtf8(unit.text), unit.code});
    return list;
}

void DeviceUnknown::buildListItems()
{
    HartDeviceCommon::buildListItems();
    // Replaces the short list of the base in place, before the parameters are made. They are given
    // the address of listUnits and select its first item, so the full list has to be there first.
    listUnits = engineeringUnits();
}

int DeviceUnknown::announcedVariableCount() const
{
    // The identity block holds the command-0 data zero-filled past what the device sent, so a short
    // reply gives 0 here and never a byte from beyond the reply.
    const int byteIndex = 13;
    // Byte 13 is bit offset 104, the place from which command 0 fills info_device_max_var. That
    // parameter is preset to 11, so counting from the identity bytes keeps the preset from
    // creating records for variables the device did not announce.
    return identity().bytes[byteIndex];
}

void DeviceUnknown::buildParameters()
{
    HartDeviceCommon::buildParameters();

    const int count = announcedVariableCount();
    variables.clear();
    // Sized once before the loop, so that no record moves while its pointers are being filled. The
    // count is a single byte, so the codes end at 254 and fit quint8; a count of 0 leaves no
    // records.
    variables.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Captions count from 1 and codes from 0: a count of 3 gives the codes 0, 1 and 2 the
        // numbers 1, 2 and 3. Variable 0 alone gets an editable precision and a writable damping.
        const QString caption = QStringLiteral("Переменная %1").arg(i + 1);
        const bool first = i == 0;
        formatVariableParameters(&variables[size_t(i)], quint8(i), &caption, first, first);
        // Possible only after the call above has created prPresicion. It hides the choice for
        // variable 0 as well, although that one is editable.
        variables[size_t(i)].prPresicion->setHidden(true);
    }
}

void DeviceUnknown::buildCommands()
{
    HartDeviceCommon::buildCommands();
    // The command is created without fields; the extended status bits are then attached at the
    // offsets that statusExpandBits lists, 48 to 53, which all lie in reply byte 6.
    StatusBit::addTo(HartDevice::addReadCommand(48), statusExpandBits());
}

void DeviceUnknown::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterCommonActions &act = dataCommonActions;
    using E = MenuEntry;

    // The entries take the pointers as they are now, so the parameter and action steps have to be
    // finished before this one.
    addMenu("Конфигурация",
            {E::group("Сенсор"), info.conf_pv_serial_num, info.conf_out_current_mode, info.info_write_protect,
             info.info_hart_version, info.info_pv_damping, info.info_pv_limit_utl, info.info_pv_limit_ltl,
             info.info_pv_min_spawn, E::group("Токовый выход"), info.info_pv_range_val_hi,
             info.info_pv_range_val_lo, info.info_pv_range_units, info.info_pv_transf_func,
             commonActions[ActionTrimCurrent], E::group("Фиксированный ток"),
             commonActions[ActionFixedCurrentMenu], act.prFixedCurrentMode, act.prFixedCurrentValue});

    addMenu("Информация", {E::group("Устройство"),
                           info.info_device_type,
                           info.info_manufacture_id,
                           info.info_device_type_text,
                           info.info_manufacture_id_text,
                           info.info_device_max_var,
                           info.info_prb_request,
                           info.info_prb_response,
                           info.device_address,
                           E::group("Сенсор"),
                           info.info_pv_serial_num,
                           info.info_pv_class,
                           info.info_pv_limit_utl,
                           info.info_pv_limit_ltl,
                           info.info_pv_min_spawn,
                           info.info_pv_limit_units,
                           E::group("Версия"),
                           info.info_serial_number,
                           info.info_device_version,
                           info.info_soft_version,
                           info.info_hard_version,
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

    // Collected in a vector because the rows come from two loops. Each slot is dereferenced here,
    // so the status parameters must already exist.
    QVector<MenuEntry> statuses{E::group("Статус устройства")};
    for (ParameterEnum *bit : fieldDeviceStatus)
        statuses.append(bit);
    statuses.append(E::group("Расширенный статус"));
    for (const StatusBit &bit : statusExpandBits())
        statuses.append(*bit.slot);
    statuses.append(
        {E::group("Служебные"), commonActions[ActionResetConfigChanged], commonActions[ActionRestart]});
    addMenu("Статусы", statuses);

    const DeviceParameterMeasCommon &meas = measCommon;
    addMenu("Переменные", {E::group("Значения"), meas.prValueVI, meas.prValuePV, meas.prValueSV,
                           meas.prValueTV, meas.prValueQV});
}
