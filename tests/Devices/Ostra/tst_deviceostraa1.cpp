/*
 * Checks the DeviceOstraA1 model without a transmitter, by comparing parameters, command bytes,
 * procedures and menus with fixed expectations. Replies are handed to a command through load(),
 * which decodes them and then applies the device's reference rules; request() goes the other way
 * and turns the current parameter values into bytes. Block replies are made by blockAnswer() in
 * reversed byte order, while block writes are compared in table order. Each test builds a device
 * of its own, so what the tests share is the state behind CommonTexts and Settings, created in
 * initTestCase().
 */
#include "Ostra/deviceostraa1.h"
#include "commontexts.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartmenu.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "settings.h"

#include "menulines.h"

#include <QtTest>
#include <cstring>

namespace {

// Copies the bit pattern with memcpy and shifts out the low byte first, so the result does not
// depend on the byte order of the host. 1.0f has the bits 0x3F800000 and gives 00 00 80 3F.
QByteArray floatLsbFirst(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char(bits >> (8 * i)));
    return bytes;
}

// A block answer as the transmitter sends it: the block number, then the 64 block bytes of the
// table last byte first.
QByteArray blockAnswer(quint8 block, QByteArray table)
{
    // Padding comes before the reversal, so the zeros end up right after the block number and
    // table byte i lands at answer index 64 - i. The table may hold at most 64 bytes; nothing is
    // cut here.
    table.append(QByteArray(64 - table.size(), '\0'));
    std::reverse(table.begin(), table.end());
    return QByteArray(1, char(block)) + table;
}

// Returns the result of the decoding alone, so a test can expect a refusal as well as an
// acceptance. The reference rules run for accepted replies only and so do not derive values from a
// refused one.
bool load(DeviceOstraA1 &device, HartCommand *command, const QByteArray &data)
{
    HartResponse response;
    response.payload = data;
    const bool ok = command->loadResponse(response);
    if (ok)
        command->applyReferenceRules(device.referenceRules);
    return ok;
}

// The bytes reflect the parameter values at the moment of the call, so a test has to set its
// values first.
QByteArray request(HartCommand *command)
{
    HartRequest request;
    command->buildRequest(request);
    return request.bytes;
}

} // namespace

// Qt Test runs the private slots in the order of declaration, with initTestCase() first. A slot
// ending in _data fills the rows for the slot of the same name without that ending, and its column
// names and types have to match the QFETCH calls there.
class TestDeviceOstraA1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void parametersAndLists();
    void commandTable();
    void extendedVersion_data();
    void extendedVersion();
    void statusFlags();
    void blockRead_data();
    void blockRead();
    void parBlockDecodes();
    void parChecksum_data();
    void parChecksum();
    void calibChecksum();
    void splitCoefficient_data();
    void splitCoefficient();
    void joinTakesHalvesLeastSignificantFirst();
    void pressureUnitFollowsRange();
    void procedures();
    void menus_data();
    void menus();
    void responseTexts_data();
    void responseTexts();
};

void TestDeviceOstraA1::initTestCase()
{
    CommonTexts::create();
    // menus() goes through Settings::instance(), so the object has to exist before that test runs.
    Settings::create();
}

