/*
 * Registers the transmitter's user actions and carries them out. buildActions stores a copy of one
 * Procedures value in most of the callbacks; a callback then prepares values, asks the user
 * through confirm, sends commands and reports success as a bool. Values are changed under the
 * device's valueMutex, which is released before a dialogue or a send. What has to be undone on an
 * early return belongs to local objects: PasswordEntries clears the codes, and a HartModeHold puts
 * a changed device setting back. Device, parameters and variables are held by reference or pointer
 * and must outlive the actions.
 */
#include "dualinputfamily.h"

#include "hartaction.h"
#include "hartactioninput.h"
#include "hartdevicecommon.h"
#include "commontexts.h"
#include "deviceparametervariable.h"
#include "hartmodehold.h"
#include "modellog.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parametertime.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <mutex>

namespace DualInputFamily {

namespace {

// The code entries of one dialogue: shown masked, converted after confirmation, and forgotten on
// every way out of the procedure. The window edits them under the device's value lock, so they are
// touched here under it as well.
class PasswordEntries
{
public:
    // Takes the addresses of the struct's pointer members, so each helper is given whatever the
    // member holds at that moment. Create it before the entries are added to the dialogue, as the
    // preparation happens here. The caller must not hold the value lock, since std::mutex cannot
    // be locked twice by one thread.
    PasswordEntries(std::mutex &values, std::initializer_list<ParameterInt **> entries)
        : m_values(values), m_entries(entries)
    {
        std::lock_guard<std::mutex> lock(m_values);
        for (ParameterInt **entry : m_entries)
            HartDeviceCommon::preparePasswordInput(*entry);
    }
    // Runs on cancel, on a failed send and on success alike. The procedures declare this object
    // after the dialogue input, so it is destroyed first, and after the command that needs the
    // codes has returned.
    ~PasswordEntries()
    {
        std::lock_guard<std::mutex> lock(m_values);
        for (ParameterInt **entry : m_entries)
            HartDeviceCommon::clearPasswordInput(*entry);
    }
    // Converts in place, so it has to come after confirmation and before the send. A cancelled
    // dialogue never gets here, and the destructor clears the raw entries instead.
    void convert()
    {
        std::lock_guard<std::mutex> lock(m_values);
        for (ParameterInt **entry : m_entries)
            HartDeviceCommon::convertPasswordInput(*entry);
    }

private:
    // The device's own mutex, not a private one: a separate lock would not keep the window from
    // editing at the same time.
    std::mutex &m_values;
    QVector<ParameterInt **> m_entries;
};

// A light bundle of references that is cheap to copy into callbacks; all copies work on the same
// device. buildActions fills it by position, so the order of the first five members must match
// that initialiser. The methods are const because a captured copy is const inside a lambda.
struct Procedures
{
    HartDeviceCommon &device;
    DualInputParameters &p;
    // First of variableCount elements, not owned; findVariable is always given the two together.
    DeviceParameterVariable *variables;
    std::size_t variableCount;
    DualInputModel model;

    // What a procedure changes in the device's values goes under the value lock, as every port
    // thread write does.
    template <typename F> void withValues(F change) const
    {
        // Held for the whole of the passed function. That function must not call withValues again
        // or create a PasswordEntries, as both lock this same non-recursive mutex.
        std::lock_guard<std::mutex> values(device.valueMutex);
        change();
    }

    // The result of the send passes through readAnewAfter, because a restore makes the values read
    // earlier outdated. A refusal returns before anything is sent.
    bool restoreFactory(HartAction &action) const
    {
        HartActionInputPtr input = HartDeviceCommon::newInput(7, action);
        PasswordEntries code(device.valueMutex, {&p.action_password});
        input->addParameter(p.action_password);
        if (!confirm(device, input, HartActionInput::KeyRestore))
            return false;
        code.convert();
        int progress = 0;
        return device.readAnewAfter(device.send(164, &progress, 100));
    }

