/*
 * Holds the transmitter's service memory as a PAR block and a CALIB block in two parts, read with
 * command 125 and written with command 126, the block number in byte 0. createParameters has to
 * run before addCommands, because the field lists copy the parameter pointers. Both write
 * procedures read the memory, let the user edit it, send it and read it back. Coefficient B2
 * straddles the two CALIB parts: it travels as two 16-bit halves but is edited as one float, and
 * joinB2 and splitB2 convert between the two forms.
 */
#include "ostramemoryblocks.h"

#include "hartaction.h"
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevicecommon.h"
#include "hartprotocol.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "modellog.h"

#include <initializer_list>

#include <cstring>

namespace {

// These values go out as byte 0 of the request, so they are part of the protocol and not free to
// renumber.
enum Block : quint8
{
    Par = 0,
    Calib1 = 1,
    Calib2 = 2
};

// Appends the low bytes of the value, lowest first: 0x1234 with 2 bytes gives 34 12. At most 4
// bytes may be asked for, as a longer shift of a 32-bit value is undefined.
void appendLsbFirst(QByteArray &image, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        image.append(char((value >> (8 * i)) & 0xFF));
}

quint32 floatBits(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float bitsFloat(quint32 bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Floats of a block lie four bytes apart from the given byte on.
void addFloats(QVector<CommandField> &fields, const QList<ParameterFloat *> &floats, int firstByte,
               bool request)
{
    int byte = firstByte;
    for (ParameterFloat *value : floats) {
        // Field positions are counted in bits, hence the factor 8.
        fields.append(request ? CommandField::request(value, WireFloatLsbFirst, 8 * byte)
                              : CommandField::reply(value, WireFloatLsbFirst, 8 * byte));
        byte += 4;
    }
}

} // namespace

// The order is the layout of the block: addFloats gives each entry the next four bytes, so moving
// an entry moves its value in the device's memory.
QList<ParameterFloat *> OstraMemoryBlocks::parFloats() const
{
    return {calib_par_fPcor,   calib_par_fTcor,    calib_par_fPmin, calib_par_fPmax,
            calib_par_fPLimMin, calib_par_fPLimMax, calib_par_fPoffset, calib_par_fPscale,
            calib_par_fI04,    calib_par_fI20,     calib_par_fDamp};
}

QList<ParameterFloat *> OstraMemoryBlocks::calib1Floats() const
{
    return {calib_b1_fM0, calib_b1_fM1, calib_b1_fS0, calib_b1_fS1, calib_b1_fS2, calib_b1_fS3};
}

// A0 to D1 and then A2, in wire order. B2 is absent because just its first half fits behind them;
// it travels as calib_b1_fABC21_P0.
QList<ParameterFloat *> OstraMemoryBlocks::calib1Coefficients() const
{
    return {abc[0][0], abc[0][1], abc[0][2], abc[0][3], abc[1][0],
            abc[1][1], abc[1][2], abc[1][3], abc[2][0]};
}

// Starts at C2, as the second half of B2 precedes it in part 2 as a separate integer.
QList<ParameterFloat *> OstraMemoryBlocks::calib2Coefficients() const
{
    return {abc[2][2], abc[2][3], abc[3][0], abc[3][1], abc[3][2], abc[3][3]};
}

// Creates the parameters of all three blocks with their start values. The names argument changes
// the captions of the coefficients but not their keys, so stored values stay addressable under
// either naming.
void OstraMemoryBlocks::createParameters(HartDeviceCommon &device, const Lists &lists,
                                         CoefficientNames names)
{
    const float none = HartDeviceCommon::unbounded;
    const quint16 rw = HParameter::AccessReadWrite;

    // Each row points at a member rather than at a parameter, so one static table serves every
    // instance; the parameter is created through this->*row.slot.
    static const struct
    {
        ParameterFloat *OstraMemoryBlocks::*slot;
        const char *key;
        const char *caption;
    } parFloatRows[] = {
        {&OstraMemoryBlocks::calib_par_fPcor, "calib_par_fPcor", "Корректирующий коэффициент P"},
        {&OstraMemoryBlocks::calib_par_fTcor, "calib_par_fTcor", "Корректирующий коэффициент T"},
        {&OstraMemoryBlocks::calib_par_fPmin, "calib_par_fPmin", "Минимум преобразования"},
        {&OstraMemoryBlocks::calib_par_fPmax, "calib_par_fPmax", "Максимум преобразования"},
        {&OstraMemoryBlocks::calib_par_fPLimMin, "calib_par_fPLimMin", "Нижняя граница сенсора"},
        {&OstraMemoryBlocks::calib_par_fPLimMax, "calib_par_fPLimMax", "Верхняя граница сенсора"},
        {&OstraMemoryBlocks::calib_par_fPoffset, "calib_par_fPoffset", "Давление, смещение нуля"},
        {&OstraMemoryBlocks::calib_par_fPscale, "calib_par_fPscale", "Давление, масштаб"},
        {&OstraMemoryBlocks::calib_par_fI04, "calib_par_fI04", "Ток, коэффициент смещения"},
        {&OstraMemoryBlocks::calib_par_fI20, "calib_par_fI20", "Ток, коэффициент масштаба"},
        {&OstraMemoryBlocks::calib_par_fDamp, "calib_par_fDamp", "Время демпфирования"},
    };
    for (const auto &row : parFloatRows)
        device.createFloat(this->*row.slot, row.key, QString::fromUtf8(row.caption), none, none, rw);
    // The upper bound is what the three bytes of the field can carry.
    device.createInt(calib_par_bSerialNum, "calib_par_bSerialNum", "Серийный номер", 0, 0xFFFFFF, rw);
    device.createInt(calib_par_bSenSerialNo, "calib_par_bSenSerialNo", "Серийный номер сенсора", 0, 0xFFFFFF,
                 rw);
    device.addUnitSerial(calib_par_bSerialNum);
    device.addUnitSerial(calib_par_bSenSerialNo);
    // The block is where the transmitter keeps what the universal commands show: typed into the
    // service window, each of these is bounded as the value it writes.
    DeviceParameterInfoCommon &info = device.infoCommon;
    device.addInputLimits(calib_par_fPmin, info.info_pv_range_val_lo);
    device.addInputLimits(calib_par_fPmax, info.info_pv_range_val_hi);
    device.addInputLimits(calib_par_fPLimMin, info.info_pv_limit_ltl);
    device.addInputLimits(calib_par_fPLimMax, info.info_pv_limit_utl);
    device.addInputLimits(calib_par_fDamp, info.info_pv_damping);
    device.addInputLimits(calib_par_bSenSerialNo, info.conf_pv_serial_num);
    device.createEnum(calib_par_bUnit, "calib_par_bUnit", "Единицы измерения", lists.unitIndexes, rw)->setValue(0);
    device.createEnum(calib_par_flHrkLock, "calib_par_flHrkLock", "Геркон", lists.reedSwitch, rw)->setValue(0);
    device.createInt(calib_par_bCRC, "calib_par_bCRC", "Checksum PAR", 0, 0xFF, rw);

    static const struct
    {
        ParameterFloat *OstraMemoryBlocks::*slot;
        const char *key;
        const char *caption;
        float initial;
    } calibFloatRows[] = {
        {&OstraMemoryBlocks::calib_b1_fM0, "calib_b1_fM0", "M0", 0.0f},
        {&OstraMemoryBlocks::calib_b1_fM1, "calib_b1_fM1", "M1", 0.0f},
        {&OstraMemoryBlocks::calib_b1_fS0, "calib_b1_fS0", "S0", 0.0f},
        {&OstraMemoryBlocks::calib_b1_fS1, "calib_b1_fS1", "S1", 1.0f},
        {&OstraMemoryBlocks::calib_b1_fS2, "calib_b1_fS2", "S2", 0.0f},
        {&OstraMemoryBlocks::calib_b1_fS3, "calib_b1_fS3", "S3", 0.0f},
    };
    for (const auto &row : calibFloatRows)
        device.createFloat(this->*row.slot, row.key, row.caption, none, none, rw)->setValue(row.initial);
    device.createEnum(calib_b1_bAmpCOEF0, "calib_b1_bAmpCOEF0", "Усиление АЦП 1 (U) ", lists.adcGain, rw)
        ->setValue(3);
    device.createEnum(calib_b1_bAmpCOEF1, "calib_b1_bAmpCOEF1", "Усиление АЦП 2 (Ws) ", lists.adcGain, rw)
        ->setValue(0);

    // Row is the power index and column the letter: row 2, column 1 is captioned "B2" with letter
    // names and "ABC21" otherwise.
    const auto coefficient = [&](int row, int column) {
        const QString caption = names == LetterNames
                                    ? QString(QChar('A' + column)) + QString::number(row)
                                    : QStringLiteral("ABC%1%2").arg(row).arg(column);
        // Up to A2 the coefficients lie in block 1, from C2 on in block 2.
        const bool firstPart = row < 2 || (row == 2 && column == 0);
        // A2 gets calib_b1_fABC20 and C2 gets calib_b2_fABC22. B2 is stored in neither part as a
        // whole, and its suffix gives calib_b2_fABC21_split, distinct from the keys of its halves.
        const QByteArray key = QByteArray(firstPart ? "calib_b1_fABC" : "calib_b2_fABC") +
                               QByteArray::number(row) + QByteArray::number(column) +
                               (row == 2 && column == 1 ? "_split" : "");
        // The identity matrix: A1 is 1.
        device.createFloat(abc[row][column], key, caption, none, none, rw)
            ->setValue(row == 1 && column == 0 ? 1.0f : 0.0f);
    };
    // Index 8 is row 2, column 0, the last whole coefficient of part 1. The halves of B2 are
    // created next, and the second loop resumes at index 9, which is B2 itself.
    for (int i = 0; i <= 8; ++i)
        coefficient(i / 4, i % 4);
    device.createInt(calib_b1_fABC21_P0, "calib_b1_fABC21_P0", QString(), 0, 0xFFFF, rw);
    device.createInt(calib_b2_fABC21_P1, "calib_b2_fABC21_P1", QString(), 0, 0xFFFF, rw);
    for (int i = 9; i < 16; ++i)
        coefficient(i / 4, i % 4);
    device.createInt(calib_b2_bCRC, "calib_b2_bCRC", "Checksum CALIB", 0, 0xFF, rw);

    // The rule hangs on the second half because readCalibration requests part 1 first: when P1
    // arrives, P0 has normally been read already.
    device.addReferenceRule(calib_b2_fABC21_P1, [this] { joinB2(); });
}

// Registers three reads and three writes that share two command numbers and differ in block number
// and fields. Two of the hooks keep a pointer to this object, so it must outlive the commands and
// stay where it is.
void OstraMemoryBlocks::addCommands(HartDeviceCommon &device)
{
    using F = CommandField;
    // One layout serves both directions: the same offsets become reply fields for a read and
    // request fields for a write, so the two cannot drift apart.
    const auto blockFields = [this](Block block, bool request) {
        // The block number goes out, and a read's answer must repeat it.
        QVector<F> fields{F::requestConstant(block, 0)};
        if (!request)
            fields.append(F::replyConstant(block, 0));
        const auto item = [request](HParameter *parameter, quint8 wire, int byte, int bits = -1) {
            return request ? F::request(parameter, wire, 8 * byte, bits) : F::reply(parameter, wire, 8 * byte, bits);
        };
        switch (block) {
        case Par:
            addFloats(fields, parFloats(), 1, request);
            // Eleven floats from byte 1 fill bytes 1 to 44, so the first serial number starts at
            // 45 and the second, three bytes on, at 48.
            fields.append(item(calib_par_bSerialNum, WireUnsignedLsbFirst, 45, 24));
            fields.append(item(calib_par_bSenSerialNo, WireUnsignedLsbFirst, 48, 24));
            fields.append(item(calib_par_bUnit, WireUnsigned, 51));
            fields.append(item(calib_par_flHrkLock, WireUnsigned, 52));
            fields.append(item(calib_par_bCRC, WireUnsigned, parChecksumByte));
            break;
        case Calib1:
            addFloats(fields, calib1Floats(), 1, request);
            fields.append(item(calib_b1_bAmpCOEF0, WireUnsigned, 25));
            fields.append(item(calib_b1_bAmpCOEF1, WireUnsigned, 26));
            addFloats(fields, calib1Coefficients(), 27, request);
            // Nine floats from byte 27 end at byte 62, leaving bytes 63 and 64 for half of B2. The
            // half goes high byte first, unlike the floats around it, because splitB2 has already
            // put the float's lowest byte on top.
            fields.append(item(calib_b1_fABC21_P0, WireUnsigned, 63, 16));
            break;
        case Calib2:
            fields.append(item(calib_b2_fABC21_P1, WireUnsigned, 1, 16));
            addFloats(fields, calib2Coefficients(), 3, request);
            fields.append(item(calib_b2_bCRC, WireUnsigned, calibChecksumByte));
            break;
        }
        return fields;
    };

    for (Block block : {Par, Calib1, Calib2}) {
        // Answers carry the block's bytes in reverse, requests do not. Turning the answer round
        // first lets the fields above fit both.
        device.addActionCommand(125, blockFields(block, false))->responseHook =
            [](HartResponse &response, HartCommand &) { return reverseBlock(response.payload); };
    }
    // The checksum is computed from the finished request bytes, so it covers what is really sent,
    // whatever value calib_par_bCRC holds.
    device.addActionCommand(126, blockFields(Par, true))->requestHook = [](HartRequest &request,
                                                                          HartCommand &) {
        stampParChecksum(request.bytes);
        return true;
    };
    // The CALIB checksum travels with part 2 only.
    device.addActionCommand(126, blockFields(Calib1, true));
    // This hook needs the object, unlike the PAR one: the sum also covers part 1, which is not in
    // this request.
    device.addActionCommand(126, blockFields(Calib2, true))->requestHook = [this](HartRequest &request,
                                                                                 HartCommand &) {
        stampCalibChecksum(request.bytes);
        return true;
    };
}

// Command 125 exists three times, so the number alone is ambiguous. The parameter passed along
// picks the block; it must be one that occurs in that block alone, as in the five lookups that
// follow.
HartCommand *OstraMemoryBlocks::parRead(const HartDevice &device) const
{
    return device.findReadCommand(125, calib_par_fPcor);
}

HartCommand *OstraMemoryBlocks::parWrite(const HartDevice &device) const
{
    return device.findWriteCommand(126, calib_par_fPcor);
}

HartCommand *OstraMemoryBlocks::calib1Read(const HartDevice &device) const
{
    return device.findReadCommand(125, calib_b1_fM0);
}

HartCommand *OstraMemoryBlocks::calib1Write(const HartDevice &device) const
{
    return device.findWriteCommand(126, calib_b1_fM0);
}

HartCommand *OstraMemoryBlocks::calib2Read(const HartDevice &device) const
{
    return device.findReadCommand(125, abc[2][2]);
}

HartCommand *OstraMemoryBlocks::calib2Write(const HartDevice &device) const
{
    return device.findWriteCommand(126, abc[2][2]);
}

// Part 2 is requested even when part 1 failed, and either failure gives the one log message and
// false. The two end values are the progress marks reached after each part.
bool OstraMemoryBlocks::readCalibration(HartDeviceCommon &device, int *progress, int firstEnd, int secondEnd,
                                        const QString &failure)
{
    const bool first = device.send(calib1Read(device), progress, firstEnd);
    const bool second = device.send(calib2Read(device), progress, secondEnd);
    if (first && second)
        return true;
    logError(failure, device.portIndexForLog(), device.pollingAddress());
    return false;
}

// Builds the form from the parameters' current values. B2 appears as a whole float and its halves
// are left out, so whoever sends the edited values has to call splitB2 first.
HartActionInputPtr OstraMemoryBlocks::calibrationInput(const HartAction &action, bool groupPerRow) const
{
    HartActionInputPtr input = HartDeviceCommon::newInput(3, action);
    input->addGroup(QStringLiteral("Параметры АЦП"));
    input->addParameter(calib_b1_bAmpCOEF0);
    input->addParameter(calib_b1_bAmpCOEF1);
    input->addGroup(QStringLiteral("Коэффициенты T(Ws)"));
    for (ParameterFloat *parameter : calib1Floats())
        input->addParameter(parameter);
    input->addGroup(QStringLiteral("Коэффициенты P(U)"));
    for (int row = 0; row < 4; ++row) {
        if (groupPerRow)
            input->addGroup(QStringLiteral("ABCDEF%1").arg(row));
        // Walks all sixteen coefficients by row and column, regardless of which memory part holds
        // them.
        for (int column = 0; column < 4; ++column)
            input->addParameter(abc[row][column]);
    }
    return input;
}

// Reads PAR before asking, since the write sends the whole block and fields the user leaves alone
// must hold this device's own values. A failed read or a declined form ends the procedure with
// nothing written.
bool OstraMemoryBlocks::writeServiceParameters(HartDeviceCommon &device, HartAction &action)
{
    int progress = 0;
    if (!device.send(parRead(device), &progress, 100))
        return false;

    HartActionInputPtr input = HartDeviceCommon::newInput(3, action);
    input->addGroup(QStringLiteral("Сенсор"));
    for (HParameter *parameter : std::initializer_list<HParameter *>{
             calib_par_bSenSerialNo, calib_par_fPcor, calib_par_fTcor, calib_par_fPLimMin, calib_par_fPLimMax})
        input->addParameter(parameter);
    input->addGroup(QStringLiteral("Параметры прибора"));
    for (HParameter *parameter : std::initializer_list<HParameter *>{
             calib_par_bSerialNum, calib_par_fPmin, calib_par_fPmax, calib_par_fPoffset, calib_par_fPscale,
             calib_par_fI04, calib_par_fI20, calib_par_fDamp, calib_par_bUnit, calib_par_flHrkLock})
        input->addParameter(parameter);
    if (!device.ask(input))
        return false;

    progress = 0;
    if (!device.send(parWrite(device), &progress, 30))
        return device.readAnewAfter(false);
    // The block holds the serial number, and with it the long address.
    const bool found = device.reidentify(&progress, 60);
    // The block is read back even if the device was not found again, because send stands before
    // found in the condition; success needs both.
    return device.readAnewAfter(device.send(parRead(device), &progress, 100) && found);
}

// Part 1 is sent before part 2, whose checksum covers both. If part 1 fails, part 2 is not sent.
bool OstraMemoryBlocks::writeCalibration(HartDeviceCommon &device, HartAction &action)
{
    int progress = 0;
    // Coefficients that were not just read from this device would be written back as they stand,
    // over its calibration.
    if (!readCalibration(device, &progress, 50, 100, QStringLiteral("Ошибка чтения  калибровочных коэффициентов!")))
        return false;

    if (!device.ask(calibrationInput(action, false)))
        return false;
    {
        // The form changed B2 as one float, while the commands and the checksum take the halves.
        // Without this step the old B2 would be written back. The lock keeps other users of the
        // mutex from seeing one new half beside an old one.
        std::lock_guard<std::mutex> values(device.valueMutex);
        splitB2();
    }

    progress = 0;
    if (!device.send(calib1Write(device), &progress, 20) || !device.send(calib2Write(device), &progress, 40))
        return device.readAnewAfter(false);
    device.wait(100, &progress, 60);
    // Written, but not confirmed by the device read back: a failure.
    return device.readAnewAfter(
        readCalibration(device, &progress, 75, 100, QStringLiteral("Ошибка записи калибровочных коэффициентов!")));
}

// Rebuilds B2 from its halves. For P0 = 0x0000 and P1 = 0x803F the word is 0x0000803F, its bytes
// reversed are 0x3F800000, and B2 becomes 1.0.
void OstraMemoryBlocks::joinB2()
{
    const quint32 word =
        quint32(calib_b1_fABC21_P0->value() & 0xFFFF) << 16 | quint32(calib_b2_fABC21_P1->value() & 0xFFFF);
    // The word's bytes, high first, are the float's bytes least significant first.
    const quint32 bits = (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
    ParameterFloat *b2 = abc[2][1];
    b2->setValue(bitsFloat(bits));
    // No command carries B2 itself, so nothing else would mark it as read; it takes over that
    // state here, as if it had come from the device.
    b2->readState = HParameter::StateRead;
    b2->commit();
    b2->setInitialized(true);
}

// Inverse of joinB2: 1.0 has the bits 0x3F800000, so P0 becomes 0x0000 and P1 becomes 0x803F.
void OstraMemoryBlocks::splitB2()
{
    const quint32 bits = floatBits(abc[2][1]->value);
    const int b0 = bits & 0xFF, b1 = (bits >> 8) & 0xFF, b2 = (bits >> 16) & 0xFF, b3 = bits >> 24;
    // P0 is set before P1, the half with the join rule, so a join at that moment would find a
    // matching pair.
    calib_b1_fABC21_P0->setValue(b0 << 8 | b1);
    calib_b2_fABC21_P1->setValue(b2 << 8 | b3);
}

// Reverses the bytes behind the block number, which stays in byte 0 for the check against the
// requested block.
bool OstraMemoryBlocks::reverseBlock(QByteArray &data)
{
    // Byte 0 and blockBytes more are needed. A shorter answer is refused untouched, as reversing
    // it would run past its end.
    if (data.size() <= blockBytes)
        return false;
    HartProtocol::reverseBytes(data.data() + 1, blockBytes);
    return true;
}

// One's complement of the byte sum modulo 256: 0x10 and 0x20 add up to 0x30 and give 0xCF. The
// caller must keep the range within the array; an empty range gives 0xFF.
quint8 OstraMemoryBlocks::inverseSum(const QByteArray &bytes, int from, int count)
{
    quint8 sum = 0;
    // The inner cast makes each byte unsigned before it is added, as char may be signed.
    for (int i = from; i < from + count; ++i)
        sum = quint8(sum + quint8(bytes[i]));
    return quint8(~sum);
}

void OstraMemoryBlocks::stampParChecksum(QByteArray &data)
{
    if (data.size() <= parChecksumByte)
        return;
    // Sums from byte 1 up to the byte before the checksum, so neither the block number nor the
    // checksum's old value counts.
    data[parChecksumByte] = char(inverseSum(data, 1, parChecksumByte - 1));
}

// Lays both CALIB parts end to end as the checksum sees them, without block numbers or checksum:
// 24 bytes of floats, 2 gains, 36 bytes of coefficients, 4 for B2 and 24 more, 90 in all.
QByteArray OstraMemoryBlocks::calibImage() const
{
    QByteArray image;
    for (const ParameterFloat *value : calib1Floats())
        appendLsbFirst(image, floatBits(value->value), 4);
    appendLsbFirst(image, quint32(calib_b1_bAmpCOEF0->value()), 1);
    appendLsbFirst(image, quint32(calib_b1_bAmpCOEF1->value()), 1);
    for (const ParameterFloat *value : calib1Coefficients())
        appendLsbFirst(image, floatBits(value->value), 4);
    // The halves are appended low byte first here, though they travel high byte first. A plain sum
    // does not depend on byte order, so the checksum is the same; an order-sensitive one would
    // need the wire order.
    appendLsbFirst(image, quint32(calib_b1_fABC21_P0->value()), 2);
    appendLsbFirst(image, quint32(calib_b2_fABC21_P1->value()), 2);
    for (const ParameterFloat *value : calib2Coefficients())
        appendLsbFirst(image, floatBits(value->value), 4);
    return image;
}

// Takes the sum from the parameters, not from the request, so they must not change between the
// sending of part 1 and this call, or the checksum would not match the part already written.
void OstraMemoryBlocks::stampCalibChecksum(QByteArray &data) const
{
    if (data.size() <= calibChecksumByte)
        return;
    const QByteArray image = calibImage();
    data[calibChecksumByte] = char(inverseSum(image, 0, image.size()));
}
