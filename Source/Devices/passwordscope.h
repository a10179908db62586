#pragma once

#include "hartdevicecommon.h"

#include <initializer_list>
#include <mutex>
#include <vector>

// Codes typed for one procedure: ready for entry (masked four digits) when the scope opens, turned
// into the two bytes the command carries on convert, and forgotten on every way out of the
// procedure, sent or not. The window edits them under the device's value lock, so they are
// touched here under it as well. Port thread, inside the procedure.
class PasswordScope
{
public:
    PasswordScope(HartDevice &device, std::initializer_list<ParameterInt **> codes)
        : m_device(device), m_codes(codes)
    {
        std::lock_guard<std::mutex> values(m_device.valueMutex);
        for (ParameterInt **code : m_codes)
            HartDeviceCommon::preparePasswordInput(*code);
    }
    ~PasswordScope()
    {
        std::lock_guard<std::mutex> values(m_device.valueMutex);
        for (ParameterInt **code : m_codes)
            HartDeviceCommon::clearPasswordInput(*code);
    }
    PasswordScope(const PasswordScope &) = delete;
    PasswordScope &operator=(const PasswordScope &) = delete;

    void convert()
    {
        std::lock_guard<std::mutex> values(m_device.valueMutex);
        for (ParameterInt **code : m_codes)
            HartDeviceCommon::convertPasswordInput(*code);
    }

private:
    HartDevice &m_device;
    std::vector<ParameterInt **> m_codes;
};
