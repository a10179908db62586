#pragma once

#include "hartactioninput.h"
#include "listitem.h"

#include <QByteArray>
#include <QList>

class HartAction;
class HartCommand;
class HartDevice;
class HartDeviceCommon;
class ParameterEnum;
class ParameterFloat;
class ParameterInt;

// The two raw memory blocks of the maker's pressure transmitters: the factory parameters (PAR,
// block 0) and the calibration coefficients (CALIB, blocks 1 and 2). Command 125 reads a block,
// command 126 writes it; there is one command object per block, found by a parameter of the
// block. The transmitter sends the 64 bytes of a block last byte first, so every read reverses
// them before the items decode; writes go in table order with an inverted byte sum as checksum.
//
// Coefficient B2 (row 2, column 1 of the P(U) matrix) lies across the two CALIB blocks: its first
// two bytes end block 1, its last two begin block 2. The user edits it as one float.
//
// The device owns the parameters. Procedures and rules run on the port thread under the device's
// value lock where they touch values; the hooks run inside the command's own locking.
struct OstraMemoryBlocks
{
    // Captions of the P(U) coefficients: "A0".."D3" or "ABC00".."ABC33".
    enum CoefficientNames
    {
        LetterNames,
        IndexNames
    };

    struct Lists
    {
        QList<ListItem> *unitIndexes; // pressureUnitIndexList
        QList<ListItem> *reedSwitch;
        QList<ListItem> *adcGain;
    };

    static constexpr int blockBytes = 64;
    static constexpr int parChecksumByte = 53;
    static constexpr int calibChecksumByte = 27;
    static constexpr int calibImageSize = 90;

    OstraMemoryBlocks() = default;
    OstraMemoryBlocks(const OstraMemoryBlocks &) = delete;
    OstraMemoryBlocks &operator=(const OstraMemoryBlocks &) = delete;

    // The sixteen PAR parameters, then the twenty-seven CALIB parameters with their initial values,
    // and the rule that joins B2 after a read of CALIB block 2.
    void createParameters(HartDeviceCommon &device, const Lists &lists, CoefficientNames names);
    // Three commands 125 (blocks 0, 1, 2), then three commands 126, with their hooks.
    void addCommands(HartDeviceCommon &device);

    HartCommand *parRead(const HartDevice &device) const;
    HartCommand *parWrite(const HartDevice &device) const;
    HartCommand *calib1Read(const HartDevice &device) const;
    HartCommand *calib1Write(const HartDevice &device) const;
    HartCommand *calib2Read(const HartDevice &device) const;
    HartCommand *calib2Write(const HartDevice &device) const;

    // Both CALIB parts read, the second asked for even when the first failed; unless both came,
    // the failure text goes to the log (error level) and the result is false.
    bool readCalibration(HartDeviceCommon &device, int *progress, int firstEnd, int secondEnd,
                         const QString &failure);
    // The window of a calibration write: ADC gains, T(Ws) and P(U) coefficients, the latter under
    // one heading or under one per matrix row ("ABCDEF0".."ABCDEF3").
    HartActionInputPtr calibrationInput(const HartAction &action, bool groupPerRow) const;
    // The service procedure of the PAR block: read it, let the user edit it, write it, find the
    // device again under the serial number the block holds, and read the block back.
    bool writeServiceParameters(HartDeviceCommon &device, HartAction &action);
    // The calibration procedure: read both CALIB parts, let the user edit the coefficients, write
    // both parts and read them back; a part not read before or not confirmed after fails it.
    bool writeCalibration(HartDeviceCommon &device, HartAction &action);

    // B2 from its two halves as read: P0 high, P1 low, the word's bytes reversed are the float.
    void joinB2();
    // B2 into its halves before a write; the inverse of joinB2.
    void splitB2();

    // The read hook: an answer must carry the block number and 64 block bytes; these are turned
    // into table order.
    static bool reverseBlock(QByteArray &data);
    // The PAR write hook: byte 53 becomes the inverted sum of bytes 1 to 52.
    static void stampParChecksum(QByteArray &data);
    // The CALIB image the checksum covers: both parts' values, serialised least significant byte
    // first.
    QByteArray calibImage() const;
    // The CALIB part 2 write hook: byte 27 becomes the inverted sum of the image.
    void stampCalibChecksum(QByteArray &data) const;
    static quint8 inverseSum(const QByteArray &bytes, int from, int count);

    // PAR, block 0.
    ParameterFloat *calib_par_fPcor = nullptr;
    ParameterFloat *calib_par_fTcor = nullptr;
    ParameterFloat *calib_par_fPmin = nullptr;
    ParameterFloat *calib_par_fPmax = nullptr;
    ParameterFloat *calib_par_fPLimMin = nullptr;
    ParameterFloat *calib_par_fPLimMax = nullptr;
    ParameterFloat *calib_par_fPoffset = nullptr;
    ParameterFloat *calib_par_fPscale = nullptr;
    ParameterFloat *calib_par_fI04 = nullptr;
    ParameterFloat *calib_par_fI20 = nullptr;
    ParameterFloat *calib_par_fDamp = nullptr;
    ParameterInt *calib_par_bSerialNum = nullptr;
    ParameterInt *calib_par_bSenSerialNo = nullptr;
    ParameterEnum *calib_par_bUnit = nullptr;
    ParameterEnum *calib_par_flHrkLock = nullptr;
    ParameterInt *calib_par_bCRC = nullptr;

    // CALIB, block 1.
    ParameterFloat *calib_b1_fM0 = nullptr;
    ParameterFloat *calib_b1_fM1 = nullptr;
    ParameterFloat *calib_b1_fS0 = nullptr;
    ParameterFloat *calib_b1_fS1 = nullptr;
    ParameterFloat *calib_b1_fS2 = nullptr;
    ParameterFloat *calib_b1_fS3 = nullptr;
    ParameterEnum *calib_b1_bAmpCOEF0 = nullptr;
    ParameterEnum *calib_b1_bAmpCOEF1 = nullptr;
    // The P(U) matrix by row and column: A, B, C, D of rows 0 to 3. Entry [2][1] is B2, the
    // joined float "calib_b2_fABC21_split" that no command carries.
    ParameterFloat *abc[4][4] = {};
    ParameterInt *calib_b1_fABC21_P0 = nullptr;
    // CALIB, block 2.
    ParameterInt *calib_b2_fABC21_P1 = nullptr;
    ParameterInt *calib_b2_bCRC = nullptr;

private:
    QList<ParameterFloat *> parFloats() const;
    QList<ParameterFloat *> calib1Floats() const;
    QList<ParameterFloat *> calib1Coefficients() const;
    QList<ParameterFloat *> calib2Coefficients() const;
};
