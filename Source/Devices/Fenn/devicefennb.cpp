/*
 * Describes a dual-input HART transmitter by handing most of the building to the shared family
 * code, and adds five graduation procedures: four for input ranges and one for the current output.
 * A procedure reads the device's settings, changes them for the measurement, computes new
 * coefficients, lets the operator confirm them and writes them. Every changed setting has a hold
 * that is armed just before the change is sent and puts the old value back on whichever way the
 * procedure ends. Parameter values are copied and set under valueMutex in short blocks, which end
 * before a command is sent or a dialog is shown.
 */
#include "devicefennb.h"

#include "commontexts.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartmodehold.h"
#include "modellog.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parametertime.h"

#include <QElapsedTimer>
#include <cmath>
#include <iterator>
#include <mutex>

DeviceFennB::DeviceFennB()
{
    modelName = QStringLiteral("КАВТОН-ФЕНН Б-Ex");
    makerName = QStringLiteral("КАВТОН");
}

// Returns a reference into the variables array, so the procedures work on the device's own record.
DeviceParameterVariable &DeviceFennB::findVariable(int code)
{
    return *variableByCode(variables, code);
}

// Both ends belong to the range: with nominal 1 and tolerance 0.1, 1.05 passes and 1.2 does not. A
// value that is no number passes too, since both comparisons are then false; that is why the
// callers test isnan first.
bool DeviceFennB::checkTolerance(long double value, long double nominal, long double tolerance)
{
    const long double lower = nominal - tolerance;
    const long double upper = nominal + tolerance;
    return !(lower > value) && !(value > upper);
}

void DeviceFennB::buildListItems()
{
    HartDeviceCommon::buildListItems();
    DualInputFamily::buildLists(*this, lists, DualInputModel::FennB);
}

void DeviceFennB::buildParameters()
{
    HartDeviceCommon::buildParameters();
    DualInputFamily::buildParameters(*this, lists, dual, variables.data(), variables.size(), DualInputModel::FennB);
}

void DeviceFennB::buildCommands()
{
    HartDeviceCommon::buildCommands();
    DualInputFamily::buildCommands(*this, dual, variables.data(), variables.size(), DualInputModel::FennB);
}

QList<HartResponseCode> DeviceFennB::deviceResponseCodes(const HartCommand &command) const
{
    return DualInputFamily::responseCodes(command.number, DualInputModel::FennB);
}

// The family's part runs first, then the graduation parameters are built, and last come the
// actions that need both when they run.
void DeviceFennB::buildActions()
{
    HartDeviceCommon::buildActions();
    DualInputFamily::buildActions(*this, dual, actions, variables.data(), variables.size(), DualInputModel::FennB);
    graduation.build(*this);
    actions.actionGraduationOutput = addAction(QStringLiteral("Градуировка аналогового выхода 4...20 мА"),
                                               [this](HartAction &action) { return graduateOutput(action); });
    // The order of these slots, of the names and of inputRanges must be the same, since one index
    // picks from all three. Index 1, for example, stands for R 0...4000 in each of them.
    HartAction **inputs[] = {&actions.actionGraduationR400, &actions.actionGraduationR4000,
                             &actions.actionGraduationU100, &actions.actionGraduationU1000};
    const char *names[] = {"Градуировка R 0...400 Ом", "Градуировка R 0...4000 Ом", "Градуировка U 0...100 мВ",
                           "Градуировка U 0...1000 мВ"};
    // The index is captured by value, because the action runs long after the loop has ended.
    for (int range = 0; range < 4; ++range)
        *inputs[range] = addAction(QString::fromUtf8(names[range]),
                                   [this, range](HartAction &action) { return graduateInput(action, range); });
}

void DeviceFennB::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DualInputFamily::buildMenus(*this, dual, actions, variables.data(), variables.size(), DualInputModel::FennB);
}