    // Differs from the restore in that nothing is read again: saving leaves the device's working
    // values as they are.
    bool saveFactory(HartAction &action) const
    {
        HartActionInputPtr input = HartDeviceCommon::newInput(6, action);
        PasswordEntries code(device.valueMutex, {&p.action_password});
        input->addParameter(p.action_password);
        if (!confirm(device, input, HartActionInput::KeySave))
            return false;
        code.convert();
        // The mode is no part of the dialogue, so it is fixed here. Coming after confirmation, it
        // leaves the parameter untouched when the user cancels.
        withValues([&] { p.action_factory_set_mode->setValue(0); });
        int progress = 0;
        return device.sendFactorySave(&progress, isFennB(model) ? 30 : 10);
    }

    // Serves both passwords: 163 for the ordinary one and 156 for the service one. The two
    // dialogues share the same pair of entries, which is why they are cleared at the end of each
    // run.
    bool changePassword(HartAction &action, int command) const
    {
        HartActionInputPtr input = HartDeviceCommon::newInput(3, action);
        PasswordEntries codes(device.valueMutex, {&p.action_password_old, &p.action_password_new});
        input->addParameter(p.action_password_old);
        input->addParameter(p.action_password_new);
        if (!confirm(device, input, HartActionInput::KeyWrite))
            return false;
        codes.convert();
        int progress = 0;
        return device.send(command, &progress, 100);
    }

    // Offers the reported serial number and today's date for editing, then writes them through
    // writeIdentifier. In an unattended batch the number already waiting in the parameter is kept;
    // resetting it to the reported one would write the old number back.
    bool serialNumber(HartAction &action) const
    {
        ParameterInt *serial = p.action_info_serial_number_write;
        ParameterDate *date = p.action_profile_date_write;
        withValues([&] {
            // The batch has put this device's new number in place already.
            if (!HartActionInput::isUnattended()) {
                serial->setValue(device.infoCommon.info_serial_number->deviceValue());
                serial->commit();
            }
            // The reported date is committed first and today's is set after it without a commit,
            // so today counts as a change still to be sent. Swapping the steps would lose that
            // difference.
            date->setValue(p.profile_date->deviceValue());
            date->commit();
            date->setValue(QDate::currentDate());
        });
        HartActionInputPtr input = HartDeviceCommon::newInput(3, action);
        input->addParameter(serial);
        input->addParameter(date);
        if (!confirm(device, input, HartActionInput::KeyWrite))
            return false;
        int progress = 0;
        return device.writeIdentifier(&progress);
    }

    // Works as read, edit, write: command 125 fills the block, the dialogue changes it, command
    // 126 sends it. Cancelling after the read leaves the device untouched.
    bool calibration(HartAction &action) const
    {
        int progress = 0;
        // Coefficients that were not just read from this device are never written back.
        if (!device.send(125, &progress, 100))
            return false;
        HartActionInputPtr input = HartDeviceCommon::newInput(3, action);
        for (HParameter *coefficient : calibrationBlock(p))
            input->addParameter(coefficient);
        if (!confirm(device, input, HartActionInput::KeyWrite))
            return false;
        // The read was given the scale up to 100, so the write starts its own progress from 0.
        progress = 0;
        return device.send(126, &progress, 100);
    }

    // The relay follows the choice at every "Установить" until the window closes; it is switched
    // back to its normal work on every way out unless the device confirmed it off in this run: no
    // command reads the test, so what an earlier run left is nothing to go by.
    bool relayTest(HartAction &action) const
    {
        ParameterEnum *test = p.relay_test;
        HartActionInputPtr input = HartDeviceCommon::newInput(0, action);
        // Opens on what the device last took, not on a choice left unsent by an earlier run.
        withValues([&] { test->revert(); });
        input->addParameter(test);
        input->addContinueButton(HartActionInput::KeySet);
        input->addButton(HartActionInput::KeyClose);
        // This function takes the value lock itself, unlike those given to settingHold, which
        // locks on their behalf. It sets 250, the "off" choice, for command 135 to send.
        HartModeHold back(
            device.handler, &device, device.findCommand(135),
            [this, test] { withValues([test] { test->setValue(relayTestOff); }); }, {},
            QStringLiteral("Реле осталось в режиме проверки: команда 135 «Отключено» не выполнена!"));
        // Tells the hold whether there is anything to undo. If the user picks 250 but that send
        // fails, deviceValue still shows the earlier choice and the relay is switched back; if the
        // device accepted 250, no further command is due.
        back.follow([test] { return test->deviceValue() == relayTestOff; });
        // However the window is left, the test is done once the relay is back off: only a failed
        // send fails it.
        const bool sent = device.runHeldTest(
            input, back, [this](int *progress) { return device.send(135, progress, 100); });
        // Called as a separate statement on purpose of order: within one && expression a failed
        // send would skip the switching back.
        const bool putBack = device.endHeldTest(back);
        return sent && putBack;
    }