void TestDeviceOstraA1::parametersAndLists()
{
    DeviceOstraA1 device;
    // Both names are already set by the constructor, before build().
    QCOMPARE(device.modelName, QString("ОСТРА-А1"));
    QCOMPARE(device.makerName, QString("КАВТОН"));
    device.build();

    QCOMPARE(*device.infoCommon.info_soft_version->name(), QString("Версия ПО HART"));
    QVERIFY(!device.infoCommon.info_prb_response->isWritable());
    QVERIFY(!device.infoCommon.conf_pv_serial_num->isWritable());

    QCOMPARE(int(device.variables[0].code), 246);
    // The variable code is part of the key, which keeps the same field of variables 246, 247 and
    // 248 apart.
    QCOMPARE(device.variables[0].prUnits->key, QByteArray("246varData.prUnits"));
    QCOMPARE(*device.variables[2].prValue->name(), QString("Проценты от диапазона"));
    QCOMPARE(&device.variableByCode(247), &device.variables[1]);
    // The first variable has code 246, yet a lookup of code 0 returns it too, so getting a
    // variable back is no proof that the code exists.
    QCOMPARE(&device.variableByCode(0), &device.variables[0]);
    QVERIFY(device.pressure().prUnits->isWritable());
    QVERIFY(!device.pressure().prDamping->isWritable());
    QVERIFY(device.pressure().prPresicion->isWritable());
    // The comparison is by address: these parameters must share the one pressureUnitList, not hold
    // equal copies of it.
    for (ParameterEnum *units : {device.pressure().prUnits, device.infoCommon.info_pv_range_units,
                                 device.infoCommon.info_pv_limit_units, device.measCommon.prUnitsPV,
                                 device.pressureTrim.prInfoUnits, device.pressureTrim.prTrimPointUnits,
                                 device.pressureTrim.prArchUnitsPoint})
        QCOMPARE(units->items(), &device.pressureUnitList);
    QVERIFY(device.pressureTrim.prArchLowerPoint->isHidden());
    QCOMPARE(device.pressureTrim.prInfoUnits->key, QByteArray("0varTrim.prInfoUnits"));

    const OstraMemoryBlocks &b = device.blocks;
    // The block stores the unit as an index, not as a HART code, hence a separate list. МПа is 2
    // in the block and 237 in prUnits.
    QCOMPARE(b.calib_par_bUnit->items(), &device.pressureUnitIndexList);
    QCOMPARE(b.calib_par_flHrkLock->items(), &device.reedLockList);
    QVERIFY(qIsNaN(b.calib_par_fPcor->value));
    // The serial number takes three bytes in the block, so its largest value is 0xFFFFFF.
    QCOMPARE(b.calib_par_bSerialNum->maximum(), 16777215);
    QCOMPARE(*b.calib_b1_bAmpCOEF0->name(), QString("Усиление АЦП 1 (U) "));
    // The text is the gain while the parameter holds a code: 8 belongs to code 3, and the 1 of the
    // second gain to code 0.
    QCOMPARE(b.calib_b1_bAmpCOEF0->toString(), QString("8"));
    QCOMPARE(*b.calib_b1_bAmpCOEF1->name(), QString("Усиление АЦП 2 (Ws) "));
    QCOMPARE(b.calib_b1_bAmpCOEF1->toString(), QString("1"));
    // The checksum of an untouched device, checked in calibChecksum(), depends on these defaults.
    QCOMPARE(b.calib_b1_fS1->value, 1.0f);
    QCOMPARE(b.calib_b1_fS0->value, 0.0f);
    QCOMPARE(b.abc[1][0]->key, QByteArray("calib_b1_fABC10"));
    QCOMPARE(b.abc[1][0]->value, 1.0f);
    QCOMPARE(*b.abc[2][0]->name(), QString("A2"));
    QCOMPARE(b.abc[2][0]->key, QByteArray("calib_b1_fABC20"));
    QCOMPARE(*b.abc[2][1]->name(), QString("B2"));
    // The four bytes of B2 straddle the two calibration blocks. This parameter holds the whole
    // float; its halves travel as fABC21_P0 at the end of block 1 and fABC21_P1 at the start of
    // block 2.
    QCOMPARE(b.abc[2][1]->key, QByteArray("calib_b2_fABC21_split"));
    QCOMPARE(*b.abc[3][3]->name(), QString("D3"));
    QCOMPARE(b.abc[3][3]->key, QByteArray("calib_b2_fABC33"));

    QCOMPARE(*device.status_mod_current_fixed->name(), QString("Токовый выход в зафиксирован"));
    QVERIFY(!device.status_mod_current_fixed->isWritable());
    QCOMPARE(device.conf_sealed_contact->toString(), QString("разблокирован"));
    QCOMPARE(device.adcGainList.last().text, QString("32"));
}

