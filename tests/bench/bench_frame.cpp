// What one poll costs the codec: building the command-3 request frame, checking the device's
// reply and decoding its nine values into the parameters.

#include "hartcommand.h"
#include "hartcommanddataparameter.h"
#include "hartdevice.h"
#include "hartprotocol.h"
#include "hartrequest.h"
#include "hartresponse.h"

#include "parameters.h"

#include <QtTest>
#include <cmath>

// Runs two Qt Test benchmarks in memory, with no port involved. Each prepares its inputs before
// the timed block and compares the last iteration's results after it, so neither setup nor checks
// count in the timing.
class BenchFrame : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first benchmark.
    void initTestCase() { CommonTexts::create(); }
    void command3();
    void packedAsciiTag();
};

void BenchFrame::command3()
{
    const QString caption = QStringLiteral("value");
    QList<ListItem> units{{QStringLiteral("кПа"), 12}};
    ParameterFloat current(&caption, NAN, NAN, 0x43);
    QList<ParameterFloat *> values;
    QList<ParameterEnum *> codes;
    HartCommand command(3);
    command.addResponseData(HartCommandDataParameter(&current, WireFloat, 0));
    for (int i = 0; i < 4; ++i) {
        codes << new ParameterEnum(&caption, &units, 0x43);
        values << new ParameterFloat(&caption, NAN, NAN, 0x43);
        // Offsets are in bits: after the 32-bit current, each group takes 8 bits of unit code and
        // 32 of value, so group 3 has its code at 152 and its value at 160.
        command.addResponseData(HartCommandDataParameter(codes.last(), WireUnsigned, 32 + i * 40));
        command.addResponseData(HartCommandDataParameter(values.last(), WireFloat, 40 + i * 40));
    }

    HartDevice device;
    HartIdentity identity;
    identity.longAddress = {0xA5, 0x0A, 0x12, 0x34, 0x56};
    device.setIdentity(identity);
    QByteArray reply = QByteArray::fromHex("86A50A12345603"
                                           "1A"
                                           "0000"
                                           "41400000"
                                           "0C42C80000"
                                           "0C3F800000"
                                           "0C40000000"
                                           "0C40400000");
    // The check byte is the XOR of the whole frame from 0x86 on. The count 0x1A before it is 26:
    // two status bytes and 24 of data.
    char sum = 0;
    for (char c : reply)
        sum ^= c;
    reply.append(sum);

    HartRequest request;
    HartResponse response;
    QBENCHMARK
    {
        request.clear();
        command.buildRequest(request);
        device.protocol->writeFrame(request, device, command);
        response.setBytes(reply);
        if (!device.protocol->readFrame(response, device, command) || !command.loadResponse(response))
            QFAIL("the reply was refused");
    }
    // The 9 are delimiter, five address bytes, command, byte count and check byte.
    QCOMPARE(request.bytes.size(), 20 + 9); // 20 preambles until command 0 says otherwise
    QCOMPARE(current.value, 12.0f);
    QCOMPARE(values.at(0)->value, 100.0f);
    QCOMPARE(codes.at(3)->value(), qint16(12));
    qDeleteAll(values);
    qDeleteAll(codes);
}

void BenchFrame::packedAsciiTag()
{
    const QByteArray field = QByteArray::fromHex("5011F1820820");
    QString text;
    QBENCHMARK
    {
        char out[6] = {};
        HartProtocol::encodePackedAscii(QStringLiteral("TAG1"), out, 6);
        text = HartProtocol::decodePackedAscii(out, 6);
    }
    QCOMPARE(text, QStringLiteral("TAG1"));
}

QTEST_GUILESS_MAIN(BenchFrame)
#include "bench_frame.moc"