namespace {

constexpr qint16 standardProfile = 150;
// The same code switches off the three diagnostics as well as the input and output corrections.
constexpr qint16 switchedOff = 170;
constexpr qint16 singleSensor = 1;
constexpr float measuringDamping = 10.0f;
// The output is held at this current while an input is measured; it is the middle of 4...20 mA.
constexpr float measuringCurrent = 12.0f;
// The coefficients an output stage of this type has when it needs no correction, and how far a
// graduation may move them.
constexpr long double nominalGain = 2608.165559L;
// A computed gain is accepted from 2436.165559 to 2780.165559.
constexpr long double gainTolerance = 172.0L;
constexpr long double nominalOffset = -5.81855861L;
// A computed offset is accepted from -2613.81855861 to 2602.18144139.
constexpr long double offsetTolerance = 2608.0L;

// What differs between the four input graduations. The parameters are given as pointers to
// members, so one constant table serves any device object.
struct InputRange
{
    ParameterFloat *DualInputParameters::*coefficient;
    ParameterFloat *DeviceFennBGraduation::*reference;
    qint16 probeType;
    qint16 wiring;
};

// Indexed by the range number that buildActions binds to each action.
const InputRange inputRanges[] = {
    {&DualInputParameters::prCalibCoeffR400, &DeviceFennBGraduation::prRefR400, 1, 4},
    {&DualInputParameters::prCalibCoeffR4000, &DeviceFennBGraduation::prRefR4000, 242, 4},
    {&DualInputParameters::prCalibCoeffU100, &DeviceFennBGraduation::prRefU100, 129, 2},
    {&DualInputParameters::prCalibCoeffU1000, &DeviceFennBGraduation::prRefU1000, 243, 2},
};

// A pause as the operator typed it; below 2 ms it is no pause.
qint64 pauseMs(const ParameterTime *pause)
{
    // An invalid time counts as zero and so ends up as 1 ms; an entry of 1.5 s gives 1500.
    const qint64 ms = pause->value().isValid() ? pause->value().msecsSinceStartOfDay() : 0;
    return ms < 2 ? 1 : ms;
}

} // namespace