void TestDeviceOstraA1::commandTable()
{
    DeviceOstraA1 device;
    device.build();
    // Position matters as well as number: 125 and 126 occur three times each, once for each memory
    // block, so the number alone cannot tell them apart. That is why the block accessors are
    // compared with positions 19 to 24 below.
    const QList<int> numbers{43,  44,  0,   3,   14,  15,  38,  34,  35,  40,  42,  45,  46,  136,
                             192, 193, 194, 195, 123, 125, 125, 125, 126, 126, 126, 81,  82,  83};
    // One letter for each entry of numbers. The kind serves as an index into "RWC", so 0 is R, 1
    // is W and 2 is C; the block reads with command 125 count as C.
    const QString kinds = "CWRRRRCWWCCCCCRWRRCCCCCCCCCC";
    QCOMPARE(device.commands.size(), numbers.size());
    for (int i = 0; i < numbers.size(); ++i) {
        QCOMPARE(int(device.commands[i]->number), numbers[i]);
        QCOMPARE(QString("RWC").at(device.commands[i]->kind), kinds.at(i));
    }
    const OstraMemoryBlocks &b = device.blocks;
    QCOMPARE(b.parRead(device), device.commands[19]);
    QCOMPARE(b.calib1Read(device), device.commands[20]);
    QCOMPARE(b.calib2Read(device), device.commands[21]);
    QCOMPARE(b.parWrite(device), device.commands[22]);
    QCOMPARE(b.calib1Write(device), device.commands[23]);
    QCOMPARE(b.calib2Write(device), device.commands[24]);

    // The guard byte goes out, but never into the exchange log.
    for (quint16 number : {123, 136}) {
        HartCommand *command = device.findCommand(number);
        QCOMPARE(request(command), QByteArray(1, char(DeviceOstraA1::factoryGuardByte)));
        QCOMPARE(command->secretRequestBytes(), QBitArray(1, true));
    }
    // Writing the pressure unit sends its HART code.
    device.pressure().prUnits->setValue(237);
    QCOMPARE(request(device.findCommand(44)), QByteArray::fromHex("ED"));
    // A block read sends nothing but the block number: 0 for PAR, 2 for the second calibration
    // part.
    QCOMPARE(request(b.parRead(device)), QByteArray::fromHex("00"));
    QCOMPARE(request(b.calib2Read(device)), QByteArray::fromHex("02"));
}

void TestDeviceOstraA1::extendedVersion_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hidden");

    // The second number is padded to two digits but may take three: 0x05 becomes 05, and 0x75,
    // which is 117, stays 117.
    QTest::newRow("1.05") << QByteArray::fromHex("0105") << "1.05" << false;
    QTest::newRow("2.117") << QByteArray::fromHex("0275") << "2.117" << false;
    QTest::newRow("10.00") << QByteArray::fromHex("0A00") << "10.00" << false;
    // Firmware without the extended version: the text is hidden and keeps what it had.
    QTest::newRow("no version bytes") << QByteArray() << "" << true;
}

void TestDeviceOstraA1::extendedVersion()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    QFETCH(bool, hidden);

    DeviceOstraA1 device;
    device.build();
    // The empty reply must load successfully too; the lack of a version shows in the hidden,
    // uninitialized text and not in a failed load.
    QVERIFY(load(device, device.findCommand(195), reply));
    QCOMPARE(device.info_soft_version_ext_text->toString(), text);
    QCOMPARE(device.info_soft_version_ext_text->isHidden(), hidden);
    QCOMPARE(device.info_soft_version_ext_text->isInitialized(), !hidden);
}

void TestDeviceOstraA1::statusFlags()
{
    DeviceOstraA1 device;
    device.build();
    // Two bits are set, 0x08 in the first byte and 0x01 in the second, so two of the twelve flags
    // must come out as 1.
    QVERIFY(load(device, device.findCommand(194), QByteArray::fromHex("0801")));
    const QList<ParameterEnum *> flags{
        device.status_mod_press_under_adc_limit,  device.status_mod_press_over_adc_limit,
        device.status_mod_temper_under_adc_limit, device.status_mod_temper_over_adc_limit,
        device.status_mod_press_under_diapason,   device.status_mod_press_over_diapason,
        device.status_mod_temper_under_limit,     device.status_mod_temper_over_limit,
        device.status_mod_memory_calib_corrupt,   device.status_mod_current_fixed,
        device.status_mod_current_saturated,      device.status_mod_memory_settings_corrupt};
    QStringList set;
    for (ParameterEnum *flag : flags) {
        // Clear flags must be marked as read too, otherwise a 0 from the device would look like a
        // flag that was not updated.
        QCOMPARE(flag->readState, quint8(HParameter::StateRead));
        if (flag->value() == 1)
            set << *flag->name();
    }
    QCOMPARE(set, (QStringList{"Давление ниже предела АЦП", "Заводские настройки повреждены"}));
}

