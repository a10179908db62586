/*
 * Binds the parameters of a two-input temperature transmitter to HART commands, giving every field
 * its wire type, bit offset and width. buildCommands picks the command groups and their order by
 * model, and the methods of one short-lived helper object add them to the device. Offsets count
 * bits from the start of the command's data, so a read and the matching write often hold the same
 * parameters at different places. The parameter pointers are copied into the fields as the tables
 * are made, so the parameters have to exist before buildCommands runs.
 */
#include "dualinputfamily.h"

#include "commandfield.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevicecommon.h"
#include "parameterdate.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include <algorithm>
#include <initializer_list>

namespace DualInputFamily {

namespace {

// Command tables. Every write below echoes its request in its reply.
using F = CommandField;

// Bundles the arguments of buildCommands so that each command group can be a short method. It is
// filled by position, so the order of the fields must match the braces there. The methods are
// const because they change the device only through the reference.
struct Commands
{
    HartDeviceCommon &device;
    DualInputParameters &p;
    DeviceParameterVariable *variables;
    std::size_t variableCount;
    DualInputModel model;

    // The reply items of a read that carries what a write sends, `shift` bits further on.
    static QVector<CommandField> repliesOf(const QVector<CommandField> &fields, int shift = 0)
    {
        // Only the parameter, wire type, offset and length are carried over; the value of a
        // request constant is not. That is why sensor() keeps its zero byte out of the list it
        // passes and puts it in front itself. With a shift of 40, a field written at bit 8 is read
        // at bit 48.
        QVector<CommandField> read;
        for (const CommandField &field : fields)
            read << F::reply(field.parameter, field.wireType, field.bitOffset + shift, field.bitLength);
        return read;
    }

    // Looks the record up by its device variable code, not by its place in the array: codes such
    // as 244 are no index.
    DeviceParameterVariable *variable(int code) const { return findVariable(variables, variableCount, code); }

    void readVariables(std::initializer_list<int> codes) const
    {
        // One call makes one group, and the records keep the order in which the codes were given.
        QList<DeviceParameterVariable *> group;
        for (int code : codes)
            group << variable(code);
        device.formatVariableReadCommand(group);
    }

    // The three command-9 groups: PV to QV with current and percent, the inputs, the rest.
    void commands9() const
    {
        // Command 9 carries at most eight device variables, so the codes are split; the second
        // group is already full, and a further code needs a group of its own.
        readVariables({244, 245, 246, 247, 248, 249});
        readVariables({0, 1, 2, 3, 4, 5, 6, 7});
        // Codes 10 and 11 are asked for only on the other two models.
        if (isFennB(model))
            readVariables({8, 9});
        else
            readVariables({8, 9, 10, 11});
    }

    void assignment() const
    {
        // One byte per dynamic variable, PV first. Command 51 carries all four at once, so
        // changing one assignment also sends the present values of the other three.
        const QVector<CommandField> modes{F::both(p.measure_pv_mode, WireInteger, 0, 8),
                                          F::both(p.measure_sv_mode, WireInteger, 8, 8),
                                          F::both(p.measure_tv_mode, WireInteger, 16, 8),
                                          F::both(p.measure_qv_mode, WireInteger, 24, 8)};
        device.addReadCommand(50, repliesOf(modes));
        device.addWriteCommand(51, modes);
    }

    void perVariable() const
    {
        // Walks the array itself, so the set of commands follows the number of records the caller
        // passes.
        for (std::size_t i = 0; i < variableCount; ++i)
            device.formatVariableCommands(variables[i], 160);
    }

    void command48() const
    {
        // The model's own status bits go in first, then the common ones are merged into the same
        // list for a single command 48.
        QVector<StatusBit> bits = statusBits(p, model);
        for (const StatusBit &bit : device.statusExpandBits()) {
            // ГАЛД В reports no critical power failure.
            if (model == DualInputModel::GaldV && bit.offset == 50)
                continue;
            bits << bit;
        }
        // Puts the merged bits into wire order. The sort is stable, so where two entries share an
        // offset the model's own stays ahead of the common one.
        std::stable_sort(bits.begin(), bits.end(),
                         [](const StatusBit &a, const StatusBit &b) { return a.offset < b.offset; });
        StatusBit::addTo(device.addReadCommand(48), bits);
    }

    void command95() const
    {
        // Three 16-bit counters back to back, six bytes in all.
        device.addReadCommand(95, {F::reply(p.statistic_count_stx, WireUnsigned, 0, 16),
                                   F::reply(p.statistic_count_ack, WireUnsigned, 16, 16),
                                   F::reply(p.statistic_count_back, WireUnsigned, 32, 16)});
    }

