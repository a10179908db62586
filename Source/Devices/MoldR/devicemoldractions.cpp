// The procedures of the flowmeters: the device-wide ones and the test, configuration and check of
// each digital output.
#include "devicemoldr.h"

#include "hartaction.h"
#include "hartcommand.h"
#include "hartdevicecommonactionslots.h"
#include "harthandler.h"
#include "hartmodehold.h"
#include "modellog.h"
#include "parameterdate.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "passwordscope.h"

#include <QEventLoop>
#include <cmath>

// Builds the flowmeters' procedures and runs each one as a dialogue: some read from the device
// first, then the user answers an input, then a command carries the parameters to the device. The
// parameters are shared with the rest of the device object, so procedures touch values in short
// blocks under valueMutex and leave those blocks before asking or sending. For the digital
// outputs, outputCommand finds the command of one output, applyDigitalOutputTestValue sends a test
// value, and the hold from outputTestHold knows how to stop that test. The output check adds a
// second hold that restores the output's configuration, so the test must be ended before the type
// is put back.
float DeviceMoldR::pulseTestPreset(int code)
{
    static const float presets[] = {1, 10, 100, 1000, 1};
    return code >= 0 && code <= 4 ? presets[code] : 0.0f;
}

// Code 1 gives 5000. Code 4 starts at 10000 and is the one entry whose value the user may edit.
// Code 5, which the output check selects at its start, lies outside the table and gives -1, the
// same value that outputTestHold uses to stop a frequency test.
float DeviceMoldR::frequencyTestPreset(int code)
{
    static const float presets[] = {100, 5000, 10000, 12500, 10000};
    return code >= 0 && code <= 4 ? presets[code] : -1.0f;
}

// All five flags start false and only the present type raises its own, so each call also hides the
// inputs of the type the output had before; an unknown type hides everything. With pulse type and
// selector code 1 the test value becomes 10 and only the selector shows; with code 4 it becomes 1
// and the value field shows too. A relay has no presets, so its value is left alone.
void DeviceMoldR::applyDigitalOutputTestPreset(DeviceMoldRDigitalOutput &o,
                                               HartDeviceCommonActionSlots *actionSlots, bool notify)
{
    bool relay = false, pulse = false, pulseSelect = false, frequency = false, frequencySelect = false;
    switch (o.output_type->value()) {
    case OutputRelay:
        relay = true;
        break;
    case OutputPulse: {
        const int code = o.act_pulse_test_select->value();
        o.act_pulse_test->setValue(pulseTestPreset(code));
        // The preset loaded for code 4 is just a starting number. Callers must not run this method
        // when the value field itself was edited, or the user's number would be replaced by that
        // preset.
        pulse = code == 4;
        pulseSelect = true;
        break;
    }
    case OutputFrequency: {
        const int code = o.act_freq_test_select->value();
        o.act_freq_test->setValue(frequencyTestPreset(code));
        frequency = code == 4;
        frequencySelect = true;
        break;
    }
    default:
        break;
    }
    o.act_relay_test->setVisible(relay);
    o.act_pulse_test->setVisible(pulse);
    o.act_pulse_test_select->setVisible(pulseSelect);
    o.act_freq_test->setVisible(frequency);
    o.act_freq_test_select->setVisible(frequencySelect);
    if (notify && actionSlots)
        emit actionSlots->signalUpdateModelParameters();
}

// The two outputs share command numbers, so a number alone does not identify a command; a
// parameter belonging to this output settles which one is meant.
HartCommand *DeviceMoldR::outputCommand(quint16 number, const DeviceMoldRDigitalOutput &o) const
{
    switch (number) {
    case 131:
        return findReadCommand(number, o.curr_sate);
    case 155:
        return findWriteCommand(number, o.act_relay_test);
    case 156:
        return findWriteCommand(number, o.act_pulse_test);
    case 157:
        return findWriteCommand(number, o.act_freq_test);
    default:
        // Commands 130 and 140 both end up here. 140 writes the configuration, yet it is looked up
        // as a read because output_type is among the values its reply brings back.
        return findReadCommand(number, o.output_type);
    }
}

