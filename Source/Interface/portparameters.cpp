/*
 * Carries one port's settings between a PortHandler and the parameters of its page. load fills the
 * parameters and keeps a copy of the listed ports; apply overwrites a copy of the port's settings
 * with the edited values, hands it back and has the model rebuilt. apply looks up a changed port
 * name in the list that load kept, so load comes first. renames makes the same test as apply, so a
 * caller can ask beforehand and drop the new name with keepPortName.
 */
#include "portparameters.h"

#include "commontexts.h"
#include "modelports.h"
#include "parameterenum.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parameterstringenum.h"
#include "porthandler.h"
#include "systemhandler.h"

#include <QFileInfo>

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
    portName = new ParameterStringEnum(&text, &m_portNames, HParameter::AccessReadWrite);
    text = caption("Описание");
    description = new ParameterString(&text, maxTextLength, HParameter::AccessReadOnly);
    text = caption("Серийный номер");
    serialNumber = new ParameterString(&text, maxTextLength, HParameter::AccessReadOnly);
}

PortParameters::~PortParameters()
{
    // The parameters go in the destructor's body, before the members are destroyed, because
    // portName was given a pointer to m_portNames.
    qDeleteAll(parameters());
}

QList<HParameter *> PortParameters::parameters() const
{
    // The destructor deletes through this list too, so a parameter left out of it would leak.
    return {name, timeout, resend, openMode, flow, logging, portName, description, serialNumber};
}

void PortParameters::commitEditable()
{
    // The description and the serial number are read-only for the user and need no commit.
    name->commit();
    timeout->commit();
    resend->commit();
    openMode->commit();
    flow->commit();
    logging->commit();
    portName->commit();
}

const PortSettings *PortParameters::listedPort(const QString &name) const
{
    // canonicalFilePath() resolves links and is empty for a path that does not exist; the
    // isEmpty() test keeps two missing paths from matching each other. For a record "ttyUSB0", the
    // bare name, "/dev/ttyUSB0" and a link that resolves to it all match. The pointer returned
    // leads into m_listed and holds until the next load.
    const QString canonical = QFileInfo(name).canonicalFilePath();
    for (const PortSettings &record : m_listed) {
        const QString path = QLatin1String("/dev/") + record.portName;
        if (record.portName == name || path == name ||
            (!canonical.isEmpty() && QFileInfo(path).canonicalFilePath() == canonical))
            return &record;
    }
    return nullptr;
}

void PortParameters::load(const PortHandler *port, const QList<PortSettings> &listed)
{
    m_listed = listed;
    {
        std::lock_guard<std::mutex> lock(m_portNames.mutex);
        m_portNames.texts.clear();
        // Going backwards and prepending keeps the order and, past the limit, the end of the list:
        // of 70 ports, entries 6 to 69 are offered. Each carries its index in the full list.
        for (int i = listed.size() - 1; i >= 0 && m_portNames.texts.size() < maxProposals; --i)
            m_portNames.texts.prepend(ListItem(listed.at(i).portName, qint16(i)));
    }
    const PortSettings &s = port->settings();
    name->setText(s.name);
    // A hand-edited conf.ini may hold values out of range: the page shows what the exchange uses.
    timeout->setValueUnclamped(s.usedTimeout());
    resend->setValueUnclamped(s.usedResend());
    openMode->setValue(s.dynamicOpen ? 1 : 0);
    flow->setValue(s.flow);
    logging->setValue(s.logPortData ? 1 : 0);
    portName->setText(s.portName);
    description->setText(s.description);
    serialNumber->setText(s.serialNumber);
    commitEditable();
}

bool PortParameters::renames(const PortHandler *port) const
{
    // A name of blanks only counts as no change, as in apply.
    const QString typed = portName->value().trimmed();
    return !typed.isEmpty() && typed != port->settings().portName;
}

void PortParameters::keepPortName(const PortHandler *port)
{
    portName->setText(port->settings().portName);
    portName->commit();
}

void PortParameters::apply(PortHandler *port)
{
    // Starting from the port's own settings keeps the fields the page does not edit.
    PortSettings s = port->settings();
    s.name = name->value();
    s.timeout = timeout->value();
    s.resend = resend->value();
    s.dynamicOpen = openMode->value() == 1;
    s.flow = quint8(flow->value());
    s.logPortData = logging->value() == 1;
    // The model that owns the port, else the program's one.
    ModelPorts *model = qobject_cast<ModelPorts *>(port->parent());
    if (!model && SystemHandler::instance())
        model = SystemHandler::instance()->modelPorts;
    const QString typed = portName->value().trimmed();
    if (!typed.isEmpty() && typed != s.portName) {
        const PortSettings *listed = listedPort(typed);
        // This must come before s.portName is replaced, since the text is made from the record
        // that still has the old port name.
        if (model)
            model->logDroppedEdits(tr("Смена порта «%1»").arg(s.displayName()), port->handlerIndex());
        // The name stays as typed even when it is a link to a listed port; only the other fields
        // come from the record. For an unlisted port they are emptied, so that the old port's
        // serial number, description and type do not stick to the new name.
        s.portName = typed;
        s.absent = false;
        s.serialNumber = listed ? listed->serialNumber : QString();
        s.description = listed ? listed->description : QString();
        s.type = listed ? listed->type : 0;
    } else if (s.absent && PortHandler::opensByName(s, m_listed)) {
        // Marked absent by a refresh, and its name opens now: it is a port again.
        s.absent = false;
    }
    // Shows what was really taken: the trimmed name, or the old one if the field was left empty,
    // with the description and serial number that belong to it.
    portName->setText(s.portName);
    description->setText(s.description);
    serialNumber->setText(s.serialNumber);
    commitEditable();
    // The port gets its settings before the rebuild, so that the model is rebuilt with the new
    // values in place.
    port->setSettings(s);
    if (model)
        model->rebuild();
}
