/*
 * Tags the parameter as TypeHostAddress; both addresses start out null.
 */
#include "parameterhostaddress.h"

ParameterHostAddress::ParameterHostAddress(const QString *caption, quint16 access)
    : HParameter(caption, access)
{
    m_type = TypeHostAddress;
}
