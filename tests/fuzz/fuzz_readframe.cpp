// Feeds arbitrary bytes to the frame reader as a reply, in both address modes, for an ordinary,
// an extended and the identity command, and loads every accepted reply into data items.
//
// The first byte chooses the case: bit 0 long address, bits 1-2 the command (0, 3, 515),
// bit 3 repairs the checksum the byte count points at, so that most inputs reach the status
// bytes and the data items instead of stopping at the checksum test.

#include "hartcommand.h"
#include "hartcommanddataconstant.h"
#include "hartcommanddataparameter.h"
#include "hartdevice.h"
#include "hartprotocol.h"
#include "hartresponse.h"

#include "parameters.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

const QString caption = QStringLiteral("fuzz");
QList<ListItem> items{{QStringLiteral("a"), 1}};

struct Fixture
{
    ParameterFloat pv{&caption, NAN, NAN, 1};
    ParameterDouble dv{&caption, 0, 1, 1};
    ParameterInt count{&caption, 0, 100, 1};
    ParameterInt bits{&caption, INT_MAX, INT_MAX, 1};
    ParameterEnum units{&caption, &items, 1};
    ParameterString tag{&caption, 8, 1};
    ParameterString text{&caption, 32, 1};
    ParameterTime time{&caption, 1};
    ParameterDate date{&caption, 1};
    HartCommand commands[3]{HartCommand(0), HartCommand(3), HartCommand(515)};

    Fixture()
    {
        for (HartCommand &c : commands) {
            c.addResponseData(HartCommandDataConstant(0x01, 0, 8));
            c.addResponseData(HartCommandDataParameter(&units, WireUnsigned, 8));
            c.addResponseData(HartCommandDataParameter(&pv, WireFloat, 16));
            c.addResponseData(HartCommandDataParameter(&dv, WireFloatLsbFirst, 48));
            c.addResponseData(HartCommandDataParameter(&count, WireInteger, 80, 16));
            c.addResponseData(HartCommandDataParameter(&bits, WireBit, 99, 3));
            HartCommandDataParameter optional(&bits, WireUnsignedLsbFirst, 104, 24);
            optional.optional = true;
            c.addResponseData(optional);
            c.addResponseData(HartCommandDataParameter(&tag, WirePackedAscii, 128, 48));
            c.addResponseData(HartCommandDataParameter(&text, WireLatin1, 176, 256));
            c.addResponseData(HartCommandDataParameter(&time, WireTime, 432, 32));
            c.addResponseData(HartCommandDataParameter(&date, WireDate, 464, 24));
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    CommonTexts::create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static Fixture fixture;
    const uint8_t selector = data[0];
    QByteArray reply(reinterpret_cast<const char *>(data + 1), int(size - 1));

    HartDevice device;
    HartIdentity identity;
    identity.longAddress = {0x8B, 0x01, 0x12, 0x34, 0x56};
    identity.pollingAddress = 3;
    device.setIdentity(identity);
    HartProtocol &protocol = *device.protocol;
    protocol.addressMode = (selector & 1) ? HartProtocol::LongAddress : HartProtocol::ShortAddress;
    protocol.verbose = true; // the rejection texts are built and formatted too
    HartCommand &command = fixture.commands[((selector >> 1) & 3) % 3];

    if (selector & 8) {
        const int countPos = (selector & 1) ? 7 : 3;
        if (reply.size() > countPos) {
            const int checksumPos = countPos + 1 + quint8(reply.at(countPos));
            if (checksumPos < reply.size()) {
                char sum = 0;
                for (int i = 0; i < checksumPos; ++i)
                    sum ^= reply.at(i);
                reply[checksumPos] = sum;
            }
        }
    }

    HartResponse response;
    response.setBytes(reply);
    if (protocol.readFrame(response, device, command) && !device.responseCodeKind)
        command.loadResponse(response);
    return 0;
}
