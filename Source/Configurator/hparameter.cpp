#include "hparameter.h"

#include "commontexts.h"
#include "parameterdate.h"
#include "parameterdatetime.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterhostaddress.h"
#include "parameterint.h"
#include "parameterpath.h"
#include "parameterstring.h"
#include "parametertime.h"

#include <QHostAddress>
#include <cmath>

HParameter::HParameter(const QString *caption, quint16 access)
    : m_flags(access),
      m_name((access & FlagOwnedName) ? new QString(caption ? *caption : QString()) : caption)
{
}

HParameter::~HParameter()
{
    if (testFlag(FlagOwnedName))
        delete m_name;
}

void HParameter::setFlag(quint16 mask, bool on)
{
    if (on)
        m_flags |= mask;
    else
        m_flags &= quint16(~mask);
}

void HParameter::setName(const QString *caption)
{
    if (testFlag(FlagOwnedName))
        *const_cast<QString *>(m_name) = caption ? *caption : QString(); // our own copy
    else
        m_name = caption;
}

QString HParameter::formatReal(double value, quint8 kind, quint8 precision, int generalDigits)
{
    switch (kind) {
    case 1:
        return numberLocale()->toString(value, 'E', precision);
    case 2:
        return formatFixed(value, precision);
    case 3:
        return formatFixedTrimmed(value, precision);
    case 4:
        return formatNumber(value, precision);
    case 5:
        return formatGeneral(value, generalDigits);
    default:
        return formatGeneral(value, precision);
    }
}

namespace {
template <typename T> const T &as(const HParameter &p)
{
    return static_cast<const T &>(p);
}

template <typename T> T &as(HParameter &p)
{
    return static_cast<T &>(p);
}

template <typename T> bool copyValue(HParameter &to, const HParameter &from)
{
    T &target = as<T>(to);
    const T &source = as<T>(from);
    target.setValue(source.value());
    target.commit();
    return target.value() == source.value();
}
} // namespace

bool HParameter::assign(const HParameter &other)
{
    if (m_type != other.m_type)
        return false;

    bool equal = false;
    switch (m_type) {
    case TypeDouble:
        equal = copyValue<ParameterDouble>(*this, other);
        break;
    case TypeFloat: {
        auto &target = as<ParameterFloat>(*this);
        const auto &source = as<ParameterFloat>(other);
        target.setValue(source.value);
        target.commit();
        equal = target.value == source.value;
        break;
    }
    case TypeInt:
        equal = copyValue<ParameterInt>(*this, other);
        break;
    case TypeEnum:
        equal = copyValue<ParameterEnum>(*this, other);
        break;
    case TypeString:
    case TypeStringEnum: {
        // Through the virtual setter, so a proposal list learns the text as well.
        auto &target = as<ParameterString>(*this);
        const QString text = as<ParameterString>(other).value();
        target.setText(text);
        target.commit();
        equal = target.value() == text;
        break;
    }
    case TypeTime:
        equal = copyValue<ParameterTime>(*this, other);
        break;
    case TypeDate:
        equal = copyValue<ParameterDate>(*this, other);
        break;
    case TypeDateTime:
        equal = copyValue<ParameterDateTime>(*this, other);
        break;
    case TypeHostAddress:
        equal = copyValue<ParameterHostAddress>(*this, other);
        break;
    case TypePath:
        equal = copyValue<ParameterPath>(*this, other);
        break;
    default:
        return false;
    }
    // Copied after the value: the flag and the state describe where the value came from.
    setInitialized(other.isInitialized());
    readState = other.readState;
    return equal;
}

std::any HParameter::setEditAside()
{
    return isChanged() ? setAside() : std::any();
}

void HParameter::putEditBack(const std::any &edit)
{
    putBack(edit, true);
}

std::any HParameter::setAside()
{
    if (!differs())
        return {};
    std::any edit;
    switch (m_type) {
    case TypeDouble: {
        const auto &p = as<ParameterDouble>(*this);
        // A NaN the device gave counts as changed, but nobody typed it.
        if (std::isnan(p.value()) && std::isnan(p.deviceValue()))
            return {};
        edit = p.value();
        break;
    }
    case TypeFloat: {
        const auto &p = as<ParameterFloat>(*this);
        if (std::isnan(p.value) && std::isnan(p.deviceValue()))
            return {};
        edit = p.value;
        break;
    }
    case TypeInt:
        edit = as<ParameterInt>(*this).value();
        break;
    case TypeEnum:
        edit = as<ParameterEnum>(*this).value();
        break;
    case TypeString:
    case TypeStringEnum:
        edit = as<ParameterString>(*this).value();
        break;
    case TypeTime:
        edit = as<ParameterTime>(*this).value();
        break;
    case TypeDate:
        edit = as<ParameterDate>(*this).value();
        break;
    case TypeDateTime:
        edit = as<ParameterDateTime>(*this).value();
        break;
    case TypeHostAddress:
        edit = as<ParameterHostAddress>(*this).value();
        break;
    case TypePath:
        edit = as<ParameterPath>(*this).value();
        break;
    default:
        return {};
    }
    revert();
    return edit;
}

// Through the setters that keep the value exactly: an edit from a file may lie outside limits set later.
void HParameter::putBack(const std::any &edit, bool asEdit)
{
    if (!edit.has_value())
        return;
    switch (m_type) {
    case TypeDouble:
        as<ParameterDouble>(*this).setValueUnclamped(std::any_cast<double>(edit));
        break;
    case TypeFloat:
        as<ParameterFloat>(*this).value = std::any_cast<float>(edit);
        break;
    case TypeInt:
        as<ParameterInt>(*this).setValueUnclamped(std::any_cast<int>(edit));
        break;
    case TypeEnum:
        as<ParameterEnum>(*this).setValue(std::any_cast<qint16>(edit));
        break;
    case TypeString:
    case TypeStringEnum:
        as<ParameterString>(*this).setText(std::any_cast<QString>(edit));
        break;
    case TypeTime:
        as<ParameterTime>(*this).setValueUnclamped(std::any_cast<QTime>(edit));
        break;
    case TypeDate:
        as<ParameterDate>(*this).setValueUnclamped(std::any_cast<QDate>(edit));
        break;
    case TypeDateTime:
        as<ParameterDateTime>(*this).setValue(std::any_cast<QDateTime>(edit));
        break;
    case TypeHostAddress:
        as<ParameterHostAddress>(*this).setValue(std::any_cast<QHostAddress>(edit));
        break;
    case TypePath:
        as<ParameterPath>(*this).setValue(std::any_cast<QString>(edit));
        break;
    default:
        break;
    }
    if (asEdit)
        markEdited();
}