    // Refuses under the SIL profile, which forbids a fixed loop current.
    bool fixedCurrentMenu(HartAction &action) const
    {
        // The profile is read from the device only if that has not happened yet. A failed read
        // ends the procedure, since the check below would otherwise judge a value the device never
        // gave.
        ParameterEnum *profile = p.conf_safety_profile;
        bool read = false;
        withValues([&] { read = profile->readState == HParameter::StateRead; });
        if (!read) {
            int progress = 0;
            if (!device.send(146, &progress, 100))
                return false;
            // Only ФЕНН Б pauses after the read, and a wait that returns false gives up before the
            // menu opens.
            if (isFennB(model) && !device.wait(100, &progress, 100))
                return false;
        }
        // Takes deviceValue and not value, so a profile chosen in the window but not yet written
        // does not count. A device on 85 gets the message and no menu; any other code goes on to
        // the common procedure.
        qint16 code = 0;
        withValues([&] { code = profile->deviceValue(); });
        if (code == silProfile) {
            logError(QStringLiteral("Требуется изменить значение параметра «Профиль безопасности» для установки "
                                    "фиксированного тока!"),
                     device.portIndexForLog(), device.pollingAddress());
            return false;
        }
        return device.commonActions[HartDeviceCommon::ActionFixedCurrentMenu]->function(action);
    }

    // Input 1 becomes a type K thermocouple against the internal cold junction, which is then
    // trimmed by the mean reading; the sensor and compensation the device had go back on every way
    // out, the later change first.
    bool coldJunctionTrim(HartAction &action) const
    {
        HartActionInputPtr input = HartDeviceCommon::newInput(4, action);
        // Each run starts from seven minutes again, whatever was entered last time.
        withValues([&] {
            p.prActionTrimWait->setValue(QTime(0, 7, 0));
            p.prActionTrimWait->commit();
        });
        input->addParameter(p.prActionTrimWait);
        if (!confirm(device, input, HartActionInput::KeyTrim))
            return false;
        int progress = 0;
        // Both must succeed before the device values are copied below. A failure here leaves
        // nothing to put back, because no setting has been changed yet.
        if (!device.send(1025, &progress, 5) || !device.send(1026, &progress, 10))
            return false;

        // Plain copies, because the parameters are overwritten below and the holds need the
        // earlier settings. The duration comes from value, the user's entry, in milliseconds:
        // 0:07:00 gives 420000.
        qint16 type = 0, wiring = 0, compensation = 0;
        qint64 duration = 0;
        withValues([&] {
            type = p.conf_probe_type->deviceValue();
            wiring = p.conf_sensor_connection->deviceValue();
            compensation = p.conf_comp_type->deviceValue();
            duration = p.prActionTrimWait->value().msecsSinceStartOfDay();
        });
        // Declared before compensationBack, and locals are destroyed in reverse order, so an early
        // return undoes the compensation first and the sensor second. Swapping the declarations
        // would reverse that.
        const auto sensorBack = settingHold(
            device, device.findCommand(1152),
            [=] {
                p.conf_probe_type->setValue(type);
                p.conf_sensor_connection->setValue(wiring);
            },
            QStringLiteral("Ошибка восстановления типа сенсора и схемы подключения"));
        const auto compensationBack =
            settingHold(device, device.findCommand(1155), [=] { p.conf_comp_type->setValue(compensation); },
                        QStringLiteral("Ошибка восстановления типа компенсации холодного спая"));
        // Type and wiring travel in one command, so either difference sends both: type 137 with
        // wiring 3 still rewrites 137. With 137 and 4 already set, nothing is sent and the hold
        // stays unarmed.
        if (type != thermocoupleK || wiring != fourWires) {
            withValues([&] {
                p.conf_probe_type->setValue(thermocoupleK);
                p.conf_sensor_connection->setValue(fourWires);
            });
            // Armed before the send, because a command that fails here may still have reached the
            // device and changed it.
            sensorBack->arm();
            if (!device.send(1152, &progress, 20))
                return false;
        }
        if (compensation != internalJunction) {
            withValues([&] { p.conf_comp_type->setValue(internalJunction); });
            compensationBack->arm();
            if (!device.send(1155, &progress, 15))
                return false;
        }
        // The trim corrects the device's present offset and then sends the block back through 126,
        // so the block must be fresh. Skipping this could overwrite the other coefficients with
        // outdated ones.
        if (!device.send(125, &progress, 25))
            return false;
        // The mean needs the variable with code 0 and a command 9 that reads it; lacking either,
        // the trim ends and the armed holds restore the settings.
        DeviceParameterVariable *variable = findVariable(variables, variableCount, 0);
        if (!variable || !device.findReadCommand(9, variable->prValue))
            return false;

        long double mean = 0;
        double spread = 0;
        // A duration of 0 or 1 is passed as 1 and longer ones unchanged, so the measurement never
        // gets a zero span. The && lets acceptNoise judge mean and spread only after a successful
        // measurement.
        bool result = device.measureVariableMean(variable, &mean, duration < 2 ? 1 : duration, 10, &progress, 96,
                                                 &spread) &&
                      acceptNoise(mean, spread);
        if (result) {
            float current = 0;
            QString currentText;
            withValues([&] {
                current = p.prCalibCoeffIntCJC_offset->deviceValue();
                currentText = p.prCalibCoeffIntCJC_offset->toString();
            });
            // A mean of 0 keeps the offset, and a positive mean lowers it: 0.2 - 0.5 = -0.3. The
            // difference is taken in long double and rounded to float only when stored.
            const long double offset = (long double)current - mean;
            logSuccess(QStringLiteral("Расчет коэффициента... Текущий: %1 Измеренное значение: %2 Новое значение: %3")
                           .arg(currentText, formatFixedTrimmed(double(mean), 3), formatFixedTrimmed(double(offset), 3)),
                       device.portIndexForLog(), device.pollingAddress());
            withValues([&] { p.prCalibCoeffIntCJC_offset->setValue(float(offset)); });
            result = device.send(126, &progress, 100);
        }
        // Released by hand, later change first, because a destructor could not turn the result to
        // false. Both are tried even if the first fails, and a good trim with a failed restoration
        // still counts as failed.
        if (compensationBack->isArmed() && !compensationBack->release())
            result = false;
        if (sensorBack->isArmed() && !sensorBack->release())
            result = false;
        return result;
    }

