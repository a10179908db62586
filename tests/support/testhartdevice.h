#pragma once

#include "hartdevice.h"

#include <QByteArray>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class HartMenu;
class ParameterDate;
class ParameterFloat;
class ParameterInt;
class ParameterString;

// A small device model for tests of the exchange engine: command 3 and a few of the simulator's
// universal commands, two menus and four procedures. Tests register it with the device registry
// or construct it and hand it an identity directly.
class TestHartDevice : public HartDevice
{
public:
    enum Procedure
    {
        ProcedureSucceeds = 0,
        ProcedureFails,
        ProcedureEmpty,
        // Asks for confirmation, then reads command 3.
        ProcedureAsks
    };

    TestHartDevice();
    ~TestHartDevice() override;

    // The identity as the device's command-0 reply gives it, without a search.
    void takeIdentity(const QByteArray &identity);
    qint64 pollPeriod() const override { return period; }

    qint64 period = 1000;
    // Command 3.
    ParameterFloat *loopCurrent = nullptr;
    ParameterInt *unitCodes[4] = {};
    ParameterFloat *values[4] = {};
    // Read by command 13 and written by command 18; the message by 12 and 17.
    ParameterString *tag = nullptr;
    ParameterString *descriptor = nullptr;
    ParameterDate *date = nullptr;
    ParameterString *message = nullptr;
    // In a menu, carried by no command.
    ParameterInt *orphan = nullptr;
    HartMenu *tagMenu = nullptr;
    HartMenu *messageMenu = nullptr;
    HartMenu *orphanMenu = nullptr;

    // Counts the devices built, of this class and its subclasses.
    static std::atomic<int> built;

protected:
    void buildListItems() override {}
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

    template <typename T> T *own(T *parameter)
    {
        m_parameters.emplace_back(parameter);
        return parameter;
    }

private:
    std::vector<std::unique_ptr<HParameter>> m_parameters;
};

// Stands for the maker's second model and for the generic device in search tests.
class TestOtherHartDevice : public TestHartDevice
{
public:
    explicit TestOtherHartDevice(quint16 deviceType = 0) : deviceType(deviceType) {}
    quint16 deviceType;
};
