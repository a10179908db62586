/*
 * Simulates a level gauge whose settings live in one byte block in the device's memory. A write
 * command cuts its request into fields, checks them on a copy of the block, stores the copy and
 * then carries the affected settings over to the ordinary device fields, such as range, damping
 * and fixed current. device() must have stored the full block before a handler runs, because
 * field() reads by offset without checking the length. A second copy of the block serves the
 * factory restore.
 */
#include "simzolt.h"

#include "simframe.h"

#include <QVector>

const QString SimZolt::config = QStringLiteral("zolt.config");
const QString SimZolt::factoryConfig = QStringLiteral("zolt.factory");
const QString SimZolt::modes = QStringLiteral("zolt.modes");
const QString SimZolt::restores = QStringLiteral("zolt.restores");

namespace {

// The fields each write command takes, in request order.
QVector<SimZolt::Field> writtenFields(int command)
{
    // writeConfig() cuts the request in the order listed here, so the order is part of the request
    // format: command 134 takes four bytes, the lower limit first, and 139 takes six.
    switch (command) {
    case 129: return {SimZolt::BlockInterval};
    case 130: return {SimZolt::Sensitivity};
    case 131: return {SimZolt::Power};
    case 132: return {SimZolt::Dispersion};
    case 133: return {SimZolt::Averaging};
    case 134: return {SimZolt::LimitLo, SimZolt::LimitHi};
    case 135: return {SimZolt::MeasureMode};
    case 136: return {SimZolt::TankHeight};
    case 137: return {SimZolt::ZeroShift};
    case 138: return {SimZolt::CurrentMode};
    case 139: return {SimZolt::CurrentErr1, SimZolt::CurrentErr2, SimZolt::CurrentErr3};
    case 140: return {SimZolt::CurrentValue};
    case 141: return {SimZolt::DisplayUnits};
    case 142: return {SimZolt::Password};
    default: return {};
    }
}

// A selector outside the gauge's own codes.
bool invalidChoice(SimZolt::Field field, int value)
{
    // One-byte fields decode as 0 to 255, so a lower bound is needed only where 0 itself is
    // invalid, as for Sensitivity.
    switch (field) {
    case SimZolt::Sensitivity: return value < 1 || value > 10;
    case SimZolt::Power: return value > 3;
    case SimZolt::MeasureMode: return value > 1;
    case SimZolt::CurrentMode: return value != 1 && value != 3 && value != SimZolt::currentModeFixed;
    case SimZolt::DisplayUnits: return value > 2;
    default: return false;
    }
}

// The loop follows the current-output mode: fixed at the set current in mode 4.
void applyCurrentMode(SimulatedDevice &d, const QByteArray &block)
{
    if (SimZolt::field(block, SimZolt::CurrentMode) == SimZolt::currentModeFixed) {
        // The block holds thousandths of the unit that fixedCurrent uses: 12000 becomes 12.0 mA.
        d.fixedCurrent = float(SimZolt::field(block, SimZolt::CurrentValue) / 1000.0);
        d.fieldDeviceStatus |= SimCommands::currentFixed;
    } else {
        d.fixedCurrent = 0.0f;
        d.fieldDeviceStatus &= quint8(~SimCommands::currentFixed);
    }
}

SimReply readConfig(SimulatedDevice &d, const QByteArray &)
{
    return SimReply::ok(d.memory.value(SimZolt::config));
}

SimReply writeConfig(int command, SimulatedDevice &d, const QByteArray &data)
{
    const QVector<SimZolt::Field> fields = writtenFields(command);
    int size = 0;
    for (SimZolt::Field field : fields)
        size += SimZolt::fieldSize(field);
    if (data.size() < size)
        return SimReply::fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return SimReply::fail(SimCommands::writeProtected);

    // All changes go to this copy, so a refusal at any later check leaves the device as it was,
    // even when the first field of several was valid.
    QByteArray block = d.memory.value(SimZolt::config);
    // Bytes beyond the fields are dropped, so the echoed reply holds exactly what was taken.
    QByteArray written(data.left(size));
    int at = 0;
    for (SimZolt::Field field : fields) {
        QByteArray one = written.mid(at, SimZolt::fieldSize(field));
        // field() expects a whole block and reads at the field's own offset, so the new bytes are
        // placed in an empty block to be decoded the same way as stored ones.
        QByteArray probe(SimZolt::ConfigSize, '\0');
        probe.replace(field, one.size(), one);
        if (invalidChoice(field, SimZolt::field(probe, field)))
            return SimReply::fail(SimCommands::invalidSelection);
        // As many bytes are replaced as are put in, which keeps the block's length and the offsets
        // of the other fields.
        block.replace(field, one.size(), one);
        at += one.size();
    }
    // The range cannot reach beyond the tank.
    if (SimZolt::field(block, SimZolt::LimitHi) > SimZolt::field(block, SimZolt::TankHeight))
        return SimReply::fail(3);

    // Reached only when the upper limit is within the tank height, whichever command came. With
    // both at 5000, command 134 raising the limit to 6000 is refused, and so is command 136
    // lowering the tank to 4000.
    d.memory.insert(SimZolt::config, block);
    d.damping = float(SimZolt::field(block, SimZolt::Averaging));
    d.lowerRange = float(SimZolt::field(block, SimZolt::LimitLo));
    d.upperRange = float(SimZolt::field(block, SimZolt::LimitHi));
    applyCurrentMode(d, block);
    d.fieldDeviceStatus |= SimCommands::configChanged;
    ++d.configChangeCounter;
    return SimReply::ok(written);
}

SimReply readModes(SimulatedDevice &d, const QByteArray &)
{
    return SimReply::ok(d.memory.value(SimZolt::modes));
}

SimReply restoreFactory(SimulatedDevice &d, const QByteArray &)
{
    if (d.writeProtect == 1)
        return SimReply::fail(SimCommands::writeProtected);
    const QByteArray block = d.memory.value(SimZolt::factoryConfig);
    d.memory.insert(SimZolt::config, block);
    // The restored block brings its own current mode; the one from device() has mode 1, so a
    // restore also ends a fixed current.
    applyCurrentMode(d, block);
    d.memory.insert(SimZolt::restores, QByteArray::number(d.memory.value(SimZolt::restores).toInt() + 1));
    return SimReply::ok();
}

// Command 21 finds the device by its long tag; a device with another tag keeps silent.
SimReply identityByLongTag(SimulatedDevice &d, const QByteArray &data)
{
    // A request too short to hold a tag gets silence as well, not an error reply.
    if (data.size() < 32)
        return SimReply{0, {}, true};
    QByteArray tag = data.left(32);
    // Zero padding is removed before comparing: "HART SIMULATOR" arrives as 14 characters and 18
    // zero bytes.
    while (tag.endsWith('\0'))
        tag.chop(1);
    if (QString::fromLatin1(tag) != d.longTag)
        return SimReply{0, {}, true};
    return SimReply::ok(d.identity());
}

} // namespace