// Compares the mean reading of one input range with the operator's reference value and scales the
// range's coefficient by their ratio. Returns true when the computed coefficient was within limits
// and written, and all settings went back.
bool DeviceFennB::graduateInput(HartAction &action, int range)
{
    using DualInputFamily::confirm;
    using DualInputFamily::settingHold;
    // The range is checked before it is used as an index into the table.
    if (!handler || range < 0 || range >= int(std::size(inputRanges)))
        return false;
    const InputRange &r = inputRanges[range];
    ParameterFloat *coefficient = dual.*(r.coefficient);
    ParameterFloat *reference = graduation.*(r.reference);
    DualInputParameters &p = dual;

    HartActionInputPtr input = newInput(9, action);
    input->addParameter(reference);
    input->addParameter(graduation.prPauseIn);
    // The dialog comes before any exchange with the device, so cancelling here leaves nothing to
    // undo.
    if (!confirm(*this, input, HartActionInput::KeySet))
        return false;

    DeviceParameterVariable &variable = findVariable(0);
    int progress = 0;
    // Refreshes the values that are about to be saved: what is put back later must be what the
    // device holds, not what an earlier session left in the parameters. The first failure ends the
    // procedure before anything has changed.
    if (!send(146, &progress, 10) || !send(1025, &progress, 20) || !send(125, &progress, 30) ||
        !send(findReadCommand(54, variable.prSerial), &progress, 40))
        return false;

    // Plain copies are needed because the parameters themselves are overwritten with the measuring
    // settings below.
    qint16 profile, inputDiagnostic, correctionDiagnostic, lineDiagnostic, probeType, wiring, connection, correction;
    float damping, deviceCoefficient;
    qint64 duration;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        profile = p.conf_safety_profile->deviceValue();
        inputDiagnostic = p.conf_input_diagnostic->deviceValue();
        correctionDiagnostic = p.conf_corr_diagnostic->deviceValue();
        lineDiagnostic = p.conf_line_diagnostic->deviceValue();
        probeType = p.conf_probe_type->deviceValue();
        wiring = p.conf_sensor_connection->deviceValue();
        connection = p.conf_probe_connection->deviceValue();
        damping = variable.prDamping->deviceValue();
        correction = p.prCalibCoeffFlRUTCorrEn->deviceValue();
        deviceCoefficient = coefficient->deviceValue();
        duration = graduation.prPauseIn->value().isValid() ? graduation.prPauseIn->value().msecsSinceStartOfDay() : 0;
    }
    // Declared in the order the settings change: whatever way the procedure leaves, they go back
    // the other way round.
    const auto profileBack = settingHold(
        *this, findCommand(147),
        [&p, profile, inputDiagnostic, correctionDiagnostic, lineDiagnostic] {
            // The four values are restored together because command 147 carries them together.
            p.conf_safety_profile->setValue(profile);
            p.conf_input_diagnostic->setValue(inputDiagnostic);
            p.conf_corr_diagnostic->setValue(correctionDiagnostic);
            p.conf_line_diagnostic->setValue(lineDiagnostic);
        },
        QStringLiteral("Ошибка восстановления профиля безопасности и диагностики"));
    const std::unique_ptr<HartModeHold> currentBack = fixedCurrentHold();
    // Probe type and wiring share command 1152, so one hold covers both.
    const auto sensorBack = settingHold(
        *this, findCommand(1152),
        [&p, probeType, wiring] {
            p.conf_probe_type->setValue(probeType);
            p.conf_sensor_connection->setValue(wiring);
        },
        QStringLiteral("Ошибка восстановления типа сенсора и схемы подключения"));
    const auto connectionBack =
        settingHold(*this, findCommand(1154), [&p, connection] { p.conf_probe_connection->setValue(connection); },
                    QStringLiteral("Ошибка восстановления подключения сенсора"));
    // The block goes back whole: with the coefficient the device holds by then.
    const auto correctionBack = settingHold(
        *this, findCommand(126),
        [&p, coefficient, &deviceCoefficient, correction] {
            // The coefficient is captured by reference and read when the hold runs, so a value
            // written in the meantime is the one that counts. The switch is captured by value, as
            // it was before the procedure.
            coefficient->setValue(deviceCoefficient);
            p.prCalibCoeffFlRUTCorrEn->setValue(correction);
        },
        QStringLiteral("Ошибка восстановления коррекции входа"));
    ParameterFloat *dampingParameter = variable.prDamping;
    const auto dampingBack =
        settingHold(*this, findWriteCommand(55, dampingParameter),
                    [dampingParameter, damping] { dampingParameter->setValue(damping); },
                    QStringLiteral("Ошибка восстановления демпфирования"));

    {
        std::lock_guard<std::mutex> values(valueMutex);
        p.conf_safety_profile->setValue(standardProfile);
        p.conf_input_diagnostic->setValue(switchedOff);
        p.conf_corr_diagnostic->setValue(switchedOff);
        p.conf_line_diagnostic->setValue(switchedOff);
    }
    // Armed before sending: if the device takes the command but its reply is lost, the send fails
    // and the old settings are still put back. The same order is kept for the steps below.
    profileBack->arm();
    if (!send(147, &progress, 50))
        return false;
    // Fixes the loop current before the sensor settings change, so the output does not follow the
    // readings of the graduation.
    setFixedCurrent(DeviceParameterCommonActions::ModeManual, measuringCurrent);
    currentBack->arm();
    if (!send(40, &progress, 60))
        return false;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        // For range 1, for example, probe type 242 and wiring 4 are set.
        p.conf_probe_type->setValue(r.probeType);
        p.conf_sensor_connection->setValue(r.wiring);
    }
    sensorBack->arm();
    if (!send(1152, &progress, 70))
        return false;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        p.conf_probe_connection->setValue(singleSensor);
    }
    connectionBack->arm();
    if (!send(1154, &progress, 80))
        return false;
    // The correction would distort the raw reading.
    if (correction != switchedOff) {
        {
            std::lock_guard<std::mutex> values(valueMutex);
            p.prCalibCoeffFlRUTCorrEn->setValue(switchedOff);
        }
        // This hold is armed just when the correction had been on; the release at the end has to
        // test for that.
        correctionBack->arm();
        if (!send(126, &progress, 90))
            return false;
    }
    {
        std::lock_guard<std::mutex> values(valueMutex);
        dampingParameter->setValue(measuringDamping);
    }
    dampingBack->arm();
    if (!send(findWriteCommand(55, dampingParameter), &progress, 100))
        return false;

    progress = 0;
    long double mean = 0;
    bool result = false;
    // A failed measurement does not return at once: the result stays false and the settings are
    // put back by the releases below.
    if (measureVariableMean(&variable, &mean, duration, 10, &progress, 100)) {
        float referenceValue, current;
        {
            // The reference is what the operator entered, while the coefficient is the one the
            // device used for the measured readings.
            std::lock_guard<std::mutex> values(valueMutex);
            referenceValue = reference->value;
            current = coefficient->deviceValue();
        }
        // The mean already contains the current coefficient, so that one is multiplied in. With
        // reference 100, coefficient 1 and mean 98 the ratio is about 1.0204 and is accepted; with
        // mean 80 it is 1.25, outside 0.9 to 1.1, and 1 takes its place.
        long double ratio = (long double)referenceValue * (long double)current / mean;
        // A reading that is no number gives no coefficient.
        bool accepted = !std::isnan(double(ratio)) && checkTolerance(ratio, 1.0L, 0.1L);
        if (!accepted) {
            logError(QStringLiteral("Вычисленный коэффициент выходит за допустимые пределы, установлено стандартное "
                                    "значение!"),
                     portIndexForLog(), pollingAddress());
            ratio = 1.0L;
        }
        {
            std::lock_guard<std::mutex> values(valueMutex);
            coefficient->setValue(float(ratio));
        }
        HartActionInputPtr confirmation = newInput(3, action);
        confirmation->addParameter(coefficient);
        // The operator may refuse; then nothing is written, the result stays false and the
        // settings go back.
        if (confirm(*this, confirmation, HartActionInput::KeyWrite)) {
            float written;
            {
                std::lock_guard<std::mutex> values(valueMutex);
                // Read again after the dialog, so that the log and the saved copy match what the
                // parameter holds when it is sent.
                written = coefficient->value;
            }
            logDetail(QStringLiteral("Запись коэффициента %1...").arg(formatGeneral(double(written), 8)),
                      portIndexForLog(), pollingAddress());
            progress = 0;
            if (!send(126, &progress, 16))
                return false;
            // Updated after the successful write. Had the write failed, the hold would still be
            // armed and would put the old coefficient back.
            deviceCoefficient = written;
            // The new coefficient is for the uncorrected input: the input correction stays off.
            correctionBack->disarm();
            // The standard value can be written as well, but the procedure then still reports
            // failure.
            result = accepted;
        }
    }
    progress = 0;
    // The settings go back in the reverse order of their change. The release stands left of the &&
    // so that it runs even when an earlier step has failed.
    result = dampingBack->release(&progress, 20) && result;
    // Not armed when the correction was off from the start or when a new coefficient has been
    // written.
    if (correctionBack->isArmed())
        result = correctionBack->release(&progress, 30) && result;
    result = connectionBack->release(&progress, 45) && result;
    result = sensorBack->release(&progress, 60) && result;
    result = currentBack->release(&progress, 80) && result;
    result = profileBack->release(&progress, 100) && result;
    return result;
}