    void statistics() const
    {
        // Seven 16-bit counters fill bits 0 to 111 and seven floats follow from 112, so the part
        // shared by all models ends at bit 336.
        QVector<CommandField> fields{F::reply(p.chstat_count_gap, WireUnsigned, 0, 16),
                                     F::reply(p.chstat_count_sto, WireUnsigned, 16, 16),
                                     F::reply(p.chstat_count_overflow, WireUnsigned, 32, 16),
                                     F::reply(p.chstat_count_checkbyte, WireUnsigned, 48, 16),
                                     F::reply(p.chstat_count_framing, WireUnsigned, 64, 16),
                                     F::reply(p.chstat_count_overrun, WireUnsigned, 80, 16),
                                     F::reply(p.chstat_count_parity, WireUnsigned, 96, 16),
                                     F::reply(p.chstat_operating_time, WireFloat, 112, 32),
                                     F::reply(p.chstat_measured_i, WireFloat, 144, 32),
                                     F::reply(p.chstat_measured_u, WireFloat, 176, 32),
                                     F::reply(p.chstat_adc_power, WireFloat, 208, 32),
                                     F::reply(p.chstat_adc_temp, WireFloat, 240, 32),
                                     F::reply(p.chstat_resistance_k1k2, WireFloat, 272, 32),
                                     F::reply(p.chstat_resistance_k3k4, WireFloat, 304, 32)};
        // Two more resistances for this model take bits 336 to 399, which pushes the closing byte
        // back.
        if (isFennB(model)) {
            fields << F::reply(p.chstat_resistance_k2k4, WireFloat, 336, 32)
                   << F::reply(p.chstat_resistance_k1k3, WireFloat, 368, 32);
        }
        // The one-byte counter closes the reply: at bit 336 normally, at 400 after the two extra
        // floats (336 + 2 * 32). A field added above it must move both numbers.
        fields << F::reply(p.chstat_count_adc, WireUnsigned, isFennB(model) ? 400 : 336, 8);
        device.addReadCommand(128, fields);
    }

    void output() const
    {
        // Command 129 reads the whole output setup, while 130 to 134 each write one part of it
        // from bit 0. The five mask flags share the byte at bit 120; its upper three bits are not
        // bound, and the floats resume at the next byte, bit 128.
        DeviceParameterInfoCommon &info = device.infoCommon;
        // Byte 1 goes both into the loop-current mode as read and into its editable copy.
        device.addReadCommand(129, {F::reply(info.info_out_type, WireUnsigned, 0, 8),
                                    F::reply(info.info_out_current_mode, WireUnsigned, 8, 8),
                                    F::reply(info.conf_out_current_mode, WireUnsigned, 8, 8),
                                    F::reply(p.info_out_alarm_select, WireUnsigned, 16, 8),
                                    F::reply(p.info_out_saturation_hi, WireFloat, 24, 32),
                                    F::reply(p.info_out_saturation_lo, WireFloat, 56, 32),
                                    F::reply(p.info_out_alarm_delay, WireFloat, 88, 32),
                                    F::reply(p.conf_mask_electronic_fail, WireBit, 120, 1),
                                    F::reply(p.conf_mask_sensor_error, WireBit, 121, 1),
                                    F::reply(p.conf_mask_out_specification, WireBit, 122, 1),
                                    F::reply(p.conf_mask_function_check, WireBit, 123, 1),
                                    F::reply(p.conf_mask_maintance_req, WireBit, 124, 1),
                                    F::reply(p.info_out_alarm_value_hi, WireFloat, 128, 32),
                                    F::reply(p.info_out_alarm_value_lo, WireFloat, 160, 32)});
        // The high limit comes before the low one, as in the read; both always travel together.
        device.addWriteCommand(130, {F::both(p.info_out_saturation_hi, WireFloat, 0, 32),
                                     F::both(p.info_out_saturation_lo, WireFloat, 32, 32)});
        device.addWriteCommand(131, {F::both(p.info_out_alarm_select, WireInteger, 0, 8)});
        device.addWriteCommand(132, {F::both(p.info_out_alarm_delay, WireFloat, 0, 32)});
        // The order of the flags sets their bits: they land on bits 0 to 4 here and on 120 to 124
        // in command 129, so both lists must keep the same order.
        device.addWriteCommand(133, mask({p.conf_mask_electronic_fail, p.conf_mask_sensor_error,
                                          p.conf_mask_out_specification, p.conf_mask_function_check,
                                          p.conf_mask_maintance_req}));
        device.addWriteCommand(134, {F::both(p.info_out_alarm_value_hi, WireFloat, 0, 32),
                                     F::both(p.info_out_alarm_value_lo, WireFloat, 32, 32)});
    }