void TestDeviceOstraA1::blockRead_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");

    // Each byte holds its own position counted from 1, so a decoded value tells which table bytes
    // it came from.
    QByteArray table(64, '\0');
    for (int i = 0; i < 64; ++i)
        table[i] = char(i + 1);
    QTest::newRow("65 bytes") << 1 << blockAnswer(1, table) << true;
    // Surplus bytes are ignored, and the decoded values must be the same as without them.
    QTest::newRow("more than 65 bytes") << 1 << blockAnswer(1, table) + QByteArray(3, '\x77') << true;
    // One byte short is enough to refuse the whole answer, although the byte for bAmpCOEF0 is
    // present at index 40 (64 - 24).
    QTest::newRow("64 bytes") << 1 << blockAnswer(1, table).left(64) << false;
    QTest::newRow("block number only") << 1 << QByteArray(1, '\1') << false;
    // The first byte must name the requested block, or values of block 2 would be stored as
    // coefficients of block 1.
    QTest::newRow("another block's answer") << 1 << blockAnswer(2, table) << false;
}

// Bytes 1 to 64 of the answer are turned around before the items decode them.
void TestDeviceOstraA1::blockRead()
{
    QFETCH(int, block);
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);

    DeviceOstraA1 device;
    device.build();
    const OstraMemoryBlocks &b = device.blocks;
    HartCommand *read = block == 1 ? b.calib1Read(device) : b.calib2Read(device);
    QCOMPARE(load(device, read, reply), accepted);
    if (accepted) {
        // Table bytes 25, 26 and 63-64 (high first) after the reversal.
        QCOMPARE(int(b.calib_b1_bAmpCOEF0->value()), 25);
        QCOMPARE(int(b.calib_b1_bAmpCOEF1->value()), 26);
        QCOMPARE(b.calib_b1_fABC21_P0->value(), 63 << 8 | 64);
        QCOMPARE(b.calib_b1_fM0->readState, quint8(HParameter::StateRead));
    } else {
        // A refused answer leaves the default code 3 in place, and only the read state tells of
        // the failure.
        QCOMPARE(int(b.calib_b1_bAmpCOEF0->value()), 3);
        QCOMPARE(b.calib_b1_fM0->readState, quint8(HParameter::StateFailed));
    }
}

void TestDeviceOstraA1::parBlockDecodes()
{
    DeviceOstraA1 device;
    device.build();
    // In table order: eleven floats in 44 bytes, two of them given and nine zero, then two serial
    // numbers of three bytes each, unit, lock and checksum. That makes 53 bytes, and blockAnswer()
    // pads them to 64.
    QByteArray table = floatLsbFirst(1.5f) + floatLsbFirst(-2.0f);
    table.append(QByteArray(36, '\0'));
    // Integers are stored low byte first: 56 34 12 reads as 0x123456 and 03 02 01 as 0x010203.
    table += QByteArray::fromHex("563412") + QByteArray::fromHex("030201") + QByteArray::fromHex("0201EE");
    const QByteArray answer = blockAnswer(0, table);
    // The first float arrives last, most significant byte first.
    QCOMPARE(answer.right(4), QByteArray::fromHex("3FC00000"));

    QVERIFY(load(device, device.blocks.parRead(device), answer));
    const OstraMemoryBlocks &b = device.blocks;
    QCOMPARE(b.calib_par_fPcor->value, 1.5f);
    QCOMPARE(b.calib_par_fTcor->value, -2.0f);
    QCOMPARE(b.calib_par_fPmin->value, 0.0f);
    QCOMPARE(b.calib_par_bSerialNum->value(), 0x123456);
    QCOMPARE(b.calib_par_bSenSerialNo->value(), 0x010203);
    QCOMPARE(b.calib_par_bUnit->toString(), QString("МПа"));
    QCOMPARE(b.calib_par_flHrkLock->toString(), QString("заблокирован"));
    // The stored checksum is shown as it came. The 52 bytes before it sum to 0x264, which would
    // give 0x9B, and the answer with 0xEE still loads.
    QCOMPARE(b.calib_par_bCRC->value(), 0xEE);
}