bool DeviceMoldR::applyDigitalOutputTestValue(DeviceMoldRDigitalOutput &o, int type, int progressEnd)
{
    int progress = 0;
    bool result = false;
    if (type >= OutputRelay && type <= OutputFrequency) {
        // The sum relies on the enum values being 0, 1 and 2: frequency is 2, so 155 + 2 picks
        // command 157. With progressEnd at 100 the send takes the progress to 50.
        result = send(outputCommand(quint16(155 + type), o), &progress, progressEnd / 2);
        std::lock_guard<std::mutex> values(valueMutex);
        // The selector is what the user changed, but the value is what the command was looked up
        // by. The selector therefore copies the value's read state and is committed with it,
        // whether or not the send succeeded, so that the two rows agree. A relay has no selector
        // to bring along.
        if (type == OutputPulse) {
            o.act_pulse_test_select->readState = o.act_pulse_test->readState;
            o.act_pulse_test_select->commit();
        } else if (type == OutputFrequency) {
            o.act_freq_test_select->readState = o.act_freq_test->readState;
            o.act_freq_test_select->commit();
        }
    }
    // The pause runs after a failed send as well, and it can only turn the result to false, never
    // back to true.
    if (!wait(500, &progress, progressEnd))
        result = false;
    return result;
}

// The type is copied into both lambdas, so a hold keeps stopping the test it was made for even
// after the output has changed type; a new type needs a new hold. The output is held by reference,
// which works because it is an element of the device's own array.
std::unique_ptr<HartModeHold> DeviceMoldR::outputTestHold(DeviceMoldRDigitalOutput &o, int type)
{
    static const QString left[] = {QStringLiteral("реле в режиме теста"),
                                   QStringLiteral("выдача тестовых импульсов"),
                                   QStringLiteral("тестовая частота")};
    const QString text = QStringLiteral("Тест дискретного выхода %1 не завершён: остаётся %2")
                             .arg(o.channel + 1)
                             .arg(left[qBound(0, type, 2)]);
    auto hold = std::make_unique<HartModeHold>(
        handler, this, outputCommand(quint16(155 + type), o),
        [this, &o, type] {
            // The lambda locks valueMutex itself, so a hold must not be released by code that
            // already holds that mutex.
            std::lock_guard<std::mutex> values(valueMutex);
            if (type == OutputRelay)
                o.act_relay_test->setValue(2);
            else if (type == OutputPulse)
                o.act_pulse_test->setValue(0.0f);
            else
                o.act_freq_test->setValue(-1.0f);
        },
        nullptr, text);
    // A NaN the device echoed counts as running.
    hold->follow([&o, type] {
        // True means the test is stopped. The comparison uses the device's value, not the edited
        // one, because the field may hold a number that has not been sent yet.
        if (type == OutputRelay)
            return o.act_relay_test->deviceValue() == 2;
        if (type == OutputPulse)
            return o.act_pulse_test->deviceValue() == 0.0f;
        return o.act_freq_test->deviceValue() == -1.0f;
    });
    return hold;
}