// Drives two currents, asks for the measured value of each and computes the gain and offset that
// make the two agree. Returns true when the computed pair was within limits and written, and the
// settings went back.
bool DeviceFennB::graduateOutput(HartAction &action)
{
    using DualInputFamily::confirm;
    using DualInputFamily::settingHold;
    if (!handler)
        return false;
    DualInputParameters &p = dual;
    DeviceFennBGraduation &g = graduation;
    int progress = 0;
    // Brings in the gain, the offset and the correction switch as the device holds them; the
    // calculation at the end starts from these.
    if (!send(125, &progress, 50))
        return false;

    // What the device holds, for the correction switch's way back: the block goes out whole.
    float deviceGain, deviceOffset;
    qint16 correction;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        // Gain and offset are captured by reference in the hold, so they can be replaced after a
        // write.
        deviceGain = p.prCalibCoeffA->deviceValue();
        deviceOffset = p.prCalibCoeffB->deviceValue();
        correction = p.prCalibCoeffFlITCorrEn->deviceValue();
    }
    const auto correctionBack = settingHold(
        *this, findCommand(126),
        [&p, &deviceGain, &deviceOffset, correction] {
            p.prCalibCoeffA->setValue(deviceGain);
            p.prCalibCoeffB->setValue(deviceOffset);
            p.prCalibCoeffFlITCorrEn->setValue(correction);
        },
        QStringLiteral("Ошибка восстановления коррекции токового выхода"));
    // With the correction already off there is nothing to send, and the hold stays unarmed.
    if (correction == switchedOff) {
        wait(10, &progress, 100);
    } else {
        {
            std::lock_guard<std::mutex> values(valueMutex);
            p.prCalibCoeffFlITCorrEn->setValue(switchedOff);
        }
        correctionBack->arm();
        if (!send(126, &progress, 100))
            return false;
    }

    HartActionInputPtr range = newInput(9, action);
    range->addParameter(g.prMode);
    range->addParameter(g.prPauseOut);
    // The correction may be off by now; if the operator cancels, the hold switches it back on
    // leaving.
    if (!confirm(*this, range, HartActionInput::KeySet))
        return false;
    qint16 mode;
    qint64 pause;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        mode = g.prMode->value();
        // The mode has to be applied before the two output currents are shown or driven.
        g.setOutputRange(mode);
        pause = procedureTime(pauseMs(g.prPauseOut));
    }
    if (mode == DeviceFennBGraduation::ModeOther) {
        HartActionInputPtr currents = newInput(9, action);
        currents->addParameter(g.prOutLo);
        currents->addParameter(g.prOutHi);
        if (!confirm(*this, currents, HartActionInput::KeySet))
            return false;
    }

    // Created after the correction hold and so destroyed before it: on an early return the current
    // goes back first, as it does at the normal end.
    const std::unique_ptr<HartModeHold> currentBack = fixedCurrentHold();
    struct Point
    {
        ParameterFloat *driven;
        ParameterFloat *measured;
    };
    for (const Point &point : {Point{g.prOutLo, g.prMeasLo}, Point{g.prOutHi, g.prMeasHi}}) {
        float wanted;
        {
            std::lock_guard<std::mutex> values(valueMutex);
            wanted = point.driven->value;
        }
        // The device drives at most its manual limit: the figures below use what it was told.
        setFixedCurrent(DeviceParameterCommonActions::ModeManual, wanted);
        {
            std::lock_guard<std::mutex> values(valueMutex);
            point.driven->setValue(dataCommonActions.prFixedCurrentValue->value);
            point.driven->commit();
        }
        // Started before the command is sent, so the time of the exchange counts towards the
        // pause.
        QElapsedTimer clock;
        clock.start();
        progress = 0;
        currentBack->arm();
        if (!send(40, &progress, 100))
            return false;
        progress = 0;
        // Waits in steps of 100 ms so that a stop is noticed early. The time is read before each
        // wait, so one more step follows once the pause is over: with 250 ms and an instant reply,
        // about 0, 100, 200 and 300 are read. The body runs just for a pause above zero, so the
        // division is valid.
        for (qint64 elapsed = 0; elapsed < pause;) {
            elapsed = clock.elapsed();
            if (!wait(100, &progress, int(qMin<qint64>(100, elapsed * 100 / pause))))
                return false;
        }
        HartActionInputPtr reading = HartDeviceCommon::newInput(9, action);
        reading->title = QStringLiteral("Ввод измеренного значения тока...");
        reading->addParameter(point.measured);
        if (!confirm(*this, reading, HartActionInput::KeySet))
            return false;
    }

    long double gain, offset;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        const long double o1 = g.prOutLo->value, o2 = g.prOutHi->value;
        const long double m1 = g.prMeasLo->value, m2 = g.prMeasHi->value;
        const long double a = p.prCalibCoeffA->deviceValue(), b = p.prCalibCoeffB->deviceValue();
        // Puts a new line through the two measured currents and the output levels a * o + b that
        // produced them. With a = 2600, b = 0, currents 4 and 20 and readings 4.1 and 20.1, the
        // gain stays 2600 and the offset becomes 52000 - 52260 = -260.
        gain = a * ((o2 - o1) / (m2 - m1));
        offset = b + a * o2 - gain * m2;
    }
    // Equal readings give no number: that is no graduation either.
    bool result = !std::isnan(double(gain)) && !std::isnan(double(offset)) &&
                  checkTolerance(gain, nominalGain, gainTolerance) &&
                  checkTolerance(offset, nominalOffset, offsetTolerance);
    if (!result) {
        logError(QStringLiteral("Вычисленные коэффициенты выходят за допустимые пределы, установлено стандартное "
                                "значение!"),
                 portIndexForLog(), pollingAddress());
        // Gain and offset are replaced as a pair, since one is computed from the other. The result
        // stays false even if the operator then writes them.
        gain = nominalGain;
        offset = nominalOffset;
    }
    {
        std::lock_guard<std::mutex> values(valueMutex);
        p.prCalibCoeffA->setValue(float(gain));
        p.prCalibCoeffB->setValue(float(offset));
    }
    progress = 0;
    HartActionInputPtr confirmation = newInput(3, action);
    confirmation->addParameter(p.prCalibCoeffA);
    confirmation->addParameter(p.prCalibCoeffB);
    if (confirm(*this, confirmation, HartActionInput::KeyWrite)) {
        // On failure the hold, if armed, still has the old pair and puts it back together with the
        // switch.
        if (!send(126, &progress, 50))
            return false;
        {
            std::lock_guard<std::mutex> values(valueMutex);
            // From here on the saved pair is the one the device now holds.
            deviceGain = p.prCalibCoeffA->value;
            deviceOffset = p.prCalibCoeffB->value;
        }
        // The new coefficients were measured without the output correction: it stays off.
        correctionBack->disarm();
    } else {
        result = false;
    }
    // The release comes before the && so that the current goes back even after a refused or
    // rejected result.
    result = currentBack->release(&progress, 100) && result;
    if (correctionBack->isArmed())
        result = correctionBack->release() && result;
    return result;
}