    // Readings too noisy (or not numbers) give no trim.
    bool acceptNoise(long double mean, double spread) const
    {
        // Has to precede the limit check: a comparison with NaN is false, so a NaN spread would
        // pass it.
        if (std::isnan(double(mean)) || std::isnan(spread)) {
            logError(QStringLiteral("Ошибка измерений!"), device.portIndexForLog(), device.pollingAddress());
            return false;
        }
        // A spread of exactly 0.5 is still accepted; 0.6 is refused.
        if (spread > double(noiseLimit)) {
            logError(QStringLiteral("Шум сигнала превышает допустимый предел (%1 > %2)!")
                         .arg(formatFixedTrimmed(spread, 3), formatFixedTrimmed(double(noiseLimit), 3)),
                     device.portIndexForLog(), device.pollingAddress());
            return false;
        }
        return true;
    }

    // Codes compared with deviceValue and written with setValue, so they must equal the numbers
    // the device uses for these choices.
    static constexpr qint16 thermocoupleK = 137;
    static constexpr qint16 fourWires = 4;
    static constexpr qint16 internalJunction = 1;
    static constexpr float noiseLimit = 0.5f;
    static constexpr qint16 relayTestOff = 250;
    static constexpr qint16 silProfile = 85;
};

} // namespace

// True only if the dialogue could be shown, was finished, and was closed with the expected button.
// Any other way out counts as a refusal, and the callers then return before writing.
bool confirm(HartDeviceCommon &device, const HartActionInputPtr &input, quint8 key)
{
    return device.ask(input) && input->finished && input->resultKey == key;
}

// Creates a hold that takes the value lock around putBack, which therefore must not lock it
// itself. The caller arms the hold just before changing the setting; putBack is copied, but the
// device is kept by reference.
std::unique_ptr<HartModeHold> settingHold(HartDeviceCommon &device, HartCommand *command,
                                          std::function<void()> putBack, const QString &failureText)
{
    return std::make_unique<HartModeHold>(
        device.handler, &device, command,
        [&device, putBack] {
            std::lock_guard<std::mutex> values(device.valueMutex);
            putBack();
        },
        nullptr, failureText);
}

// Call it once the parameters and commonActions are in place: the lock actions copy their state
// pointers now, and the common fixed-current action is asked for its name. Handles of actions the
// model lacks are not assigned.
void buildActions(HartDeviceCommon &device, DualInputParameters &parameters, DualInputActions &a,
                  DeviceParameterVariable *variables, std::size_t variableCount, DualInputModel model)
{
    const Procedures procedures{device, parameters, variables, variableCount, model};
    // The member pointer lets one lambda serve all the plain procedures. Procedures is captured by
    // value, because the local object is gone when buildActions returns.
    auto add = [&device, procedures](HartAction *&handle, const char *name, bool (Procedures::*run)(HartAction &) const) {
        handle = device.addAction(QString::fromUtf8(name), [procedures, run, &device](HartAction &action) {
            // Without a port there is nobody to ask and nothing to send.
            return device.handler && (procedures.*run)(action);
        });
    };
    DualInputParameters &p = parameters;
    // Write protection (162, read by 15) or service lock (155, read by 154).
    const auto lockAction = [&](HartAction *&handle, const char *name, ParameterEnum *state, ParameterEnum *wanted,
                                int readNumber, int command) {
        // Goes straight to the device's runStateWrite and not through Procedures. The address of
        // the code's pointer member is worked out when the action runs, while state and wanted are
        // fixed at registration.
        handle = device.addAction(QString::fromUtf8(name), [codes = &p, state, wanted, readNumber,
                                                           command, &device](HartAction &action) {
            return device.handler &&
                   device.runStateWrite(action, &codes->action_password, state, wanted, readNumber, command);
        });
    };
    const auto passwordAction = [&](HartAction *&handle, const char *name, int command) {
        handle = device.addAction(QString::fromUtf8(name), [procedures, command, &device](HartAction &action) {
            return device.handler && procedures.changePassword(action, command);
        });
    };

    add(a.actionSerialNumber, "Запись серийного номера", &Procedures::serialNumber);
    device.serialNumberAction = a.actionSerialNumber;
    device.serialNumberParameter = p.action_info_serial_number_write;
    add(a.actionSaveFactory, "Сохранить заводскую конфигурацию", &Procedures::saveFactory);
    lockAction(a.actionWriteProtect, "Установка защиты от записи", device.infoCommon.info_write_protect,
               device.infoCommon.info_write_protect_write, 15, 162);
    if (hasTrim(model)) {
        lockAction(a.actionServiceLock, "Установка сервисной блокировки", p.info_write_protect_service,
                   p.info_write_protect_service_write, 154, 155);
        passwordAction(a.actionServicePassword, "Смена сервисного пароля", 156);
    }
    passwordAction(a.actionPassword, "Смена пароля", 163);
    add(a.actionRestoreFactory, "Восстановить заводскую конфигурацию", &Procedures::restoreFactory);
    // Under the common procedure's name: the menus show this one.
    const QString fixedCurrent = device.commonActions[HartDeviceCommon::ActionFixedCurrentMenu]->name;
    const auto addFixedCurrent = [&] {
        a.actionFixedCurrentMenu = device.addAction(fixedCurrent, [procedures, &device](HartAction &action) {
            return device.handler && procedures.fixedCurrentMenu(action);
        });
    };
    // The order of registration depends on the model: ФЕНН Б gets the fixed-current action before
    // the relay test and the calibration, the others get it last.
    if (isFennB(model)) {
        addFixedCurrent();
        add(a.actionRelayTest, "Проверка реле", &Procedures::relayTest);
    }
    if (hasCompensation(model))
        add(a.actionColdJunctionTrim, "Подстроить компенсатор холодного спая", &Procedures::coldJunctionTrim);
    add(a.actionCalibration, "Запись калибровочных коэффициентов", &Procedures::calibration);
    if (!isFennB(model))
        addFixedCurrent();
}

} // namespace DualInputFamily
