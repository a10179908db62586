/*
 * Carries out the operations generic code needs on a parameter without knowing its class: copying,
 * reading and setting through a QVariant, and parking a pending value. Each of them switches on
 * m_type and casts to the typed class, so m_type must match the real class of the object. The
 * flags decide whose value is present, and commit and revert clear the edit marks. A procedure
 * therefore sets an edit aside first, works on the committed value, and puts the edit back last,
 * when it is compared with whatever is committed by then.
 */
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

// With FlagOwnedName a null caption becomes an empty string of our own, so name() is then not
// null; without the flag a null pointer is kept as it is.
HParameter::HParameter(const QString *caption, quint16 access)
    : m_flags(access),
      m_name((access & FlagOwnedName) ? new QString(caption ? *caption : QString()) : caption)
{
}

HParameter::~HParameter()
{
    // The flag is the only record of ownership, so it must keep the value it had at construction.
    if (testFlag(FlagOwnedName))
        delete m_name;
}

// The mask may hold several bits, and the other bits stay: clearing 0x200 in 0x280 leaves 0x80.
void HParameter::setFlag(quint16 mask, bool on)
{
    if (on)
        m_flags |= mask;
    else
        m_flags &= quint16(~mask);
}

void HParameter::setName(const QString *caption)
{
    // An owned string is overwritten in place, so pointers handed out by name() stay valid and
    // show the new text. The const_cast is allowed because the constructor created that string as
    // a non-const object.
    if (testFlag(FlagOwnedName))
        *const_cast<QString *>(m_name) = caption ? *caption : QString(); // our own copy
    else
        m_name = caption;
}

// Only kind 5 reads generalDigits. Any kind without a case of its own gets the general format with
// precision as its digits.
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
// The cast is unchecked: the caller must have matched T with the parameter's type first, as the
// switches below do.
template <typename T> const T &as(const HParameter &p)
{
    return static_cast<const T &>(p);
}

template <typename T> T &as(HParameter &p)
{
    return static_cast<T &>(p);
}

// The result compares what the setter really stored. If the target's limits end at 100 and the
// source holds 150, the target commits 100 and the result is false. A NaN source also gives false,
// because NaN never equals itself.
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
    // The float class exposes its value as a field, not a method, so copyValue does not fit it.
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
        // Held as a copy of its own, so the comparison below still sees the source's text if both
        // parameters are the same object.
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
    // Leaves before the initialised flag and the read state are touched, so nothing changes for
    // these types.
    default:
        return false;
    }
    // Copied after the value: the flag and the state describe where the value came from.
    setInitialized(other.isInitialized());
    readState = other.readState;
    return equal;
}

// Narrower than setAside: a value forced by a procedure differs from the committed one but lacks
// FlagEdited, so it stays in place here.
std::any HParameter::setEditAside()
{
    return isChanged() ? setAside() : std::any();
}

void HParameter::putEditBack(const std::any &edit)
{
    putBack(edit, true);
}

QVariant HParameter::currentValue() const
{
    switch (m_type) {
    case TypeDouble:
        return as<ParameterDouble>(*this).value();
    case TypeFloat:
        return as<ParameterFloat>(*this).value;
    case TypeInt:
        return as<ParameterInt>(*this).value();
    case TypeEnum:
        return int(as<ParameterEnum>(*this).value());
    case TypeString:
    case TypeStringEnum:
        return as<ParameterString>(*this).value();
    case TypeTime:
        return as<ParameterTime>(*this).value();
    case TypeDate:
        return as<ParameterDate>(*this).value();
    case TypeDateTime:
        return as<ParameterDateTime>(*this).value();
    case TypeHostAddress:
        // QVariant has no constructor for this network type, so it is wrapped explicitly and
        // unpacked with value<QHostAddress>() in setCurrentValue.
        return QVariant::fromValue(as<ParameterHostAddress>(*this).value());
    case TypePath:
        return as<ParameterPath>(*this).value();
    default:
        return {};
    }
}