int SimZolt::fieldSize(Field field)
{
    // A new one-byte field must be listed here; otherwise field() and setField() would also touch
    // the byte after it.
    switch (field) {
    case Sensitivity:
    case Power:
    case Averaging:
    case MeasureMode:
    case CurrentMode:
    case DisplayUnits:
        return 1;
    default:
        return 2;
    }
}

int SimZolt::field(const QByteArray &block, Field field)
{
    // The cast keeps bytes from 0x80 up positive where char is signed.
    if (fieldSize(field) == 1)
        return quint8(block[field]);
    // The bytes 0x13 0x88 give 5000, and 0xFF 0xFE give -2; a value above 32767 comes back
    // negative.
    return qint16(quint16(quint8(block[field]) << 8 | quint8(block[field + 1])));
}

void SimZolt::setField(QByteArray &block, Field field, int value)
{
    if (fieldSize(field) == 1) {
        block[field] = char(value & 0xFF);
        return;
    }
    block[field] = char((value >> 8) & 0xFF);
    block[field + 1] = char(value & 0xFF);
}

SimulatedDevice SimZolt::device(int pollingAddress, quint16 deviceType, quint32 deviceId)
{
    SimulatedDevice d = SimulatedDevice::maker(pollingAddress, deviceType, deviceId);
    // PV distance, SV level (mm), TV percent of range, QV temperature.
    const quint8 units[] = {49, 49, 57, 32};
    const float values[] = {1500.0f, 3500.0f, 70.0f, 21.5f};
    for (int i = 0; i < 4; ++i) {
        d.units[i] = units[i];
        d.values[i] = values[i];
    }
    d.rangeUnits = d.transducerLimitUnits = 49;
    d.lowerRange = 0.0f;
    d.upperRange = 5000.0f;
    d.damping = 10.0f;
    // The figures agree with one another: a level of 3500 in a range of 0 to 5000 is 70 percent,
    // and 4 + 16 * 0.7 is 15.2 mA. Distance and level add up to the tank height of 5000.
    d.loopCurrent = 15.2f;
    d.percentOfRange = 70.0f;
    // Device variables 0 to 3: distance, temperature, level, percent of range.
    d.variables.insert(0, SimVariable{0, 49, 1500.0f, 0xC0});
    // The order differs from the arrays above: code 1 is the temperature here, while index 1 there
    // is the level. variable() finds these entries first for codes 0 to 3, but 246 to 249 still
    // read the arrays.
    d.variables.insert(1, SimVariable{0, 32, 21.5f, 0xC0});
    d.variables.insert(2, SimVariable{0, 49, 3500.0f, 0xC0});
    d.variables.insert(3, SimVariable{0, 57, 70.0f, 0xC0});

    QByteArray block(ConfigSize, '\0');
    setField(block, BlockInterval, 300);
    setField(block, Sensitivity, 3);
    setField(block, Power, 2);
    setField(block, Dispersion, 50);
    setField(block, Averaging, 10);
    setField(block, LimitLo, 0);
    setField(block, LimitHi, 5000);
    setField(block, MeasureMode, 1);
    setField(block, TankHeight, 5000);
    setField(block, ZeroShift, 0);
    setField(block, CurrentMode, 1);
    setField(block, CurrentErr1, 3600);
    setField(block, CurrentErr2, 22000);
    setField(block, CurrentErr3, 21000);
    setField(block, CurrentValue, 12000);
    setField(block, DisplayUnits, 0);
    setField(block, Password, 1234);
    d.memory.insert(config, block);
    // Later writes replace only the config entry, so this one keeps the initial settings.
    d.memory.insert(factoryConfig, block);
    // Device variable codes for PV to QV: 0 distance, 2 level, 3 percent of range, 1 temperature.
    d.memory.insert(modes, QByteArray::fromHex("00020301"));
    return d;
}

QHash<int, SimHandler> SimZolt::handlers()
{
    QHash<int, SimHandler> table{{21, identityByLongTag}, {50, readModes}, {128, readConfig}, {143, restoreFactory}};
    // The lambda captures the number by value, because one writeConfig() serves all these commands
    // and picks the fields by it.
    for (int command = 129; command <= 142; ++command)
        table.insert(command, [command](SimulatedDevice &d, const QByteArray &data) {
            return writeConfig(command, d, data);
        });
    return table;
}