    static QVector<CommandField> mask(std::initializer_list<ParameterEnum *> bits, int offset = 0, bool write = true)
    {
        // Gives the flags consecutive bits from the offset in the order listed: five flags from
        // 160 take bits 160 to 164. With write false the fields appear in the reply alone, as a
        // read needs.
        QVector<CommandField> fields;
        int bit = offset;
        for (ParameterEnum *flag : bits)
            fields << (write ? F::both(flag, WireBit, bit++, 1) : F::reply(flag, WireBit, bit++, 1));
        return fields;
    }

    void relay() const
    {
        // The relay test is added as an action, apart from the settings that follow.
        device.addActionCommand(135, {F::both(p.relay_test, WireUnsigned, 0, 8)});
        QVector<CommandField> read{F::reply(p.relay_lock_code, WireUnsigned, 0, 8),
                                   F::reply(p.relay_state, WireUnsigned, 8, 8),
                                   F::reply(p.relay_alarm_func, WireUnsigned, 16, 8),
                                   F::reply(p.relay_setpoint_func, WireUnsigned, 24, 8),
                                   F::reply(p.relay_setpoint_value, WireFloat, 32, 32),
                                   F::reply(p.relay_hysteresis_value, WireFloat, 64, 32),
                                   F::reply(p.relay_delay_on, WireFloat, 96, 32),
                                   F::reply(p.relay_delay_off, WireFloat, 128, 32)};
        // One list serves both the read in 136 and the write in 145, so the flag order cannot
        // drift apart between them.
        const std::initializer_list<ParameterEnum *> masks{p.relay_mask_electronic_fail, p.relay_mask_sensor_error,
                                                           p.relay_mask_out_specification, p.relay_mask_function_check,
                                                           p.relay_mask_maintance_req};
        // The four bytes and four floats above end at bit 160 (32 + 4 * 32), where the mask byte
        // begins.
        read << mask(masks, 160, false);
        device.addReadCommand(136, read);
        // One setting per write.
        device.addWriteCommand(137, {F::both(p.relay_lock_code, WireUnsigned, 0, 8)});
        device.addWriteCommand(138, {F::both(p.relay_state, WireUnsigned, 0, 8)});
        device.addWriteCommand(139, {F::both(p.relay_alarm_func, WireUnsigned, 0, 8)});
        device.addWriteCommand(140, {F::both(p.relay_setpoint_func, WireUnsigned, 0, 8)});
        device.addWriteCommand(141, {F::both(p.relay_setpoint_value, WireFloat, 0, 32)});
        device.addWriteCommand(142, {F::both(p.relay_hysteresis_value, WireFloat, 0, 32)});
        device.addWriteCommand(143, {F::both(p.relay_delay_on, WireFloat, 0, 32)});
        device.addWriteCommand(144, {F::both(p.relay_delay_off, WireFloat, 0, 32)});
        device.addWriteCommand(145, mask(masks));
    }

    void profile() const
    {
        // The models with a correction table also have the ADC rate switch, which lengthens both
        // the read and the write by one byte.
        const bool adcRate = hasTrim(model);
        // Date and checksum are bound in the read only; they take 24 + 16 = 40 bits, hence the
        // shift of 40 for the switches after them.
        QVector<CommandField> read{F::reply(p.profile_date, WireDate, 0, 24),
                                   F::reply(p.profile_crc, WireUnsigned, 24, 16)};
        QVector<CommandField> write{F::both(p.conf_safety_profile, WireUnsigned, 0, 8),
                                    F::both(p.conf_input_diagnostic, WireUnsigned, 8, 8),
                                    F::both(p.conf_corr_diagnostic, WireUnsigned, 16, 8),
                                    F::both(p.conf_line_diagnostic, WireUnsigned, 24, 8)};
        if (adcRate)
            write << F::both(p.conf_adc_rate, WireUnsigned, 32, 8);
        // This must come after the optional ADC rate has joined the write list, or the read would
        // lack that switch. Four switches end at bit 72, five at 80, which is where the text
        // starts.
        read << repliesOf(write, 40);
        // Six characters right after the switches.
        read << F::reply(p.profile_mversion, WireLatin1, adcRate ? 80 : 72, 48);
        device.addReadCommand(146, read);
        device.addWriteCommand(147, write);
    }

