#pragma once

#include "dualinputactions.h"
#include "dualinputlists.h"
#include "dualinputparameters.h"
#include "hartresponsecode.h"
#include "statusbit.h"

#include "hartactioninput.h"

#include <QVector>
#include <cstddef>
#include <functional>
#include <memory>

class HartCommand;
class HartDeviceCommon;
class HartModeHold;
class HParameter;
struct DeviceParameterVariable;

// Which of the two-input temperature transmitters a table is built for.
enum class DualInputModel
{
    TrelC, // ТРЕЛ В-H: everything but the relay
    GaldV, // ГАЛД В: no cold-junction compensation
    FennB  // КАВТОН-ФЕНН Б-Ex: a relay, no trim table, no service lock, no ADC rate
};

// The tables the three two-input transmitters share, built onto the model that calls them. Each
// model is its own direct subclass of HartDeviceCommon and hands in its lists, parameter record and
// device variables; what differs between the models is decided here by the model argument, once.
namespace DualInputFamily {

// The features by which the models differ.
inline bool hasCompensation(DualInputModel model)
{
    return model != DualInputModel::GaldV;
}
// The correction table, the service lock and the ADC rate.
inline bool hasTrim(DualInputModel model)
{
    return model != DualInputModel::FennB;
}
inline bool isFennB(DualInputModel model)
{
    return model == DualInputModel::FennB;
}

// Fills the model's lists and cuts the common alarm-level list down to what these devices offer.
void buildLists(HartDeviceCommon &device, DualInputLists &lists, DualInputModel model);

// Creates every parameter of the model: default texts, the PV to QV selection, the device
// variables (18 records, ФЕНН Б 16), statuses, statistics, sensor, diagnostics, output, relay,
// trim table, service lock, calibration block and procedure inputs, then the read-together entries.
void buildParameters(HartDeviceCommon &device, DualInputLists &lists, DualInputParameters &parameters,
                     DeviceParameterVariable *variables, std::size_t variableCount, DualInputModel model);

// Registers the model's commands after the common ones, command 34 removed, in the model's order.
void buildCommands(HartDeviceCommon &device, DualInputParameters &parameters, DeviceParameterVariable *variables,
                   std::size_t variableCount, DualInputModel model);

// Registers the model's procedures after the common ones, in the model's order, and hands the
// serial-number procedure and its number to the batch write. ФЕНН Б adds its graduations after.
void buildActions(HartDeviceCommon &device, DualInputParameters &parameters, DualInputActions &actions,
                  DeviceParameterVariable *variables, std::size_t variableCount, DualInputModel model);

// True only when the user pressed the button with the key: a window left otherwise, or handed
// back by another button, is no confirmation.
bool confirm(HartDeviceCommon &device, const HartActionInputPtr &input, quint8 key);

// The way back of a setting a procedure forces for a while: putBack restores the remembered values
// (under the device's value lock) and the command writes them. Arm it just before the forcing write.
std::unique_ptr<HartModeHold> settingHold(HartDeviceCommon &device, HartCommand *command,
                                          std::function<void()> putBack, const QString &failureText);

// The four menus "Конфигурация", "Информация", "Переменные" and "Статусы" with their submenus; the
// factory and metrology procedures only in the extended mode.
void buildMenus(HartDeviceCommon &device, DualInputParameters &parameters, DualInputActions &actions,
                DeviceParameterVariable *variables, std::size_t variableCount, DualInputModel model);

// The model's own response-code texts of the command; empty for a command it has none for.
QList<HartResponseCode> responseCodes(quint16 command, DualInputModel model);

// The status bits of command 48 that the model shows, in reply order.
QVector<StatusBit> statusBits(DualInputParameters &parameters, DualInputModel model);

// The record with the code among the model's variables; the first record when none has it.
DeviceParameterVariable *findVariable(DeviceParameterVariable *variables, std::size_t count, int code);

// The calibration block in the order of commands 125 and 126.
QVector<HParameter *> calibrationBlock(const DualInputParameters &parameters);

// The valid range of the fixed cold-junction temperature in a unit of the common unit list:
// -50..100 °C converted; false for a unit that is no temperature.
bool compensationRange(int unitCode, float *minimum, float *maximum);

} // namespace DualInputFamily
