/*
 * Creates the operator's graduation parameters on the device and gives them starting values.
 * Creation has to come first, because the formatting loop and the presets work through the member
 * pointers it fills. setOutputRange is the last stage for the currents and can be run again for
 * another mode, which overwrites the driven and measured values alike.
 */
#include "devicefennbgraduation.h"

#include "commontexts.h"
#include "hartdevicecommon.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parametertime.h"

#include <QTime>

namespace {

constexpr quint16 readWrite = 1;
constexpr quint16 readOnly = 3;
// The shared text "мА".
constexpr int milliampereText = 15;
// Digits after the point of the model's other currents: 19.2f shows as 19.2, not 19.200001.
constexpr quint8 currentPrecision = 3;

// The commit follows the set so that a starting value does not stay behind as a pending change.
void preset(ParameterFloat *parameter, float value)
{
    parameter->setValue(value);
    parameter->commit();
}

void preset(ParameterTime *parameter, const QTime &value)
{
    parameter->setValue(value);
    parameter->commit();
}

} // namespace

void DeviceFennBGraduation::build(HartDeviceCommon &device)
{
    listMode = {{QStringLiteral("4..19.2 мА"), Mode4to19_2},
                {QStringLiteral("4..20 мА"), Mode4to20},
                {QStringLiteral("Другие"), ModeOther}};
    device.createEnum(prMode, {}, QStringLiteral("Режим"), &listMode, readWrite);
    device.createFloat(prOutLo, {}, QStringLiteral("Нижнее выдаваемое значение"), 3.5f, 5.0f, readOnly);
    device.createFloat(prOutHi, {}, QStringLiteral("Верхнее выдаваемое значение"), 15.0f, 25.0f, readOnly);
    device.createFloat(prMeasLo, {}, QStringLiteral("Нижнее измеренное значение"), 3.5f, 5.0f, readWrite);
    device.createFloat(prMeasHi, {}, QStringLiteral("Верхнее измеренное значение"), 15.0f, 25.0f, readWrite);
    const QTime shortest(0, 0, 5);
    const QTime longest(1, 0, 0);
    // The loop takes the addresses of the members because createTime fills them; the loop over the
    // currents below copies the pointers and so must come after creation.
    for (ParameterTime **pause : {&prPauseOut, &prPauseIn})
        device.createTime(*pause, {}, QStringLiteral("Пауза перед измерением"), readWrite)->setRange(shortest, longest);
    device.createFloat(prRefR400, {}, QStringLiteral("Эталонное значение для R400 Ом"), 200.0f, 500.0f, readWrite);
    device.createFloat(prRefR4000, {}, QStringLiteral("Эталонное значение для R4000 Ом"), 3000.0f, 5000.0f,
                       readWrite);
    device.createFloat(prRefU100, {}, QStringLiteral("Эталонное значение для U100 мВ"), 90.0f, 120.0f, readWrite);
    device.createFloat(prRefU1000, {}, QStringLiteral("Эталонное значение для U1000 мВ"), 900.0f, 1200.0f,
                       readWrite);

    for (ParameterFloat *current : {prOutLo, prOutHi, prMeasLo, prMeasHi}) {
        current->unitsText = CommonTexts::instance()->text(milliampereText);
        current->precision = currentPrecision;
    }
    preset(prPauseOut, QTime(0, 0, 30));
    // Sets the mode as well as the four currents, so they start out in agreement.
    setOutputRange(Mode4to19_2);
    preset(prPauseIn, QTime(0, 5, 0));
    preset(prRefR400, 300.0f);
    preset(prRefR4000, 3800.0f);
    preset(prRefU100, 100.0f);
    preset(prRefU1000, 1000.0f);
}

void DeviceFennBGraduation::setOutputRange(qint16 mode)
{
    prMode->setValue(mode);
    prMode->commit();
    // ModeOther also starts from 20 mA: it gives 4 and 20 with the driven values open for typing,
    // while Mode4to19_2 gives 4 and 19.2 with them closed.
    const float high = mode == Mode4to19_2 ? 19.2f : 20.0f;
    preset(prOutLo, 4.0f);
    preset(prOutHi, high);
    preset(prMeasLo, 4.0f);
    preset(prMeasHi, high);
    const bool typed = mode != Mode4to20 && mode != Mode4to19_2;
    prOutLo->setWritable(typed);
    prOutHi->setWritable(typed);
}