    void wires() const
    {
        // The read and the write number their floats separately. The read may begin with the
        // reference resistance, which has a write of its own, so its offsets then run one float
        // ahead.
        QVector<CommandField> read;
        QVector<CommandField> write;
        int offset = 0;
        if (hasCompensation(model))
            read << F::reply(p.conf_reff_r0, WireFloat, offset++ * 32, 32);
        for (ParameterFloat *wire : {p.conf_wire_r1, p.conf_wire_r2, p.conf_wire_cjc}) {
            // A wire the model lacks is a null pointer and takes no room; the next one moves up.
            if (!wire)
                continue;
            // The size is taken before the field is appended, so it is the index of the new float.
            // With compensation and all three wires, the first is written at bit 0 and read at 32,
            // the last written at 64 and read at 96.
            write << F::both(wire, WireFloat, int(write.size()) * 32, 32);
            read << F::reply(wire, WireFloat, offset++ * 32, 32);
        }
        device.addReadCommand(148, read);
        if (hasCompensation(model))
            device.addWriteCommand(149, {F::both(p.conf_reff_r0, WireFloat, 0, 32)});
        device.addWriteCommand(150, write);
    }

    // The sensor configuration of the 16-bit commands: request byte 0 is always 0.
    void sensor() const
    {
        // Because of this leading byte, the parameters in these commands start at bit 8 or later.
        const F zero = F::requestConstant(0, 0);
        device.addReadCommand(1025, {zero, F::reply(p.conf_probe_type, WireUnsigned, 8, 8),
                                     F::reply(p.conf_sensor_connection, WireUnsigned, 16, 8),
                                     F::reply(p.conf_tem_standart, WireUnsigned, 24, 8),
                                     F::reply(p.conf_probe_connection, WireUnsigned, 32, 8)});
        device.addWriteCommand(1152, {zero, F::both(p.conf_probe_type, WireUnsigned, 8, 8),
                                      F::both(p.conf_sensor_connection, WireUnsigned, 16, 8)});
        device.addWriteCommand(1154, {zero, F::both(p.conf_probe_connection, WireUnsigned, 8, 8)});
        // The compensation commands exist only for models that have it. The reply of 1026 starts
        // its fields at bit 16 while the writes start at 8, so the offsets are spelled out on each
        // side.
        if (hasCompensation(model)) {
            device.addReadCommand(1026, {zero, F::reply(p.conf_comp_type, WireUnsigned, 16, 8),
                                         F::reply(p.conf_comp_units, WireUnsigned, 24, 8),
                                         F::reply(p.conf_comp_value, WireFloat, 32, 32)});
            device.addWriteCommand(1155, {zero, F::both(p.conf_comp_type, WireUnsigned, 8, 8)});
            device.addWriteCommand(1156, {zero, F::both(p.conf_comp_units, WireUnsigned, 8, 8),
                                          F::both(p.conf_comp_value, WireFloat, 16, 32)});
        }
        // These offsets already leave room for the zero byte, so the read takes them over without
        // a shift.
        const QVector<CommandField> coefficients{
            F::both(p.conf_cvd_a, WireFloat, 8, 32), F::both(p.conf_cvd_b, WireFloat, 40, 32),
            F::both(p.conf_cvd_c, WireFloat, 72, 32), F::both(p.conf_cvd_r0, WireFloat, 104, 32)};
        device.addReadCommand(1027, QVector<CommandField>{zero} + repliesOf(coefficients));
        device.addWriteCommand(1157, QVector<CommandField>{zero} + coefficients);
    }

    void trimTable() const
    {
        // State and count take the first two bytes, then each point takes 64 bits, input before
        // output: point 0 sits at bits 16 and 48, point 1 at 80 and 112.
        QVector<CommandField> fields{F::both(p.trim_state, WireUnsigned, 0, 8),
                                     F::both(p.trim_count, WireUnsigned, 8, 8)};
        // The loop runs over the size of the table, not over the count parameter, so every point
        // is sent however many are in use.
        for (int k = 0; k < int(p.trim.size()); ++k) {
            fields << F::both(p.trim[size_t(k)].input, WireFloat, 16 + 64 * k, 32)
                   << F::both(p.trim[size_t(k)].output, WireFloat, 48 + 64 * k, 32);
        }
        device.addReadCommand(152, repliesOf(fields));
        device.addWriteCommand(153, fields);
        // Reads back the service lock, whose state serviceLock() sets through a separate
        // parameter.
        device.addReadCommand(154, {F::reply(p.info_write_protect_service, WireUnsigned, 0, 8)});
    }

