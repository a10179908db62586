#include "hartdevice.h"

#include "hartcommand.h"
#include "hartprotocol.h"

#include <algorithm>
#include <cstring>

HartDevice::HartDevice() : protocol(std::make_unique<HartProtocol>())
{
    identity[3] = defaultPreambleCount;
    protocol->addressMode = HartProtocol::LongAddress;
}

HartDevice::~HartDevice() = default;

bool HartDevice::handleResponse(HartCommand &command, const char *data, int length)
{
    if (command.number != 0)
        return true;
    identity.fill(0);
    std::memcpy(identity.data(), data, size_t(std::clamp(length, 0, identitySize)));
    longAddress = {quint8((identity[1] & 0x3F) | 0x80), identity[2], identity[9], identity[10], identity[11]};
    identity[3] = std::clamp(identity[3], minPreambleCount, maxPreambleCount);
    return true;
}

bool HartDevice::checkResponseCode(HartCommand &command)
{
    command.responseCode = responseCode;
    responseText.clear();
    responseCodeKind = HartResponseCode::Success;
    if (responseCode == 0)
        return false;

    if (HartProtocol::communicationErrorText(responseCode, command, responseText)) {
        command.message = responseText;
        responseCodeKind = HartResponseCode::Error;
        return true;
    }
    if (command.checkNotSupported(responseCode, responseText)) {
        command.message = responseText;
        responseCodeKind = HartResponseCode::Warning;
        return false;
    }

    const QList<HartResponseCode> lists[] = {deviceResponseCodes(command),
                                             commonPracticeResponseCodes(command),
                                             universalResponseCodes(command), defaultResponseCodes()};
    for (const QList<HartResponseCode> &list : lists) {
        for (const HartResponseCode &entry : list) {
            if (entry.code != responseCode)
                continue;
            responseText = QStringLiteral("Команда %1 - ошибка %2 «%3»!")
                               .arg(command.number)
                               .arg(responseCode)
                               .arg(entry.text);
            command.message = responseText;
            responseCodeKind = entry.kind;
            return entry.kind == HartResponseCode::Error;
        }
    }
    responseText =
        QStringLiteral("Команда %1 - устройство ответило ошибкой %2!").arg(command.number).arg(responseCode);
    command.message = responseText;
    responseCodeKind = HartResponseCode::Error;
    return true;
}

QList<HartResponseCode> HartDevice::universalResponseCodes(const HartCommand &command) const
{
    return universalResponseCodeList(command.number);
}

QList<HartResponseCode> HartDevice::commonPracticeResponseCodes(const HartCommand &command) const
{
    return commonPracticeResponseCodeList(command.number);
}

QList<HartResponseCode> HartDevice::deviceResponseCodes(const HartCommand &) const
{
    return {};
}