// The base class registers its actions first, then the shared ones and those of each output
// follow, and the variant decides about the rest. The parameters must already exist, since one of
// their pointers is copied here.
void DeviceMoldR::buildActions()
{
    HartDeviceCommon::buildActions();
    addProcedure(actionResetOperatingTime, QStringLiteral("Сбросить время наработки"),
                 &DeviceMoldR::runResetOperatingTime);
    addProcedure(actionSerialNumber, QStringLiteral("Запись серийного номера"),
                 &DeviceMoldR::runSerialNumber);
    // The pointer is copied at this moment, so the parameter has to be created before this method
    // runs.
    serialNumberAction = actionSerialNumber;
    serialNumberParameter = action_info_serial_number_write;
    addProcedure(actionSaveFactory, QStringLiteral("Сохранить заводскую конфигурацию"),
                 &DeviceMoldR::runSaveFactory);
    addProcedure(actionCalibration, QStringLiteral("Запись калибровочных коэффициентов"),
                 &DeviceMoldR::runCalibration);
    // The lambdas here test the handler first, so without one the procedure returns false before
    // any dialogue opens.
    actionWriteProtect = addAction(QStringLiteral("Установка защиты от записи"), [this](HartAction &a) {
        return handler && runWriteProtection(a, action_password);
    });
    actionChangePassword = addAction(QStringLiteral("Смена пароля"), [this](HartAction &a) {
        return handler && runPasswordChange(a, action_password_old, action_password_new);
    });
    actionRestoreFactory =
        addAction(QStringLiteral("Восстановить заводскую конфигурацию"),
                  [this](HartAction &a) { return handler && runCodeCommand(a, 7, action_password, 164); });
    addProcedure(actionTechPlug, QStringLiteral("Установка состояния тех. разъема"),
                 &DeviceMoldR::runTechPlug);
    actionResetTotalizers = addAction(QStringLiteral("Сбросить все сумматоры"), [this](HartAction &a) {
        return handler && runCodeCommand(a, 5, action_password, 165);
    });
    actionResetAlarmFlags = addAction(QStringLiteral("Сбросить флаги сигнализации"), [this](HartAction &a) {
        return handler && runCodeCommand(a, 5, action_password, 166);
    });
    addProcedure(actionResetAdditionalStatus, QStringLiteral("Сброс флага дополнительного статуса"),
                 &DeviceMoldR::runResetAdditionalStatus);
    addProcedure(actionFlowSimulation, QStringLiteral("Симуляция объемного расхода"),
                 &DeviceMoldR::runFlowSimulation);

    // The lambdas capture a reference to an element of the member array, not to a loop variable,
    // so they stay valid after the loop. Titles count from 1 while the array counts from 0.
    for (int i = 0; i < int(outputs.size()); ++i) {
        DeviceMoldRDigitalOutput &o = outputs[size_t(i)];
        const QString number = QString::number(i + 1);
        o.actionTest = addAction(QStringLiteral("Тест дискретного выхода ") + number,
                                 [this, &o](HartAction &a) { return handler && runOutputTest(a, o); });
        o.actionConfiguration =
            addAction(QStringLiteral("Конфигурация дискретного выхода ") + number,
                      [this, &o](HartAction &a) { return handler && runOutputConfiguration(a, o); });
        o.actionCheck = addAction(QStringLiteral("Проверка дискретного выхода ") + number,
                                  [this, &o](HartAction &a) { return handler && runOutputCheck(a, o); });
    }

    // For the other variant the three pointers are set to null, so code that uses them must test
    // them first.
    if (variant != Variant::Dalm) {
        actionCleaningStart = actionCleaningStop = actionReverse = nullptr;
        return;
    }
    actionCleaningStart = addAction(QStringLiteral("Очистка электродов: СТАРТ"),
                                    [this](HartAction &a) { return handler && runCleaning(a, 1); });
    actionCleaningStop = addAction(QStringLiteral("Очистка электродов: СТОП"),
                                   [this](HartAction &a) { return handler && runCleaning(a, 0); });
    addProcedure(actionReverse, QStringLiteral("Задать состояние реверса расхода"), &DeviceMoldR::runReverse);
}

// Asks for the password, sends the command and identifies the device again. The last argument is a
// mark on the progress scale, not a time: for command 122 the send goes to 10, the 1000 ms pause
// to 70 and command 0 to 100. The chain stops at the first failure, and command 123 leaves by its
// own path.
bool DeviceMoldR::runGuardedThenIdentify(HartAction &action, int command, int waitEnd)
{
    HartActionInputPtr input = newInput(6, action);
    input->addParameter(action_password);
    PasswordScope password(*this, {&action_password});
    if (!ask(input))
        return false;
    // The conversion has to come after the answer, because the password is only there once the
    // user has typed it, and before the send that carries it.
    password.convert();
    {
        // Set only after the user has agreed, so a cancelled dialogue leaves the parameter
        // untouched.
        std::lock_guard<std::mutex> values(valueMutex);
        action_factory_set_mode->setValue(0);
    }
    int progress = 0;
    // The device's identity is read again after it has stored or reset its data.
    if (command == 123)
        return sendFactorySave(&progress, 10, waitEnd);
    return send(command, &progress, 10) && wait(1000, &progress, waitEnd) && send(0, &progress, 100);
}