// The clamped argument matters only for double, float, int, time and date; the other types take
// the same path either way. No edit mark is set here, so a caller storing a user's value must mark
// it afterwards.
void HParameter::setCurrentValue(const QVariant &value, bool clamped)
{
    switch (m_type) {
    case TypeDouble: {
        auto &p = as<ParameterDouble>(*this);
        clamped ? p.setValue(value.toDouble()) : p.setValueUnclamped(value.toDouble());
        break;
    }
    case TypeFloat: {
        auto &p = as<ParameterFloat>(*this);
        if (clamped)
            p.setValue(value.toFloat());
        else
            p.value = value.toFloat();
        break;
    }
    case TypeInt: {
        auto &p = as<ParameterInt>(*this);
        clamped ? p.setValue(value.toInt()) : p.setValueUnclamped(value.toInt());
        break;
    }
    case TypeEnum:
        // The code is taken even when the list lacks it.
        as<ParameterEnum>(*this).setValue(qint16(value.toInt()));
        break;
    case TypeString:
    case TypeStringEnum:
        // Through the virtual setter, so a proposal list learns the text as well.
        as<ParameterString>(*this).setText(value.toString());
        break;
    case TypeTime: {
        auto &p = as<ParameterTime>(*this);
        clamped ? p.setValue(value.toTime()) : p.setValueUnclamped(value.toTime());
        break;
    }
    case TypeDate: {
        auto &p = as<ParameterDate>(*this);
        clamped ? p.setValue(value.toDate()) : p.setValueUnclamped(value.toDate());
        break;
    }
    case TypeDateTime:
        as<ParameterDateTime>(*this).setValue(value.toDateTime());
        break;
    case TypeHostAddress:
        as<ParameterHostAddress>(*this).setValue(value.value<QHostAddress>());
        break;
    case TypePath:
        as<ParameterPath>(*this).setValue(value.toString());
        break;
    default:
        break;
    }
}

namespace {
// An edit over a value the device never told may be the very number shown: it is set aside and
// put back as such an edit, or it would come back as no edit at all.
struct EditOverUntold
{
    QVariant value;
};
} // namespace

// Returns one of three things: an EditOverUntold, a plain QVariant, or an empty any when there is
// nothing to set aside. In the empty case the parameter is left as it was.
std::any HParameter::setAside()
{
    // Tested before differs(), since such an edit may equal the committed value and would
    // otherwise be taken for no edit.
    if (testFlag(FlagEdited) && testFlag(FlagOverUntold)) {
        const QVariant value = currentValue();
        if (!value.isValid())
            return {};
        // The value has to be read before this, as revert replaces it and clears both edit flags.
        revert();
        return EditOverUntold{value};
    }
    if (!differs())
        return {};
    // A NaN the device gave counts as changed, but nobody typed it.
    if (m_type == TypeDouble && std::isnan(as<ParameterDouble>(*this).value()) &&
        std::isnan(as<ParameterDouble>(*this).deviceValue()))
        return {};
    if (m_type == TypeFloat && std::isnan(as<ParameterFloat>(*this).value) &&
        std::isnan(as<ParameterFloat>(*this).deviceValue()))
        return {};
    const QVariant value = currentValue();
    if (!value.isValid())
        return {};
    revert();
    return value;
}

// Unclamped: an edit from a file may lie outside limits set later.
void HParameter::putBack(const std::any &value, bool asEdit)
{
    if (!value.has_value())
        return;
    // The pointer form of any_cast gives null for another content type, while the value form below
    // throws. Only results of setAside or setEditAside may be passed in.
    if (const auto *edit = std::any_cast<EditOverUntold>(&value)) {
        setCurrentValue(edit->value, false);
        if (asEdit)
            markEditedOverUntold();
        return;
    }
    setCurrentValue(std::any_cast<QVariant>(value), false);
    // Must follow the setter, because markEdited compares the present value with the committed
    // one. If 7 was typed over 5 and the procedure has committed 7 meanwhile, nothing differs any
    // more and the edit ends here.
    if (asEdit)
        markEdited();
}
