/*
 * Fills in a small device model: parameters, the commands that carry them, menus that show them
 * and a few procedures. buildParameters() has to run before the other builders are of use, because
 * they take the pointers it sets. The device owns the parameters through own(), and the public
 * pointers only refer to them.
 */
#include "testhartdevice.h"

#include "hartaction.h"
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartcommanddataparameter.h"
#include "harthandler.h"
#include "hartmenu.h"

#include "parameters.h"

#include <cmath>

std::atomic<int> TestHartDevice::built{0};

namespace {
// Parameters are given the address of this string, so it has static storage and outlives any one
// device.
const QString caption = QStringLiteral("test");
} // namespace

TestHartDevice::TestHartDevice() = default;
TestHartDevice::~TestHartDevice() = default;

void TestHartDevice::takeIdentity(const QByteArray &identity)
{
    // The local command only supplies the number 0, so the identity goes through the inherited
    // reply handling like a real answer.
    HartCommand command0(0);
    handleResponse(command0, identity.constData(), identity.size());
}

void TestHartDevice::buildParameters()
{
    loopCurrent = own(new ParameterFloat(&caption, NAN, NAN, HParameter::AccessMeasured));
    for (int i = 0; i < 4; ++i) {
        unitCodes[i] = own(new ParameterInt(&caption, 0, 255, HParameter::AccessReadOnly));
        values[i] = own(new ParameterFloat(&caption, NAN, NAN, HParameter::AccessMeasured));
    }
    tag = own(new ParameterString(&caption, 8, HParameter::AccessReadWrite));
    descriptor = own(new ParameterString(&caption, 16, HParameter::AccessReadWrite));
    date = own(new ParameterDate(&caption, HParameter::AccessReadWrite));
    message = own(new ParameterString(&caption, 32, HParameter::AccessReadWrite));
    orphan = own(new ParameterInt(&caption, 0, 100, HParameter::AccessReadWrite));
    // Writing the tag reads the message back.
    addEnsureReadOnWrite(tag, message);
    // Counted here and not in the constructor, so a device whose parameters were never built does
    // not count. The counter is atomic, so that devices may be built on different threads.
    ++built;
}

void TestHartDevice::buildCommands()
{
    HartCommand *c3 = addReadCommand(3);
    c3->addResponseData(HartCommandDataParameter(loopCurrent, WireFloat, 0));
    for (int i = 0; i < 4; ++i) {
        // Offsets are in bits. After the 32-bit current each variable takes 40 bits, a unit byte
        // and a float: for i = 1 the unit is at 72 and the value at 80. The last one ends at bit
        // 192, which is 24 bytes.
        c3->addResponseData(HartCommandDataParameter(unitCodes[i], WireUnsigned, 32 + 40 * i, 8));
        c3->addResponseData(HartCommandDataParameter(values[i], WireFloat, 40 + 40 * i));
    }
    HartCommand *c12 = addReadCommand(12);
    c12->addResponseData(HartCommandDataParameter(message, WirePackedAscii, 0, 192));
    HartCommand *c13 = addReadCommand(13);
    // Packed ASCII takes six bits a character, so the 8 characters of the tag need 48 bits and the
    // 16 of the descriptor 96.
    c13->addResponseData(HartCommandDataParameter(tag, WirePackedAscii, 0, 48));
    c13->addResponseData(HartCommandDataParameter(descriptor, WirePackedAscii, 48, 96));
    c13->addResponseData(HartCommandDataParameter(date, WireDate, 144, 24));
    HartCommand *c17 = addWriteCommand(17);
    c17->addRequestData(HartCommandDataParameter(message, WirePackedAscii, 0, 192));
    // The layout must match that of command 13, or a written value would read back differently.
    HartCommand *c18 = addWriteCommand(18);
    c18->addRequestData(HartCommandDataParameter(tag, WirePackedAscii, 0, 48));
    c18->addRequestData(HartCommandDataParameter(descriptor, WirePackedAscii, 48, 96));
    c18->addRequestData(HartCommandDataParameter(date, WireDate, 144, 24));
}

void TestHartDevice::buildActions()
{
    // Added in the order of the Procedure enum, whose values serve as their positions.
    addAction(QStringLiteral("Успех"), [](HartAction &) { return true; });
    addAction(QStringLiteral("Ошибка"), [](HartAction &) { return false; });
    addAction(QStringLiteral("Пусто"), nullptr);
    // The lambda uses this device's tag and handler, so it must not run after the device is
    // destroyed.
    addAction(QStringLiteral("Запрос"), [this](HartAction &action) {
        HartActionInputPtr input = HartActionInput::create(3);
        input->title = action.name;
        input->addParameter(tag);
        // A declined or failed input ends the procedure as failed, before command 3 is sent.
        if (!input->exec(handler))
            return false;
        int progress = 0;
        return handler->executeCommand(this, findCommand(3), &progress, 100);
    });
}

void TestHartDevice::buildMenuList()
{
    tagMenu = addMenu(QStringLiteral("Тег"));
    tagMenu->addParameter(tag);
    tagMenu->addParameter(descriptor);
    tagMenu->addParameter(date);
    messageMenu = addMenu(QStringLiteral("Сообщение"));
    messageMenu->addParameter(message);
    orphanMenu = addMenu(QStringLiteral("Без команды"));
    orphanMenu->addParameter(orphan);
}
