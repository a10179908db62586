/*
 * Extends the base test device with parameters, commands and a serial number procedure that work
 * on the same parameter objects. Parameters have to be built first, since the commands and the
 * action take their pointers; command 16 reads into the same finalAssembly that command 19 sends.
 * The extras flag is fixed at construction and tested in both the parameter and the command step,
 * so without it pin and writeOnly stay null and no command refers to them.
 */
#include "configtestdevice.h"

#include "hartaction.h"
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartcommanddataparameter.h"
#include "harthandler.h"

#include "parameters.h"

namespace {
const QString caption = QStringLiteral("config");
} // namespace

ConfigTestDevice::ConfigTestDevice(bool extras) : extras(extras)
{
    interCommandDelay = 20;
}

QList<HParameter *> ConfigTestDevice::configurationIdentity() const
{
    return QList<HParameter *>() << typeCode << makerCode;
}

QList<HParameter *> ConfigTestDevice::ownValues() const
{
    return QList<HParameter *>() << tag << descriptor << date;
}

void ConfigTestDevice::buildParameters()
{
    // Runs first because the keys below are set on tag, descriptor, date and message, which are
    // not created here.
    TestHartDevice::buildParameters();
    typeCode = own(new ParameterInt(&caption, 0, 65535, HParameter::AccessReadOnly));
    typeCode->key = "infoCommon.info_device_type";
    makerCode = own(new ParameterInt(&caption, 0, 65535, HParameter::AccessReadOnly));
    makerCode->key = "infoCommon.info_manufacture_id";
    finalAssembly = own(new ParameterInt(&caption, 0, 0xFFFFFF, HParameter::AccessReadWrite));
    finalAssembly->key = "infoCommon.info_asm_number";
    tag->key = "infoCommon.info_tag";
    descriptor->key = "infoCommon.info_descriptor";
    date->key = "infoCommon.info_date";
    message->key = "infoCommon.info_message";
    if (extras) {
        pin = own(new ParameterString(&caption, 8, HParameter::AccessReadWrite));
        pin->key = "pin";
        writeOnly = own(new ParameterInt(&caption, 0, 100, HParameter::AccessReadWrite));
        writeOnly->key = "write_only";
    }
    addUserChangeRule(tag, [this] { ++tagRuleRuns; });
}

void ConfigTestDevice::buildCommands()
{
    TestHartDevice::buildCommands();
    HartCommand *c0 = addReadCommand(0);
    c0->addResponseData(HartCommandDataParameter(typeCode, WireUnsigned, 8, 16));
    // Offsets and widths are in bits: 136 / 8 puts this value at byte 17 of the data, two bytes
    // wide.
    c0->addResponseData(HartCommandDataParameter(makerCode, WireUnsigned, 136, 16));
    HartCommand *c16 = addReadCommand(16);
    c16->addResponseData(HartCommandDataParameter(finalAssembly, WireUnsigned, 0, 24));
    HartCommand *c19 = addWriteCommand(19);
    c19->addRequestData(HartCommandDataParameter(finalAssembly, WireUnsigned, 0, 24));
    if (extras) {
        // The PIN item of this write is not marked; the one of the action command is.
        HartCommand *c130 = addWriteCommand(130);
        c130->addRequestData(HartCommandDataParameter(pin, WireLatin1, 0, 64));
        // The PIN's 8 characters fill bits 0 to 63, so this one-byte value starts at bit 64.
        c130->addRequestData(HartCommandDataParameter(writeOnly, WireUnsigned, 64, 8));
        HartCommand *c131 = addWriteCommand(131);
        c131->addRequestData(HartCommandDataParameter(tag, WirePackedAscii, 0, 48));
        HartCommand *c132 = addActionCommand(132);
        HartCommandDataParameter secretPin(pin, WireLatin1, 0, 64);
        secretPin.setSecret(true);
        c132->addRequestData(secretPin);
    }
}

void ConfigTestDevice::buildActions()
{
    TestHartDevice::buildActions();
    serialNumberParameter = finalAssembly;
    serialNumberAction = addAction(QStringLiteral("Запись серийного номера"), [this](HartAction &action) {
        HartActionInputPtr input = HartActionInput::create(3);
        input->title = action.name;
        input->addParameter(finalAssembly);
        // When the input returns false, the action ends here and command 19 is not sent.
        if (!input->exec(handler))
            return false;
        int progress = 0;
        return handler->executeCommand(this, findCommand(19), &progress, 100);
    });
}

// Reaches the parameters through the request and response items of the commands, so the commands
// must be built before the call. Items without a parameter are skipped, and one used in several
// commands, such as finalAssembly in 16 and 19, is just marked again.
void ConfigTestDevice::markAllRead()
{
    for (HartCommand *command : qAsConst(commands)) {
        for (const QList<HartCommandData *> *items : {&command->requestItems, &command->responseItems}) {
            for (HartCommandData *item : *items) {
                if (HParameter *parameter = item->parameter) {
                    parameter->setInitialized(true);
                    parameter->readState = HParameter::StateRead;
                }
            }
        }
    }
}