void TestDeviceOstraA1::parChecksum_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("checksum");

    QTest::newRow("all zero") << QByteArray(52, '\0') << 0xFF;
    // Eighteen bytes 0xFF and one 0x46 sum to 0x1234; the low byte 0x34 counts.
    QByteArray sum(52, '\0');
    for (int i = 0; i < 18; ++i)
        sum[i] = char(0xFF);
    sum[18] = char(0x46);
    // Inverting 0x34 gives 0xCB; the upper byte 0x12 is dropped.
    QTest::newRow("sum 0x1234") << sum << 0xCB;
}

void TestDeviceOstraA1::parChecksum()
{
    QFETCH(QByteArray, block);
    QFETCH(int, checksum);

    // Block number, 52 data bytes and the checksum place at index 53. The filler 0x55 there must
    // be overwritten and must not enter the sum.
    QByteArray data = QByteArray(1, '\0') + block + QByteArray(1, '\x55');
    OstraMemoryBlocks::stampParChecksum(data);
    QCOMPARE(int(quint8(data[53])), checksum);
    QCOMPARE(data.mid(1, 52), block);

    // A write of all zeros: the block number, 52 zero bytes and the checksum in place of the
    // value the parameter held.
    DeviceOstraA1 device;
    device.build();
    OstraMemoryBlocks &b = device.blocks;
    // The floats need setting because they do not all start at zero: fPcor begins as NaN. The
    // remaining fields are left alone, and the zero bytes expected below show that they start at
    // 0.
    for (ParameterFloat *value :
         {b.calib_par_fPcor, b.calib_par_fTcor, b.calib_par_fPmin, b.calib_par_fPmax, b.calib_par_fPLimMin,
          b.calib_par_fPLimMax, b.calib_par_fPoffset, b.calib_par_fPscale, b.calib_par_fI04, b.calib_par_fI20,
          b.calib_par_fDamp})
        value->setValue(0.0f);
    // This old value must not go out: the checksum is computed while the request is built.
    b.calib_par_bCRC->setValue(0x12);
    const QByteArray written = request(b.parWrite(device));
    QCOMPARE(written.size(), 54);
    QCOMPARE(written.left(53), QByteArray(53, '\0'));
    QCOMPARE(int(quint8(written[53])), 0xFF);
}

