#include "portparameters.h"

#include "commontexts.h"
#include "modelports.h"
#include "parameterenum.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "porthandler.h"
#include "systemhandler.h"

namespace {
// Shared option lists and texts of CommonTexts.
constexpr int openModeList = 2;
constexpr int flowList = 3;
constexpr int switchList = 4;
constexpr int millisecondsText = 12;
} // namespace

PortParameters::PortParameters()
{
    CommonTexts *texts = CommonTexts::instance();
    const auto caption = [](const char *text) { return tr(text); };
    QString text;

    text = caption("Название");
    name = new ParameterString(&text, maxTextLength, HParameter::AccessReadWrite);
    text = caption("Таймаут");
    timeout = new ParameterInt(&text, minTimeout, maxTimeout, HParameter::AccessReadWrite);
    timeout->unitText = texts->text(millisecondsText);
    text = caption("Количество перезапросов");
    resend = new ParameterInt(&text, 0, maxResend, HParameter::AccessReadWrite);
    text = caption("Режим работы порта");
    openMode = new ParameterEnum(&text, texts->list(openModeList), HParameter::AccessReadWrite);
    text = caption("Управление потоком");
    flow = new ParameterEnum(&text, texts->list(flowList), HParameter::AccessReadWrite);
    text = caption("Журналирование обмена");
    logging = new ParameterEnum(&text, texts->list(switchList), HParameter::AccessReadWrite);
    text = caption("Порт");
    portName = new ParameterString(&text, maxTextLength, HParameter::AccessReadOnly);
    text = caption("Описание");
    description = new ParameterString(&text, maxTextLength, HParameter::AccessReadOnly);
    text = caption("Серийный номер");
    serialNumber = new ParameterString(&text, maxTextLength, HParameter::AccessReadOnly);
}

PortParameters::~PortParameters()
{
    qDeleteAll(parameters());
}

QList<HParameter *> PortParameters::parameters() const
{
    return {name, timeout, resend, openMode, flow, logging, portName, description, serialNumber};
}

void PortParameters::commitEditable()
{
    name->commit();
    timeout->commit();
    resend->commit();
    openMode->commit();
    flow->commit();
    logging->commit();
}

void PortParameters::load(const PortHandler *port)
{
    const PortSettings &s = port->settings();
    name->setText(s.name);
    // Stored values outside the editor's range are shown as they are.
    timeout->setDeviceValue(s.timeout);
    resend->setDeviceValue(s.resend);
    openMode->setValue(s.dynamicOpen ? 1 : 0);
    flow->setValue(s.flow);
    logging->setValue(s.logPortData ? 1 : 0);
    portName->setText(s.portName);
    description->setText(s.description);
    serialNumber->setText(s.serialNumber);
    commitEditable();
}

void PortParameters::apply(PortHandler *port)
{
    PortSettings s = port->settings();
    s.name = name->value();
    s.timeout = timeout->value();
    s.resend = resend->value();
    s.dynamicOpen = openMode->value() == 1;
    s.flow = quint8(flow->value());
    s.logPortData = logging->value() == 1;
    commitEditable();
    port->setSettings(s);
    if (SystemHandler *system = SystemHandler::instance()) {
        if (system->modelPorts)
            system->modelPorts->rebuild();
    }
}
