#pragma once

#include <QCoreApplication>
#include <QList>

class HParameter;
class ParameterEnum;
class ParameterInt;
class ParameterString;
class PortHandler;

// The nine parameters through which the port page shows and edits one port. Owns them; the option
// lists and the unit text belong to CommonTexts, which must exist.
class PortParameters
{
    Q_DECLARE_TR_FUNCTIONS(PortParameters)

public:
    static constexpr int maxTextLength = 255;
    static constexpr int minTimeout = 300;
    static constexpr int maxTimeout = 10000;
    static constexpr int maxResend = 5;

    PortParameters();
    ~PortParameters();
    PortParameters(const PortParameters &) = delete;
    PortParameters &operator=(const PortParameters &) = delete;

    // Shows the port's settings; none of the editable parameters counts as changed afterwards.
    void load(const PortHandler *port);
    // Hands the edited values to the port (and its running worker) and rebuilds the port model.
    // The port name, description, serial number, switch and type stay as they are.
    void apply(PortHandler *port);

    // The nine in display order.
    QList<HParameter *> parameters() const;

    ParameterString *name;
    ParameterInt *timeout;
    ParameterInt *resend;
    ParameterEnum *openMode;
    ParameterEnum *flow;
    ParameterEnum *logging;
    ParameterString *portName;
    ParameterString *description;
    ParameterString *serialNumber;

private:
    void commitEditable();
};
