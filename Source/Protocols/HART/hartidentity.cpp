/*
 * Builds a device's identity, including the long address derived from it, from the raw bytes of a
 * command-0 reply.
 */
#include "hartidentity.h"

#include <algorithm>

HartIdentity HartIdentity::fromCommandZero(const char *data, int length, quint8 pollingAddress)
{
    HartIdentity identity;
    identity.bytes.fill(0);
    if (data && length > 0)
        std::copy_n(reinterpret_cast<const quint8 *>(data), std::min(length, size), identity.bytes.begin());

    identity.longAddress = {quint8((identity.bytes[1] & 0x3F) | 0x80), identity.bytes[2], identity.bytes[9],
                            identity.bytes[10], identity.bytes[11]};
    // A reply that ends before byte 3 left 0 here, which becomes 5, not the default 20.
    identity.bytes[3] = std::clamp(identity.bytes[3], minPreambleCount, maxPreambleCount);
    identity.pollingAddress = pollingAddress;
    return identity;
}