bool DeviceMoldR::runResetOperatingTime(HartAction &action)
{
    return runGuardedThenIdentify(action, 122, 70);
}

bool DeviceMoldR::runSaveFactory(HartAction &action)
{
    return runGuardedThenIdentify(action, 123, 50);
}

// Command 132 is read before the question, so a device that does not answer ends the procedure
// before the user has to type a password.
bool DeviceMoldR::runTechPlug(HartAction &action)
{
    int progress = 0;
    if (!send(132, &progress, 100) || !wait(1, &progress, 100))
        return false;
    HartActionInputPtr input = newInput(3, action);
    input->addParameter(conf_sensor_tech_plug_w);
    PasswordScope password(*this, {&action_password});
    input->addParameter(action_password);
    if (!ask(input))
        return false;
    password.convert();
    // The read has already taken the progress to 100; the write starts it again from zero.
    progress = 0;
    return readAnewAfter(send(175, &progress, 100));
}

// Command 132 runs twice: before the question, and after 177 to fetch the state the device now
// has. The result is false if that second read fails, even though the write may have been taken.
bool DeviceMoldR::runReverse(HartAction &action)
{
    int progress = 0;
    if (!send(132, &progress, 100))
        return false;
    PasswordScope password(*this, {&action_password});
    HartActionInputPtr input = newInput(3, action);
    input->addParameter(conf_reverse_mode_w);
    input->addParameter(action_password);
    if (!ask(input))
        return false;
    password.convert();
    progress = 0;
    return send(177, &progress, 50) && send(132, &progress, 100);
}

bool DeviceMoldR::runCalibration(HartAction &action)
{
    int progress = 0;
    // Only coefficients just read from this device go back to it.
    if (!send(125, &progress, 100))
        return false;
    HartActionInputPtr input = newInput(3, action);
    // The casts give the braced list one element type; a range loop cannot deduce one from
    // pointers to different classes.
    for (HParameter *p : {static_cast<HParameter *>(prCalibCoeffA), static_cast<HParameter *>(prCalibCoeffB),
                          static_cast<HParameter *>(prCalibVerHi), static_cast<HParameter *>(prCalibVerLo)})
        input->addParameter(p);
    if (!ask(input))
        return false;
    progress = 0;
    return send(126, &progress, 100);
}

// The input only shows the device type and serves as a confirmation. Both commands carry the
// number 48, so they are addressed by pointer instead of by number, and a failed read ends the
// procedure before the reset goes out.
bool DeviceMoldR::runResetAdditionalStatus(HartAction &action)
{
    HartActionInputPtr input = newInput(5, action);
    input->addParameter(infoCommon.info_device_type_text);
    if (!ask(input))
        return false;
    int progress = 0;
    if (!send(command48Read, &progress, 50))
        return false;
    return readAnewAfter(send(command48Reset, &progress, 100));
}

// Mode and value are asked together and leave in one command 161. No hold is made here, unlike in
// the output test, so nothing in this method switches the simulation off again.
bool DeviceMoldR::runFlowSimulation(HartAction &action)
{
    HartActionInputPtr input = newInput(2, action);
    input->addParameter(test_flow_volume_mode);
    input->addParameter(test_flow_volume_value);
    if (!ask(input))
        return false;
    int progress = 0;
    return readAnewAfter(send(161, &progress, 50));
}

// State 1 starts and 0 stops the cleaning. It is stored before the question, so a cancelled
// dialogue leaves it in the parameter; this does no harm to the next run, which sets its own state
// first.
bool DeviceMoldR::runCleaning(HartAction &action, int state)
{
    HartActionInputPtr input = newInput(9, action);
    input->addParameter(infoCommon.info_device_type_text);
    {
        std::lock_guard<std::mutex> values(valueMutex);
        conf_clear_action_write->setValue(qint16(state));
    }
    if (!ask(input))
        return false;
    int progress = 0;
    return readAnewAfter(send(171, &progress, 100));
}

