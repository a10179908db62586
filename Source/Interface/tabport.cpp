#include "tabport.h"

#include "hgroupbox.h"
#include "modelports.h"
#include "parameterint.h"
#include "parameterstringenum.h"
#include "porthandler.h"
#include "portparameters.h"
#include "prfield.h"
#include "settings.h"

TabPort::TabPort(PortHandler *port, QWidget *parent)
    : Tab(tr("Порт"), kindPort, parent), m_port(port), m_parameters(std::make_unique<PortParameters>())
{
    // The port model that owns the port lists the system's ports to choose from.
    const auto *model = qobject_cast<const ModelPorts *>(port->parent());
    m_parameters->load(port, model ? model->listedPorts() : QList<PortSettings>());

    auto *group = new HGroupBox(tr("Параметры порта"), contentWidget());
    group->setupLayout();
    beginGrid(group);
    setLabelWidthChars(50);
    for (HParameter *parameter : m_parameters->parameters()) {
        PrField *row = addParameterRow(parameter);
        if (parameter == static_cast<HParameter *>(m_parameters->timeout))
            row->setUnitText(tr("мс"));
        m_rows.append(row);
    }
    beginGrid(contentWidget());
    addRowWidget(group);
    addRowSpacer(QSizePolicy::Expanding);
    finishBuild();

    // The port emits it from its destructor, in the GUI thread.
    connect(port, &PortHandler::signalDestroyAction, this, &TabPort::onPortDestroy, Qt::DirectConnection);
    for (PrField *row : qAsConst(m_rows)) {
        if (row->parameter()->isWritable())
            connect(row, &PrField::changed, this, &TabPort::onParameterChanged);
    }
}

TabPort::~TabPort() = default;

void TabPort::onParameterChanged()
{
    if (!m_port)
        return;
    // Another port name drops the devices found on this one.
    auto *model = qobject_cast<ModelPorts *>(m_port->parent());
    if (m_parameters->renames(m_port) && model &&
        !model->confirmDroppingEdits(tr("Смена порта «%1»").arg(m_port->settings().displayName()),
                                     m_port->handlerIndex())) {
        m_parameters->keepPortName(m_port);
        for (PrField *row : qAsConst(m_rows)) {
            if (row->parameter() == static_cast<HParameter *>(m_parameters->portName))
                QMetaObject::invokeMethod(row, &PrField::refresh, Qt::QueuedConnection);
        }
        return;
    }
    m_parameters->apply(m_port);
    Settings::instance()->setPortsChanged();
    // A new port name brings its own description and serial number; an empty one is undone. The
    // port's own editor is rebuilt once its signal has returned.
    for (PrField *row : qAsConst(m_rows)) {
        if (!row->parameter()->isWritable())
            row->refresh();
        else if (row->parameter() == static_cast<HParameter *>(m_parameters->portName))
            QMetaObject::invokeMethod(row, &PrField::refresh, Qt::QueuedConnection);
    }
}

void TabPort::onPortDestroy()
{
    m_port = nullptr;
    setUpdatesEnabled(false);
    deleteLater();
}
