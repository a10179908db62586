/*
 * Runs a command's own encoder or decoder on a local request or response, so no handler takes
 * part. Reference rules are applied only after a successful decode.
 */
#include "commandbytes.h"

#include "hartcommand.h"
#include "hartdevice.h"
#include "hartrequest.h"
#include "hartresponse.h"

QByteArray requestBytes(HartCommand *command)
{
    HartRequest request;
    command->buildRequest(request);
    return request.bytes;
}

bool loadReply(HartDevice &device, HartCommand *command, const QByteArray &data)
{
    HartResponse response;
    response.payload = data;
    const bool ok = command->loadResponse(response);
    if (ok)
        command->applyReferenceRules(device.referenceRules);
    return ok;
}
