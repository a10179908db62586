#pragma once

#include "hartresponsecode.h"

#include <QList>
#include <QString>
#include <array>
#include <memory>

class HartCommand;
class HartHandler;
class HartProtocol;

// One field instrument on a port: its identity from command 0, addressing and the state of the
// last reply. Lives on its port's worker thread.
class HartDevice
{
public:
    static constexpr int identitySize = 22;
    static constexpr quint8 defaultPreambleCount = 20;
    static constexpr quint8 minPreambleCount = 5;
    static constexpr quint8 maxPreambleCount = 20;

    HartDevice();
    virtual ~HartDevice();

    HartDevice(const HartDevice &) = delete;
    HartDevice &operator=(const HartDevice &) = delete;

    // Takes the data field of an accepted reply; only a command-0 reply changes the device.
    virtual bool handleResponse(HartCommand &command, const char *data, int length);
    // Turns the reply's response code into responseText and responseCodeKind; true when the reply
    // must be treated as failed.
    virtual bool checkResponseCode(HartCommand &command);
    virtual QList<HartResponseCode> universalResponseCodes(const HartCommand &command) const;
    virtual QList<HartResponseCode> commonPracticeResponseCodes(const HartCommand &command) const;
    // A model's own texts for its commands; consulted first.
    virtual QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const;

    quint16 expandedDeviceType() const { return quint16(identity[1] << 8 | identity[2]); }
    quint16 manufacturerId() const { return quint16(identity[17] << 8 | identity[18]); }
    quint8 preambleCount() const { return identity[3]; }
    quint8 shortAddressByte() const { return pollingAddress | 0x80; }
    void setPollingAddress(quint8 address) { pollingAddress = address; }
    bool hasResponseCode() const { return responseCode != 0; }

    std::array<quint8, 5> longAddress{};
    quint8 responseCode = 0xFF;
    quint8 fieldDeviceStatus = 0xFF;
    std::array<quint8, identitySize> identity{};
    quint8 pollingAddress = 0;
    QString responseText;
    quint8 responseCodeKind = HartResponseCode::Success;
    HartHandler *handler = nullptr;
    std::unique_ptr<HartProtocol> protocol;
};