// The checksum goes with part 2 and covers both parts as they are written.
void TestDeviceOstraA1::calibChecksum()
{
    DeviceOstraA1 device;
    device.build();
    OstraMemoryBlocks &b = device.blocks;
    const QByteArray initial = b.calibImage();
    QCOMPARE(initial.size(), OstraMemoryBlocks::calibImageSize);
    // S1 and A1 are 1.0 (00 00 80 3F each), the gains 3 and 0: 0x181, inverted low byte 0x7E.
    QCOMPARE(int(quint8(request(b.calib2Write(device))[27])), 0x7E);

    b.calib_b1_fM0->setValue(-123.456f);
    b.calib_b1_bAmpCOEF1->setValue(5);
    b.abc[2][0]->setValue(3.25e-7f);
    // The halves go out exactly as set here. Building a write does not derive them from abc[2][1],
    // so after a change of B2 splitB2() has to run before the blocks are written.
    b.calib_b1_fABC21_P0->setValue(0xABCD);
    b.calib_b2_fABC21_P1->setValue(0x1234);
    b.abc[3][3]->setValue(1e30f);
    const QByteArray part1 = request(b.calib1Write(device));
    const QByteArray part2 = request(b.calib2Write(device));
    // 65 is the block number and 64 table bytes; 28 is the block number, the remaining 26 table
    // bytes and the checksum.
    QCOMPARE(part1.size(), 65);
    QCOMPARE(part2.size(), 28);
    // A write is in table order, with the low byte of fM0 right after the block number. The
    // reversal applies to read answers only.
    QCOMPARE(part1.left(5), QByteArray::fromHex("01") + floatLsbFirst(-123.456f));
    QCOMPARE(part1.mid(63, 2), QByteArray::fromHex("ABCD"));
    QCOMPARE(part2.left(3), QByteArray::fromHex("021234"));
    // mid(1) drops the block numbers, which are not summed, and the length 26 stops short of the
    // checksum itself: 64 + 26 = 90 bytes.
    const quint8 expected = OstraMemoryBlocks::inverseSum(part1.mid(1) + part2.mid(1, 26), 0, 90);
    QCOMPARE(quint8(part2[27]), expected);
    QCOMPARE(OstraMemoryBlocks::inverseSum(b.calibImage(), 0, 90), expected);
}

void TestDeviceOstraA1::splitCoefficient_data()
{
    QTest::addColumn<float>("b2");
    QTest::addColumn<int>("p0");
    QTest::addColumn<int>("p1");
    // P0 takes the two low bytes of the float and P1 the two high ones, in stored order. 1.0f is
    // stored as 00 00 80 3F, hence 0x0000 and 0x803F.
    QTest::newRow("1.0") << 1.0f << 0x0000 << 0x803F;
    QTest::newRow("-2.5") << -2.5f << 0x0000 << 0x20C0;
    // The bits 0x40490FDB are stored as DB 0F 49 40. Four different bytes make this row notice
    // swapped halves as well as swapped bytes within a half.
    QTest::newRow("pi") << 3.14159274f << 0xDB0F << 0x4940;
}

void TestDeviceOstraA1::splitCoefficient()
{
    QFETCH(float, b2);
    QFETCH(int, p0);
    QFETCH(int, p1);

    DeviceOstraA1 device;
    device.build();
    OstraMemoryBlocks &b = device.blocks;
    b.abc[2][1]->setValue(b2);
    b.splitB2();
    QCOMPARE(b.calib_b1_fABC21_P0->value(), p0);
    QCOMPARE(b.calib_b2_fABC21_P1->value(), p1);

    // Read back from the two blocks, the halves make the same float.
    b.abc[2][1]->setValue(0.0f);
    QByteArray table(64, '\0');
    // Block 2 starts with P1, high byte first. P0 is not part of it and is still held from
    // splitB2(), so both halves are there for the join.
    table[0] = char(p1 >> 8);
    table[1] = char(p1 & 0xFF);
    // There is no call of joinB2() here: loading block 2 through load() has to rebuild the float
    // by itself.
    QVERIFY(load(device, b.calib2Read(device), blockAnswer(2, table)));
    QCOMPARE(b.abc[2][1]->value, b2);
    QCOMPARE(b.abc[2][1]->readState, quint8(HParameter::StateRead));
    QVERIFY(b.abc[2][1]->isInitialized());
    QVERIFY(!b.abc[2][1]->isChanged());
}

void TestDeviceOstraA1::joinTakesHalvesLeastSignificantFirst()
{
    DeviceOstraA1 device;
    device.build();
    // P0 = 0x3F80 with P1 = 0 are the float's two lowest bytes: a tiny number, not 1.0.
    OstraMemoryBlocks &b = device.blocks;
    // The stored bytes are 3F 80 00 00, so the bits are 0x0000803F, a denormal of 32831 * 2^-149,
    // about 4.6e-41.
    b.calib_b1_fABC21_P0->setValue(0x3F80);
    b.calib_b2_fABC21_P1->setValue(0);
    b.joinB2();
    QVERIFY(qAbs(b.abc[2][1]->value - 4.6e-41f) < 1e-42f);
}

