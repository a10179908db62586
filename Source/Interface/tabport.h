#pragma once

#include "tab.h"

#include <memory>

class PortHandler;
class PortParameters;
class PrField;

// The page of one port's settings. Every change of an editable field is applied at once: the
// port's settings are replaced, a running worker takes them before its next exchange, and the port
// list is rebuilt. The page closes itself when its port goes.
class TabPort : public Tab
{
    Q_OBJECT

public:
    TabPort(PortHandler *port, QWidget *parent);
    ~TabPort() override;

    PortParameters *parameters() const { return m_parameters.get(); }
    // The rows in display order.
    const QList<PrField *> &rows() const { return m_rows; }

public slots:
    void onParameterChanged();
    void onPortDestroy();

private:
    PortHandler *m_port;
    std::unique_ptr<PortParameters> m_parameters;
    QList<PrField *> m_rows;
};
