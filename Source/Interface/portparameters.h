#pragma once

#include "portsettings.h"
#include "sharedtextlist.h"

#include <QCoreApplication>
#include <QList>

class HParameter;
class ParameterEnum;
class ParameterInt;
class ParameterString;
class ParameterStringEnum;
class PortHandler;

// The nine parameters through which the port page shows and edits one port. Owns them; the option
// lists and the unit text belong to CommonTexts, which must exist.
class PortParameters
{
    Q_DECLARE_TR_FUNCTIONS(PortParameters)

public:
    static constexpr int maxTextLength = 255;
    static constexpr int minTimeout = PortSettings::minTimeout;
    static constexpr int maxTimeout = PortSettings::maxTimeout;
    static constexpr int maxResend = PortSettings::maxResend;

    PortParameters();
    ~PortParameters();
    PortParameters(const PortParameters &) = delete;
    PortParameters &operator=(const PortParameters &) = delete;

    // Shows the port's settings; none of the editable parameters counts as changed afterwards.
    // The listed ports are offered as port names; any other device path may be typed.
    void load(const PortHandler *port, const QList<PortSettings> &listed = {});
    // Hands the edited values to the port (and its running worker) and rebuilds the port model.
    // A new port name brings the description, serial number and type of the listed port it
    // names, or none; the switch stays as it is, and an empty name keeps the old one.
    void apply(PortHandler *port);

    // Whether the edited port name is another port than the port's own.
    bool renames(const PortHandler *port) const;
    // Shows the port's own name again in place of the edited one.
    void keepPortName(const PortHandler *port);

    // The nine in display order.
    QList<HParameter *> parameters() const;

    ParameterString *name;
    ParameterInt *timeout;
    ParameterInt *resend;
    ParameterEnum *openMode;
    ParameterEnum *flow;
    ParameterEnum *logging;
    ParameterStringEnum *portName;
    ParameterString *description;
    ParameterString *serialNumber;

private:
    void commitEditable();
    // The listed port a typed name stands for: its name, its path in /dev, or a link to it.
    const PortSettings *listedPort(const QString &name) const;

    static constexpr quint8 maxProposals = 64;
    SharedTextList m_portNames{quint8(maxTextLength), maxProposals};
    QList<PortSettings> m_listed;
};