// A range unit read from the device is copied into the pressure unit without marking it changed.
void TestDeviceOstraA1::pressureUnitFollowsRange()
{
    DeviceOstraA1 device;
    device.build();
    HartCommand *command15 = device.findCommand(15);
    // Only the third of the sixteen bytes is not zero: the range unit 0xED, which is 237.
    QVERIFY(load(device, command15, QByteArray::fromHex("0000ED") + QByteArray(13, '\0')));
    ParameterEnum *unit = device.pressure().prUnits;
    QCOMPARE(int(unit->value()), 237);
    QCOMPARE(unit->readState, quint8(HParameter::StateRead));
    QVERIFY(!unit->isChanged());
    QCOMPARE(*device.infoCommon.info_pv_range_val_hi->unitText, QString("МПа"));
}

void TestDeviceOstraA1::procedures()
{
    DeviceOstraA1 device;
    device.build();
    QStringList names;
    for (const HartAction *action : device.actions)
        names << action->name;
    // The common procedures come first in the list; skipping them leaves the model's own ones,
    // whose order is checked too.
    QCOMPARE(names.mid(HartDeviceCommon::CommonActionCount),
             (QStringList{"Установка нуля", "Восстановить заводскую конфигурацию", "Запись серийного номера",
                          "Сохранить заводскую конфигурацию", "Подстройка переменной «Давление»",
                          "Запись сервисных параметров", "Запись калибровочных коэффициентов"}));
    QCOMPARE(device.serialNumberAction, device.actionSerialNumber);
    QCOMPARE(device.serialNumberParameter, device.blocks.calib_par_bSerialNum);
    // The trim of device variable 0 has no command 80.
    QCOMPARE(int(device.pressureTrim.code), 0);
    // A null command80 is a normal state of a trim, so code that uses it has to test the pointer.
    QVERIFY(!device.pressureTrim.command80);
}

void TestDeviceOstraA1::menus_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("normal") << false;
    QTest::newRow("extended") << true;
}