bool DeviceMoldR::runSerialNumber(HartAction &action)
{
    const auto deviceDateValid = [this] {
        std::lock_guard<std::mutex> values(valueMutex);
        return conf_sensor_device_date->value().isValid();
    };
    // Called while valueMutex is held, so it must not lock that mutex; deviceDateValid locks it
    // and must be called without it.
    const auto refuseDate = [this] {
        logError(QStringLiteral("Запись серийного номера: дата производства не задана, номер не записан"),
                 portIndexForLog(), pollingAddress());
        return false;
    };
    // Command 124 carries the production date with the number: one the device never gave is read
    // first, and nothing goes out without one.
    int progress = 0;
    // The read is skipped when a valid date is already known. A read that succeeds but still
    // brings no valid date is not a failure: the current date is offered further down.
    if (!deviceDateValid() && !send(findReadCommand(132, conf_sensor_device_date), &progress, 10))
        return false;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        // The batch write has put this device's new number in already.
        if (!HartActionInput::isUnattended()) {
            action_info_serial_number_write->setValue(infoCommon.info_serial_number->value());
            action_info_serial_number_write->commit();
        }
        action_profile_date_write->setValue(conf_sensor_device_date->value());
        // Committed before the current date may take its place, so that a substituted date stands
        // as a change and not as something the device reported.
        action_profile_date_write->commit();
        // A fresh unit has no date yet: it is made today, unless the user enters another.
        if (!action_profile_date_write->value().isValid())
            action_profile_date_write->setValue(QDate::currentDate());
    }
    HartActionInputPtr input = newInput(3, action);
    input->addParameter(action_info_serial_number_write);
    input->addParameter(action_profile_date_write);
    if (!ask(input))
        return false;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        // Tested again after the answer, because the user may have left the date field without a
        // valid date.
        if (!action_profile_date_write->value().isValid())
            return refuseDate();
    }
    progress = 0;
    return writeIdentifier(&progress);
}

// Command 130 tells the type and 131 the present state, and the input then offers just the one
// value that fits the type. A pulse output with 40 pulses left, for example, opens with 40 in the
// field.
bool DeviceMoldR::runOutputTest(HartAction &action, DeviceMoldRDigitalOutput &o)
{
    int progress = 0;
    if (!send(outputCommand(130, o), &progress, 50) || !send(outputCommand(131, o), &progress, 100) ||
        !wait(1, &progress, 100))
        return false;
    int type;
    HParameter *value = nullptr;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        type = o.output_type->value();
        if (type < OutputRelay || type > OutputFrequency)
            return false;
        // The committed values become the starting point against which later edits count as
        // changes. The frequency is not taken from the readings but opens at 10000.
        o.act_relay_test->setValue(o.curr_sate->value());
        o.act_pulse_test->setValue(o.curr_impulse_left->value);
        o.act_freq_test->setValue(10000.0f);
        o.act_relay_test->commit();
        o.act_pulse_test->commit();
        o.act_freq_test->commit();
        // Opens on "Вкл" as a change to send.
        o.act_relay_test->setValue(1);
        value = type == OutputPulse       ? static_cast<HParameter *>(o.act_pulse_test)
                : type == OutputFrequency ? static_cast<HParameter *>(o.act_freq_test)
                                          : static_cast<HParameter *>(o.act_relay_test);
        // The output check works on the same three parameters and hides those that do not fit the
        // type, so they are made visible again here.
        o.act_relay_test->setVisible(true);
        o.act_pulse_test->setVisible(true);
        o.act_freq_test->setVisible(true);
    }
    HartActionInputPtr input = newInput(0, action);
    input->addParameter(value);
    input->addContinueButton(HartActionInput::KeySet);
    input->addButton(HartActionInput::KeyClose);

    // Armed by what 131 read in this run: a relay whatever its state, pulses while some are left.
    const std::unique_ptr<HartModeHold> hold = outputTestHold(o, type);
    hold->followRead();
    // The progress pointer offered to the lambda is ignored, because applyDigitalOutputTestValue
    // counts its own progress.
    bool result =
        runHeldTest(input, *hold, [this, &o, type](int *) { return applyDigitalOutputTestValue(o, type, 100); });
    // Runs after a failed test too, since a test value may have reached the device even when its
    // reply was lost.
    if (!endHeldTest(*hold, 100, 500))
        result = false;
    setMenuInitState(false);
    return result;
}

