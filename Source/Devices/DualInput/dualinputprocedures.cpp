#include "dualinputfamily.h"

#include "hartaction.h"
#include "hartactioninput.h"
#include "hartdevicecommon.h"
#include "hartmodehold.h"
#include "modellog.h"
#include "parameterdate.h"
#include "parameterenum.h"
#include "parameterint.h"

#include <QDate>
#include <mutex>

namespace DualInputFamily {

namespace {

// The code entries of one dialogue: shown masked, converted after confirmation, and forgotten on
// every way out of the procedure. The window edits them under the device's value lock, so they are
// touched here under it as well.
class PasswordEntries
{
public:
    PasswordEntries(std::mutex &values, std::initializer_list<ParameterInt **> entries)
        : m_values(values), m_entries(entries)
    {
        std::lock_guard<std::mutex> lock(m_values);
        for (ParameterInt **entry : m_entries)
            HartDeviceCommon::preparePasswordInput(*entry);
    }
    ~PasswordEntries()
    {
        std::lock_guard<std::mutex> lock(m_values);
        for (ParameterInt **entry : m_entries)
            HartDeviceCommon::clearPasswordInput(*entry);
    }
    void convert()
    {
        std::lock_guard<std::mutex> lock(m_values);
        for (ParameterInt **entry : m_entries)
            HartDeviceCommon::convertPasswordInput(*entry);
    }

private:
    std::mutex &m_values;
    QVector<ParameterInt **> m_entries;
};

struct Procedures
{
    HartDeviceCommon &device;
    DualInputParameters &p;
    DualInputModel model;

    // What a procedure changes in the device's values goes under the value lock, as every port
    // thread write does.
    template <typename F> void withValues(F change) const
    {
        std::lock_guard<std::mutex> values(device.valueMutex);
        change();
    }

    bool restoreFactory(HartAction &action) const
    {
        HartActionInputPtr input = HartDeviceCommon::newInput(7, action);
        PasswordEntries code(device.valueMutex, {&p.action_password});
        input->addParameter(p.action_password);
        if (!device.ask(input))
            return false;
        code.convert();
        int progress = 0;
        if (!device.send(164, &progress, 100))
            return false;
        device.setMenuInitState(false);
        return true;
    }

    bool saveFactory(HartAction &action) const
    {
        HartActionInputPtr input = HartDeviceCommon::newInput(6, action);
        PasswordEntries code(device.valueMutex, {&p.action_password});
        input->addParameter(p.action_password);
        if (!device.ask(input))
            return false;
        code.convert();
        withValues([&] { p.action_factory_set_mode->setValue(0); });
        int progress = 0;
        return device.send(123, &progress, isFennB(model) ? 30 : 10) && device.wait(1000, &progress, 70) &&
               device.send(0, &progress, 100);
    }

    // Write protection (162) or service lock (155): the state as read is offered, sent with the
    // password, and taken as the device's state once accepted.
    bool lock(HartAction &action, ParameterEnum *state, ParameterEnum *wanted, int command) const
    {
        withValues([&] { wanted->assign(*state); });
        HartActionInputPtr input = HartDeviceCommon::newInput(3, action);
        PasswordEntries code(device.valueMutex, {&p.action_password});
        input->addParameter(wanted);
        input->addParameter(p.action_password);
        if (!device.ask(input))
            return false;
        code.convert();
        int progress = 0;
        if (!device.send(command, &progress, 100))
            return false;
        withValues([&] { state->assign(*wanted); });
        return true;
    }

    bool changePassword(HartAction &action, int command) const
    {
        HartActionInputPtr input = HartDeviceCommon::newInput(3, action);
        PasswordEntries codes(device.valueMutex, {&p.action_password_old, &p.action_password_new});
        input->addParameter(p.action_password_old);
        input->addParameter(p.action_password_new);
        if (!device.ask(input))
            return false;
        codes.convert();
        int progress = 0;
        return device.send(command, &progress, 100);
    }

    bool serialNumber(HartAction &action) const
    {
        ParameterInt *serial = p.action_info_serial_number_write;
        ParameterDate *date = p.action_profile_date_write;
        withValues([&] {
            // The batch has put this device's new number in place already.
            if (!HartActionInput::isUnattended()) {
                serial->setValue(device.infoCommon.info_serial_number->value());
                serial->commit();
            }
            date->setValue(p.profile_date->value());
            date->commit();
            date->setValue(QDate::currentDate());
        });
        HartActionInputPtr input = HartDeviceCommon::newInput(3, action);
        input->addParameter(serial);
        input->addParameter(date);
        if (!device.ask(input))
            return false;
        int progress = 0;
        return device.writeIdentifier(&progress);
    }

    bool calibration(HartAction &action) const
    {
        int progress = 0;
        // Coefficients that were not just read from this device are never written back.
        if (!device.send(125, &progress, 100))
            return false;
        HartActionInputPtr input = HartDeviceCommon::newInput(3, action);
        for (HParameter *coefficient : calibrationBlock(p))
            input->addParameter(coefficient);
        if (!device.ask(input))
            return false;
        progress = 0;
        return device.send(126, &progress, 100);
    }