    // A state or mode byte, then the password, high byte first.
    void guarded(quint16 number, HParameter *state) const
    {
        // Shared by commands 123, 155 and 162, which differ only in number and first byte. The
        // password takes bits 8 to 23 and is marked secret.
        device.addActionCommand(number, {F::both(state, WireUnsigned, 0, 8),
                                         F::both(p.action_password, WireUnsigned, 8, 16).secret()});
    }

    void passwordChange(quint16 number) const
    {
        // The old password goes first and the new one second, 16 bits each; exchanging them would
        // present the new one as the old.
        device.addActionCommand(number, {F::both(p.action_password_old, WireUnsigned, 0, 16).secret(),
                                         F::both(p.action_password_new, WireUnsigned, 16, 16).secret()});
    }

    void serviceLock() const
    {
        // A lock and password change of its own, laid out like the pair 162 and 163 in
        // protection().
        guarded(155, p.info_write_protect_service_write);
        passwordChange(156);
    }

    void protection() const
    {
        guarded(162, device.infoCommon.info_write_protect_write);
        passwordChange(163);
        // Sends the password alone, with no state byte, so it starts at bit 0 and cannot go
        // through guarded().
        device.addActionCommand(164, {F::both(p.action_password, WireUnsigned, 0, 16).secret()});
    }

    void identity() const
    {
        guarded(123, p.action_factory_set_mode);
        // The serial number has three bytes, so it can reach 16777215; the date fills the three
        // after it.
        device.addActionCommand(124, {F::both(p.action_info_serial_number_write, WireUnsigned, 0, 24),
                                      F::both(p.action_profile_date_write, WireDate, 24, 24)});
    }

    // The 91-byte block: seven floats, three switch bytes, fifteen floats, no alignment gap.
    void calibration() const
    {
        // Offsets are summed up as the block is walked, so the order of calibrationBlock() alone
        // fixes the layout.
        QVector<CommandField> block;
        int offset = 0;
        for (HParameter *value : calibrationBlock(p)) {
            // The parameter's type decides its width: an enumeration takes one byte, anything else
            // a float. After seven floats the switches start at bit 224, and the next float
            // follows at 248. Each entry is dereferenced here, so none may be null.
            const bool flag = value->type() == HParameter::TypeEnum;
            block << F::both(value, flag ? WireUnsigned : WireFloat, offset, flag ? 8 : 32);
            offset += flag ? 8 : 32;
        }
        // Both directions use the same offsets; 125 only receives the block, 126 sends it. Both
        // are added as actions.
        device.addActionCommand(125, repliesOf(block));
        device.addActionCommand(126, block);
    }
};

} // namespace

// Drops command 34 from the device, then adds the groups the model supports. The parameters and
// variable records must already be built, since the groups take their pointers and wires() tests
// some of them for null.
void buildCommands(HartDeviceCommon &device, DualInputParameters &p, DeviceParameterVariable *variables,
                   std::size_t variableCount, DualInputModel model)
{
    device.removeCommand(34);
    const Commands c{device, p, variables, variableCount, model};
    // Each model lists its groups in its own order. The relay belongs to one model alone, and that
    // model has neither the correction table nor the service lock. A new model needs a case here,
    // as there is no default to give it any groups.
    switch (model) {
    case DualInputModel::TrelC:
        c.commands9();
        c.assignment();
        c.perVariable();
        c.command48();
        c.command95();
        c.statistics();
        c.output();
        c.profile();
        c.sensor();
        c.wires();
        c.trimTable();
        c.identity();
        c.serviceLock();
        c.protection();
        c.calibration();
        break;
    case DualInputModel::GaldV:
        c.command48();
        c.commands9();
        c.assignment();
        c.perVariable();
        c.command95();
        c.sensor();
        c.statistics();
        c.output();
        c.profile();
        c.wires();
        c.trimTable();
        c.serviceLock();
        c.protection();
        c.identity();
        c.calibration();
        break;
    case DualInputModel::FennB:
        c.commands9();
        c.assignment();
        c.perVariable();
        c.command48();
        c.command95();
        c.sensor();
        c.statistics();
        c.output();
        c.relay();
        c.profile();
        c.wires();
        c.identity();
        c.protection();
        c.calibration();
        break;
    }
}

} // namespace DualInputFamily