// The window stays open and every button press is one round: take the type if the button names
// one, then write the whole pair with 140. The first failed write closes the loop.
bool DeviceMoldR::runOutputConfiguration(HartAction &action, DeviceMoldRDigitalOutput &o)
{
    int progress = 0;
    if (!send(outputCommand(130, o), &progress, 100))
        return false;
    // Both live in this thread: the window reaches the slots object through the loop.
    QEventLoop loop;
    HartDeviceCommonActionSlots actionSlots(this);
    HartActionInputPtr input = newInput(0, action);
    input->addParameter(o.output_type);
    input->addParameter(o.variable_index);
    // Each type gets a button whose key is the type's own code, which is why the loop checks the
    // key against the type range before it looks for the plain set key.
    for (const ListItem &item : qAsConst(listOutputType))
        input->buttons.append({QStringLiteral("Задать «%1»").arg(item.text), quint8(item.code), true});
    input->addContinueButton(HartActionInput::KeySet);
    input->addButton(HartActionInput::KeyClose);
    input->addConnection(o.output_type, &actionSlots, SLOT(onUpdateAfterChange()));

    bool result = true;
    while (ask(input, &loop) && !input->finished) {
        // An edit alone also brings the loop round; nothing is sent for it, the write waits for a
        // button.
        if (!input->continueRequested) {
            input->parameterChanged = false;
            continue;
        }
        input->continueRequested = false;
        const int key = input->continueKey;
        if (key >= OutputRelay && key <= OutputFrequency) {
            {
                std::lock_guard<std::mutex> values(valueMutex);
                // The device's only once its reply to 140 says it took it.
                o.output_type->setValue(qint16(key));
            }
            // The new type brings its own list of variables, so the rules must run before 140
            // sends the type together with the assignment.
            runUserChangeRules(o.output_type);
        } else if (key != HartActionInput::KeySet) {
            continue;
        }
        progress = 0;
        if (!send(outputCommand(140, o), &progress, 100)) {
            result = false;
            break;
        }
        emit actionSlots.signalUpdateActionModel();
    }
    input->releaseValues();
    if (result)
        setMenuInitState(false);
    return result;
}