    // The relay follows the choice at every "Установить" until the window closes; it is switched
    // back to its normal work on every way out.
    bool relayTest(HartAction &action) const
    {
        ParameterEnum *test = p.relay_test;
        HartActionInputPtr input = HartDeviceCommon::newInput(0, action);
        withValues([&] { test->commit(); });
        input->addParameter(test);
        input->addContinueButton(HartActionInput::KeySet);
        input->addButton(HartActionInput::KeyClose);
        // Only "Закрыть" ends the test as done; a closed window or the stop button cancels it.
        bool result = false;
        while (device.ask(input)) {
            if (input->finished && input->resultKey == HartActionInput::KeyClose) {
                result = true;
                break;
            }
            if (!input->continueRequested)
                continue;
            input->continueRequested = false;
            if (input->continueKey != HartActionInput::KeySet)
                continue;
            int progress = 0;
            if (!device.send(135, &progress, 100))
                break;
            withValues([&] { test->commit(); });
        }
        // Back to the relay's normal work on every way out, Cancel and the stop button included.
        HartModeHold back(
            device.handler, &device, device.findCommand(135),
            [this, test] { withValues([test] { test->setValue(relayTestOff); }); },
            [this, test](bool) { withValues([test] { test->commit(); }); },
            QStringLiteral("Реле не возвращено из режима проверки!"));
        bool testing = false;
        withValues([&] { testing = test->value() != relayTestOff; });
        if (testing) {
            int progress = 0;
            if (!back.release(&progress, 100))
                result = false;
        }
        return result;
    }

    // Refuses under the SIL profile, which forbids a fixed loop current.
    bool fixedCurrentMenu(HartAction &action) const
    {
        ParameterEnum *profile = p.conf_safety_profile;
        bool read = false;
        withValues([&] { read = profile->readState == HParameter::StateRead; });
        if (!read) {
            int progress = 0;
            if (!device.send(146, &progress, 100))
                return false;
            if (isFennB(model) && !device.wait(100, &progress, 100))
                return false;
        }
        qint16 code = 0;
        withValues([&] { code = profile->value(); });
        if (code == silProfile) {
            logError(QStringLiteral("Требуется изменить значение параметра «Профиль безопасности» для установки "
                                    "фиксированного тока!"),
                     device.portIndexForLog(), device.pollingAddress());
            return false;
        }
        return device.commonActions[HartDeviceCommon::ActionFixedCurrentMenu]->function(action);
    }

    static constexpr qint16 relayTestOff = 250;
    static constexpr qint16 silProfile = 85;
};

// A procedure whose steps this version does not have yet: it says so and does nothing.
void addPending(HartDeviceCommon &device, HartAction *&handle, const char *name)
{
    handle = device.addAction(QString::fromUtf8(name), [&device](HartAction &action) {
        logError(QStringLiteral("Процедура «%1» в этой версии программы не выполняется").arg(action.name),
                 device.portIndexForLog(), device.pollingAddress());
        return false;
    });
}

} // namespace

void buildActions(HartDeviceCommon &device, DualInputParameters &parameters, DualInputActions &a,
                  DualInputModel model)
{
    const Procedures procedures{device, parameters, model};
    auto add = [&device, procedures](HartAction *&handle, const char *name, bool (Procedures::*run)(HartAction &) const) {
        handle = device.addAction(QString::fromUtf8(name), [procedures, run, &device](HartAction &action) {
            // Without a port there is nobody to ask and nothing to send.
            return device.handler && (procedures.*run)(action);
        });
    };
    DualInputParameters &p = parameters;
    const auto lockAction = [&](HartAction *&handle, const char *name, ParameterEnum *state, ParameterEnum *wanted,
                                int command) {
        handle = device.addAction(QString::fromUtf8(name), [procedures, state, wanted, command, &device](HartAction &action) {
            return device.handler && procedures.lock(action, state, wanted, command);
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
               device.infoCommon.info_write_protect_write, 162);
    if (hasTrim(model)) {
        lockAction(a.actionServiceLock, "Установка сервисной блокировки", p.info_write_protect_service,
                   p.info_write_protect_service_write, 155);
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
    if (isFennB(model)) {
        addFixedCurrent();
        add(a.actionRelayTest, "Проверка реле", &Procedures::relayTest);
    }
    if (hasCompensation(model))
        addPending(device, a.actionColdJunctionTrim, "Подстроить компенсатор холодного спая");
    add(a.actionCalibration, "Запись калибровочных коэффициентов", &Procedures::calibration);
    if (!isFennB(model))
        addFixedCurrent();
    if (isFennB(model)) {
        addPending(device, a.actionGraduationOutput, "Градуировка аналогового выхода 4...20 мА");
        addPending(device, a.actionGraduationR400, "Градуировка R 0...400 Ом");
        addPending(device, a.actionGraduationR4000, "Градуировка R 0...4000 Ом");
        addPending(device, a.actionGraduationU100, "Градуировка U 0...100 мВ");
        addPending(device, a.actionGraduationU1000, "Градуировка U 0...1000 мВ");
    }
}

} // namespace DualInputFamily