void TestDeviceOstraA1::menus()
{
    QFETCH(bool, extended);
    // The mode must be set before build(), which lays out the menus by it. It is reset ahead of
    // the first check because a failing QCOMPARE leaves the function at once, and the mode would
    // then carry over into later tests.
    Settings::instance()->extendedMode = extended;
    DeviceOstraA1 device;
    device.build();
    Settings::instance()->extendedMode = false;

    QStringList names;
    for (const HartMenu *menu : device.menus)
        names << menu->name;
    QCOMPARE(names, (QStringList{"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Переменные"}));
    const QString info = "infoCommon.";

    const QStringList configuration =
             QStringList{"#Сенсор"} +
                 prefixed(info, {"conf_pv_serial_num", "info_write_protect", "info_pv_damping"}) +
                 QStringList{"246varData.prUnits", "conf_sealed_contact"} +
                 prefixed(info, {"info_pv_limit_utl", "info_pv_limit_ltl", "info_pv_min_spawn"}) +
                 QStringList{"#Токовый выход"} +
                 prefixed(info, {"info_pv_range_val_hi", "info_pv_range_val_lo", "info_pv_range_units",
                                 "info_pv_transf_func"}) +
                 QStringList{"!Подстройка тока", "!Восстановить заводскую конфигурацию", "#Фиксированный ток",
                             "!Меню режима фиксированного тока", "dataCommonActions.prFixedCurrentMode",
                             "dataCommonActions.prFixedCurrentValue"};
    QCOMPARE(menuLines(device.menus[0]), configuration);

    QStringList service = QStringList{"#Сервисные функции"} +
                          prefixed(info, {"info_write_protect", "info_hart_version"}) +
                          QStringList{"!Перезагрузить устройство", "!Подстройка переменной «Давление»"};
    // Extended mode appends these six lines and leaves the ones before them as they are.
    if (extended)
        service << "!Записать заводские параметры из файла"
                << "!Сохранить заводскую конфигурацию"
                << "#Калибровка"
                << "!Запись серийного номера"
                << "!Запись сервисных параметров"
                << "!Запись калибровочных коэффициентов";
    QCOMPARE(menuLines(device.menus[1]), service);

    const QStringList information =
             QStringList{"#Устройство"} +
                 prefixed(info, {"info_device_type", "info_manufacture_id", "info_device_type_text",
                                 "info_manufacture_id_text", "info_device_max_var", "info_prb_request",
                                 "info_prb_response"}) +
                 QStringList{"#Сенсор"} +
                 prefixed(info, {"info_pv_serial_num", "info_pv_limit_utl", "info_pv_limit_ltl",
                                 "info_pv_min_spawn", "info_pv_limit_units"}) +
                 QStringList{"#Версия"} + prefixed(info, {"info_serial_number", "info_device_version"}) +
                 QStringList{"info_soft_version_ext_text"} +
                 prefixed(info, {"info_soft_version", "info_hard_version"}) + QStringList{"#Токовый выход"} +
                 prefixed(info, {"info_out_profile", "info_phys_signal", "info_pv_transf_func",
                                 "info_pv_alarm_code"});
    QCOMPARE(menuLines(device.menus[2]), information);

    const QStringList statuses = menuLines(device.menus[3]);
    // A caption with eight rows, a caption with twelve flags, and a caption with one procedure: 24
    // lines. The second group therefore starts at index 9.
    QCOMPARE(statuses.size(), 1 + 8 + 1 + 12 + 2);
    QCOMPARE(statuses[0], QString("#Статус устройства"));
    const QStringList extendedStatus =
             QStringList{"#Расширенный статус"} +
                 prefixed("status_mod_", {"press_under_adc_limit", "press_over_adc_limit", "temper_under_adc_limit",
                                          "temper_over_adc_limit", "press_under_diapason", "press_over_diapason",
                                          "temper_under_limit", "temper_over_limit", "memory_calib_corrupt",
                                          "current_fixed", "current_saturated", "memory_settings_corrupt"}) +
                 QStringList{"#Служебные", "!Перезагрузить устройство"};
    QCOMPARE(statuses.mid(9), extendedStatus);

    QCOMPARE(menuLines(device.menus[4]),
             (QStringList{"#Значения", "measCommon.prValueVI", "measCommon.prValuePV", "measCommon.prValueSV",
                          "measCommon.prValueTV", "!Установка нуля", "246varData.prPresicion",
                          "247varData.prPresicion", "248varData.prPresicion"}));
}

void TestDeviceOstraA1::responseTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("122/6") << 122 << 6 << 1 << "Device-Specific Command Error";
    QTest::newRow("123/9") << 123 << 9 << 1 << "Write Error";
    QTest::newRow("126/5") << 126 << 5 << 1 << "Too few data bytes received";
    QTest::newRow("126/7") << 126 << 7 << 1 << "Устройство в режиме защиты от записи";
    QTest::newRow("126/33") << 126 << 33 << 1 << "Инициирован отложенный ответ";
    QTest::newRow("136/9") << 136 << 9 << 1 << "Restore Failed";
    QTest::newRow("193/6") << 193 << 6 << 1 << "Device-Specific Command Error";
    QTest::newRow("195/64") << 195 << 64 << 2 << "Target device does not support expand version read";
}

void TestDeviceOstraA1::responseTexts()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(int, kind);
    QFETCH(QString, text);

    DeviceOstraA1 device;
    device.build();
    // A bare command with just a number is enough, since the texts are chosen by number and not
    // through device.commands. Command 122 has texts although commandTable() does not list it.
    HartCommand probe{quint16(command)};
    const QList<HartResponseCode> codes = device.deviceResponseCodes(probe);
    const auto found = std::find_if(codes.begin(), codes.end(),
                                    [code](const HartResponseCode &entry) { return entry.code == code; });
    // This has to precede the dereference below; on failure QVERIFY returns, and the end iterator
    // is not touched.
    QVERIFY(found != codes.end());
    QCOMPARE(int(found->kind), kind);
    QCOMPARE(found->text, text);
    QVERIFY(device.deviceResponseCodes(HartCommand{43}).isEmpty());
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc output is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDeviceOstraA1)
#include "tst_deviceostraa1.moc"