// Lets the user switch the output's type and try test values in one window, then undoes both:
// first the running test, then the type and assignment saved at the start.
bool DeviceMoldR::runOutputCheck(HartAction &action, DeviceMoldRDigitalOutput &o)
{
    int progress = 0;
    if (!send(outputCommand(130, o), &progress, 100))
        return false;
    int startType;
    qint16 startVariable;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        // Code 5 is outside the preset table, so the check opens with 0 pulses or a frequency of
        // -1, which starts no test.
        o.act_pulse_test_select->setValue(5);
        o.act_freq_test_select->setValue(5);
        o.act_pulse_test_select->commit();
        o.act_freq_test_select->commit();
        startType = o.output_type->value();
        startVariable = o.variable_index->value();
    }
    if (startType < OutputRelay || startType > OutputFrequency)
        return false;
    QEventLoop loop;
    HartDeviceCommonActionSlots actionSlots(this);
    HartActionInputPtr input = newInput(0, action);
    const QList<HParameter *> inputs{o.output_type,    o.act_relay_test,       o.act_pulse_test_select,
                                     o.act_pulse_test, o.act_freq_test_select, o.act_freq_test};
    for (HParameter *p : inputs)
        input->addReportedParameter(p);
    input->addButton(HartActionInput::KeyClose);
    input->addConnection(nullptr, &actionSlots, SLOT(onUpdateAfterChange()));
    {
        std::lock_guard<std::mutex> values(valueMutex);
        // No notification yet, because the window has not been opened at this point.
        applyDigitalOutputTestPreset(o, &actionSlots, false);
    }
    // The type and the assignment the output had go back together on every way out, also while
    // the port is being stopped: a new type may have moved the assignment, and the old type with
    // that assignment is a pair the device refuses or takes for another variable.
    HartModeHold outputBack(
        handler, this, outputCommand(140, o),
        [this, &o, startType, startVariable] {
            std::lock_guard<std::mutex> values(valueMutex);
            // The order matters: the old type brings back its list of variables, and only then can
            // the saved variable be set within it. The rule is told not to reselect, as the next
            // line supplies the variable.
            o.output_type->setValue(qint16(startType));
            applyOutputTypeRule(o, false);
            o.variable_index->setValue(startVariable);
        },
        {}, QStringLiteral("Ошибка восстановления типа дискретного выхода %1").arg(o.channel + 1));

    int type = startType;
    // The test of the present type; its state was not read, so it is stopped on the way out
    // unless the device confirms a stop.
    std::unique_ptr<HartModeHold> test = outputTestHold(o, type);
    test->arm();
    // Hold and type are captured by reference, so once a type change has replaced them the same
    // lambda sends through the new hold.
    const auto applyTest = [&] {
        return test->sendFollowed(*test->command(), [&] { return applyDigitalOutputTestValue(o, type, 100); });
    };
    // Whether the device holds the pair it had: false from a type write on, until one that wrote
    // the pair back succeeds.
    bool deviceAtStart = true;
    bool result = true;
    while (ask(input, &loop) && !input->finished) {
        if (input->continueRequested) {
            input->continueRequested = false;
            continue;
        }
        if (!input->parameterChanged)
            continue;
        input->parameterChanged = false;
        HParameter *changed = input->changedParameter;
        bool applied = true;
        if (changed == o.output_type) {
            // Armed before the write, since a command whose reply is lost may still have changed
            // the output.
            outputBack.arm();
            deviceAtStart = false;
            runUserChangeRules(o.output_type);
            bool writesStart;
            {
                std::lock_guard<std::mutex> values(valueMutex);
                // Compared after the rules have run, because they can move the assignment. If the
                // output started as type 0 with variable 5 and returning to type 0 selects
                // variable 0, the types match but the pair does not, and the old pair must still
                // be written.
                writesStart =
                    o.output_type->value() == startType && o.variable_index->value() == startVariable;
            }
            progress = 0;
            if (!send(outputCommand(140, o), &progress, 100)) {
                // The output may hold either pair now: the way back below writes the old one.
                result = false;
                break;
            }
            deviceAtStart = writesStart;
            {
                std::lock_guard<std::mutex> values(valueMutex);
                applyDigitalOutputTestPreset(o, &actionSlots, true);
                type = o.output_type->value();
                if (type == OutputRelay)
                    o.act_relay_test->setValue(1);
            }
            // The output has left the old type, and its test with it.
            test->disarm();
            // Replacing the hold destroys the old one, so it has to be disarmed first. The new
            // hold is armed at once, as the state of the new type's test is not known.
            test = outputTestHold(o, type);
            test->arm();
            // Only a relay is driven right after the type change, with value 1; pulses and
            // frequency wait until the user picks or enters a value.
            if (type == OutputRelay && !applyTest()) {
                result = false;
                break;
            }
            continue;
        }
        // A selector change first becomes a test value and is then sent; a directly edited value
        // skips the preset and goes out as typed.
        if (changed == o.act_pulse_test_select || changed == o.act_freq_test_select) {
            {
                std::lock_guard<std::mutex> values(valueMutex);
                applyDigitalOutputTestPreset(o, &actionSlots, true);
            }
            applied = applyTest();
        } else if (changed == o.act_relay_test || changed == o.act_pulse_test || changed == o.act_freq_test) {
            applied = applyTest();
        } else {
            continue;
        }
        if (!applied) {
            result = false;
            break;
        }
        emit actionSlots.signalUpdateActionModel();
    }
    input->releaseValues();

    // The stop command belongs to the output's present type, so it must go out before the old type
    // is restored. This also runs when the loop ended with a failure.
    if (test->isArmed()) {
        if (!endHeldTest(*test, 70, 500))
            result = false;
        emit actionSlots.signalUpdateActionModel();
    }
    progress = 0;
    // When the device already holds its original pair, nothing is written and only a short pause
    // follows. Otherwise the pair goes back through the hold. A successful way back does not turn
    // an earlier failure into success, since the result is left as it was.
    if (deviceAtStart) {
        outputBack.disarm();
        wait(250, &progress, 100);
        setMenuInitState(false);
    } else if (outputBack.release(&progress, 100)) {
        setMenuInitState(false);
    } else {
        result = false;
    }
    return result;
}
