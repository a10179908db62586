#include "tabport.h"

#include "hgroupbox.h"
#include "parameterint.h"
#include "porthandler.h"
#include "portparameters.h"
#include "prfield.h"
#include "settings.h"

TabPort::TabPort(PortHandler *port, QWidget *parent)
    : Tab(tr("Порт"), kindPort, parent), m_port(port), m_parameters(std::make_unique<PortParameters>())
{
    m_parameters->load(port);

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
    m_parameters->apply(m_port);
    Settings::instance()->setPortsChanged();
}

void TabPort::onPortDestroy()
{
    m_port = nullptr;
    setUpdatesEnabled(false);
    deleteLater();
}
