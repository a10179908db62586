// The session checker's shared helpers: random draws, values compared as a user judges them,
// the device's editable rows and its values as the object shows them.
#include "sessionstate.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "modelline.h"
#include "portrunner.h"
#include "simmodels.h"

#include "appmodelparameters.h"
#include "harttaskhandler.h"
#include "hbutton.h"
#include "hstatusbar.h"
#include "htableview.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "menuactioninput.h"
#include "modelmenu.h"
#include "modelports.h"
#include "settings.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include "deviceconfigfile.h"
#include "hartaction.h"
#include "hartactiontarget.h"
#include "hartcommand.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "hartdevicekey.h"
#include "harthandler.h"
#include "hartmenu.h"
#include "hartportactions.h"
#include "hartprotocol.h"
#include "hartrequest.h"
#include "hartrule.h"
#include "Items/hartcommanddata.h"

#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterdouble.h"
#include "parameterint.h"
#include "parameterstring.h"

#include <QApplication>
#include <QDate>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTime>
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

namespace sessions {

// An index from 0 to count - 1 by remainder: a draw of 7 with a count of 3 gives 1.
int pick(Random &random, int count)
{
    // A count of zero or less gives 0 without a draw, so the generator's state stays as it was.
    // Callers indexing a list must test it for empty first.
    return count <= 0 ? 0 : int(random() % quint32(count));
}

// True in `percent` cases of a hundred, at the cost of one draw: 0 never holds, 100 always does,
// and 70 holds for the remainders 0 to 69.
bool chance(Random &random, int percent)
{
    return pick(random, 100) < percent;
}

// Equal as a user would judge two shown values: floats to their precision, texts without the
// blanks a device pads its fields with.
bool same(const QVariant &a, const QVariant &b)
{
    // One double is enough to compare both sides as numbers. Two NaNs count as equal here, though
    // the language's own comparison says they differ.
    if (a.type() == QVariant::Double || b.type() == QVariant::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && std::isnan(y);
        // Infinities of one sign are the same (their difference is no number).
        if (x == y)
            return true;
        // The tolerance grows with the larger magnitude but never falls below 1e-5: 1000 and
        // 1000.005 are the same (0.005 against 0.01), and so are 0.000001 and 0.000009.
        return std::fabs(x - y) <= 1e-5 * qMax(1.0, qMax(std::fabs(x), std::fabs(y)));
    }
    // One text is enough to compare both sides as texts.
    if (a.type() == QVariant::String || b.type() == QVariant::String) {
        const QString s = a.toString(), t = b.toString();
        auto cut = [](QString text) {
            // Only the tail is cut, of blanks and zero characters in any mix; leading and inner
            // blanks still count as a difference.
            while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QChar(0)))
                text.chop(1);
            return text;
        };
        return cut(s) == cut(t);
    }
    return a == b;
}

// An absent value prints differently from an empty text, so a message can tell the two apart.
QString text(const QVariant &value)
{
    return value.isValid() ? value.toString() : QStringLiteral("(none)");
}

// Appends to `out` depth first, each menu ahead of its children. The lists built from this order
// are stable for one device, which a draw by index needs to repeat with the same seed.
void collectMenus(const QList<HartMenu *> &menus, QList<HartMenu *> &out)
{
    for (HartMenu *menu : menus) {
        out << menu;
        collectMenus(menu->children, out);
    }
}

QList<HartMenu *> allMenus(const HartDevice &device)
{
    QList<HartMenu *> list;
    collectMenus(device.menus, list);
    return list;
}

// Every keyed value of the device: what its commands carry and its menus show.
QMap<QByteArray, HParameter *> parametersOf(const HartDevice &device)
{
    QMap<QByteArray, HParameter *> map;
    // Values without a key are passed over, and the first parameter met under a key keeps it.
    auto take = [&map](HParameter *parameter) {
        if (parameter && !parameter->key.isEmpty() && !map.contains(parameter->key))
            map.insert(parameter->key, parameter);
    };
    // Commands go first, so where a command item and a menu row share a key but not the object,
    // the command's object is the one in the map.
    for (const HartCommand *command : device.commands) {
        for (const HartCommandData *item : command->requestItems)
            take(item->parameter);
        for (const HartCommandData *item : command->responseItems)
            take(item->parameter);
    }
    for (const HartMenu *menu : allMenus(device)) {
        for (const HartMenuItem &item : menu->items)
            take(item.kind == HartMenuItem::Parameter ? item.parameter() : nullptr);
    }
    return map;
}

// The match is by object, not by key: pass the device's own parameter.
bool hasUserRule(const HartDevice &device, const HParameter *parameter)
{
    for (const HartRule *rule : device.userChangeRules) {
        if (rule && rule->parameter == parameter)
            return true;
    }
    return false;
}

// The values the page lets the user type into: writable rows of the menus, not the polling address
// (moving the device on the line is a session of its own), no secrets.
QList<HParameter *> editable(const HartDevice &device, bool withoutRules, bool wide)
{
    // Collected once ahead of the loops, as each menu row is tested against them.
    const QSet<const HParameter *> secrets = device.secretParameters();
    const HParameter *address = HartPortActions::pollingAddressParameter(device);
    QList<HParameter *> list;
    for (const HartMenu *menu : allMenus(device)) {
        for (const HartMenuItem &item : menu->items) {
            HParameter *p = item.kind == HartMenuItem::Parameter ? item.parameter() : nullptr;
            // The list check keeps a value shown in several menus from being drawn more often. The
            // type test leans on the order of the enumeration: types after TypeDate are refused
            // even when `wide`, so TypeTime must not come after it. A value not read, or whose
            // read failed, is left out too.
            if (!p || list.contains(p) || !p->isWritable() || p->isHidden() || p->isMeasured() ||
                p->isMasked() || (p == address && !wide) || secrets.contains(p) || p->type() > HParameter::TypeDate ||
                (p->type() == HParameter::TypeTime && !wide) || p->readState != HParameter::StateRead ||
                (withoutRules && hasUserRule(device, p)))
                continue;
            list << p;
        }
    }
    return list;
}

// A float's or double's limits, narrowed by the bounds the model's rules give it now.
void numberBounds(const HParameter *p, const HartDevice *device, double &low, double &high)
{
    // The caller must have checked the type: whatever is not a float is cast to ParameterDouble.
    if (p->type() == HParameter::TypeFloat) {
        low = static_cast<const ParameterFloat *>(p)->minimum;
        high = static_cast<const ParameterFloat *>(p)->maximum;
    } else {
        low = static_cast<const ParameterDouble *>(p)->minimum();
        high = static_cast<const ParameterDouble *>(p)->maximum();
    }
    // NaN stands for "no bound on this side", so each side is tested on its own. Without a device
    // only the parameter's own limits apply.
    double boundLow = NAN, boundHigh = NAN;
    if (device &&
        device->valueBounds(p, [](const HParameter *other) { return ModelLine::valueOf(other).toDouble(); },
                            boundLow, boundHigh)) {
        // A rule can only narrow: limits 0 to 100 with a rule's 20 to 150 give 20 to 100. The two
        // ends may cross, so callers test for low above high before they draw.
        if (!std::isnan(boundLow))
            low = qMax(low, boundLow);
        if (!std::isnan(boundHigh))
            high = qMin(high, boundHigh);
    }
}

// A valid value of the parameter's type that differs, where it can, from the one it shows.
QVariant randomValue(const HParameter *p, const HartDevice *device, Random &random)
{
    // Only the enum case leaves out the value shown now; the other types may draw it again. An
    // invalid QVariant means there is nothing to choose.
    switch (p->type()) {
    case HParameter::TypeEnum: {
        const auto *choice = static_cast<const ParameterEnum *>(p);
        QList<qint16> codes;
        for (const ListItem &item : *choice->items()) {
            // Only codes the user could pick now are taken, each once, so an entry listed twice is
            // no likelier than the others.
            if (choice->isItemVisible(item.code) && choice->isItemEnabled(item.code) &&
                item.code != choice->value() && !codes.contains(item.code))
                codes << item.code;
        }
        return codes.isEmpty() ? QVariant() : QVariant(int(codes[pick(random, codes.size())]));
    }
    case HParameter::TypeInt: {
        const auto *number = static_cast<const ParameterInt *>(p);
        const qint64 low = number->minimum();
        // Most draws stay within 100 of the minimum, the rest within 100000. The sums are 64-bit
        // so that a minimum near the top of int does not overflow.
        const qint64 high = qMin<qint64>(number->maximum(), low + (chance(random, 70) ? 100 : 100000));
        // Both ends can be drawn: from 10 to 50 the span is 41, and a draw of 100 gives 100 % 41 =
        // 18, so 28.
        return int(low + qint64(random() % quint64(high - low + 1)));
    }
    case HParameter::TypeFloat:
    case HParameter::TypeDouble: {
        double low, high;
        numberBounds(p, device, low, high);
        low = qMax(low, -1000.0);
        high = qMin(high, 1000.0);
        // Written as a negation so that a NaN limit is refused along with crossed ones.
        if (!(high >= low))
            return QVariant();
        // One of 1001 evenly spaced points, rounded to two decimals. Rounding can step outside the
        // limits (a low of 0.004 becomes 0.00), hence the bound on the next line.
        const double step = std::round((low + (high - low) * pick(random, 1001) / 1000.0) * 100.0) / 100.0;
        return qBound(low, step, high);
    }
    case HParameter::TypeString:
    case HParameter::TypeStringEnum: {
        const auto *field = static_cast<const ParameterString *>(p);
        static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        // From 1 to 8 characters, fewer where the field is shorter: a field of 3 gives 1 to 3.
        const int length = 1 + pick(random, qMax(1, qMin(8, int(field->maxLength()))));
        QString value;
        for (int i = 0; i < length; ++i)
            value += letters[pick(random, letters.size())];
        return value;
    }
    case HParameter::TypeDate:
        // Days stop at 28 so that the date is valid in every month; the years run from 2001 to
        // 2030.
        return QDate(2001 + pick(random, 30), 1 + pick(random, 12), 1 + pick(random, 28));
    default:
        return QVariant();
    }
}

// The item's bits in a data field, as '0' and '1'; empty when the field ends before them.
QByteArray fieldBits(const QByteArray &data, const HartCommandData &item)
{
    QByteArray bits;
    // Bits count from the lowest of each byte: offset 10 is bit 2 of byte 1, and a byte of 0x05
    // read from offset 0 over three bits gives "101". A field that ends midway gives nothing, not
    // a shortened text that could pass for a value.
    for (int i = item.bitOffset; i < item.bitOffset + item.bitLength; ++i) {
        if (i / 8 >= data.size())
            return QByteArray();
        bits += (quint8(data[i / 8]) >> (i % 8)) & 1 ? '1' : '0';
    }
    return bits;
}

// What the item puts on the wire for that value of its parameter. Under the value lock; the
// parameter is left as it was. Unclamped both ways: a device's value past the program's limits
// goes out as it is, and the value shown comes back as it was.
QByteArray encoded(HartCommandData &item, const QVariant &value)
{
    HParameter *p = item.parameter;
    // The parameter itself is borrowed for the encoding, so its value, flags and read state are
    // all saved before it is touched.
    const QVariant shown = p->currentValue();
    const quint16 flags = p->flags();
    const quint8 readState = p->readState;
    p->setCurrentValue(value, false);
    HartRequest request;
    const bool written = item.write(request);
    // The value goes back first, then the flags and the read state: setting a value may itself
    // alter them, and the reverse order would leave the object looking edited.
    p->setCurrentValue(shown, false);
    for (int bit = 0; bit < 16; ++bit)
        p->setFlag(quint16(1u << bit), flags & (1u << bit));
    p->readState = readState;
    // Empty also when the item would not write, so a caller must not take two empty results for
    // equal values.
    return written ? fieldBits(request.bytes, item) : QByteArray();
}

void Session::settleHeldEdits(int i)
{
    // Takes the value lock inside shownOf, so the caller must not hold it: the mutex is not
    // recursive.
    const Shown now = shownOf(devices[i]);
    const Values pending = edits(i, now.pending);
    for (auto it = expected[i].begin(); it != expected[i].end();) {
        // All three must hold. With 5 expected and nothing pending, a device value of 5 settles
        // the edit; a device value of 7 keeps it in the account, where the check of pending edits
        // can find it dropped.
        if (!pending.contains(it.key()) && now.device.contains(it.key()) && same(now.device[it.key()], it.value()))
            it = expected[i].erase(it);
        else
            ++it;
    }
}

Shown shownOf(HartDevice *device)
{
    const QMap<QByteArray, HParameter *> all = parametersOf(*device);
    // Held over the whole loop, so that all the sets describe one moment and no exchange lands
    // between two values.
    std::lock_guard<std::mutex> values(device->valueMutex);
    Shown shown;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const HParameter *p = it.value();
        // With `true` valueOf gives the device's side of the value, without it the one on show,
        // edit included.
        if (p->readState == HParameter::StateRead && !p->isMeasured())
            shown.device.insert(it.key(), ModelLine::valueOf(p, true));
        if (p->isChanged())
            shown.pending.insert(it.key(), ModelLine::valueOf(p));
        // A value whose last exchange failed still shows: it too is the device's or an edit.
        else if ((p->readState == HParameter::StateRead || p->readState == HParameter::StateFailed) &&
                 !p->isMeasured() && p->isWritable() && p->differs() &&
                 !same(ModelLine::valueOf(p), ModelLine::valueOf(p, true)))
            shown.stray.insert(it.key(), ModelLine::valueOf(p));
        // Stands ahead of the skip for measured values, so a failed measured value is recorded
        // here too.
        if (p->readState == HParameter::StateFailed)
            shown.failed.insert(it.key());
        if (p->isMeasured())
            continue;
        // Taken whatever the read state, unlike `device`, which holds only values read.
        shown.held.insert(it.key(), ModelLine::valueOf(p, true));
    }
    return shown;
}

HartActionTargetPtr targetOf(HartDevice *device, const QString &path)
{
    return HartActionTargetPtr::create(HartDeviceKey::of(*device), path);
}

// Needs a session of the model line: on the window's sessions `line` is null.
bool portAction(Session &s, HartDevice *device, const QString &path,
                bool (*action)(HartHandler &, const HartActionTargetPtr &))
{
    bool ok = false;
    // The lambda writes the local `ok` by reference, so the result counts on onPort returning only
    // after it has run.
    s.line->onPort([&](HartHandler &handler) {
        const HartActionTargetPtr target = targetOf(device, path);
        handler.setActionTarget(target);
        ok = action(handler, target);
        // The target is in place only for the action; clearing it keeps later work on the port
        // from being tied to this device and path.
        handler.setActionTarget(HartActionTargetPtr());
    });
    return ok;
}

// The keys of the file's values that a load puts into the device.
QList<HParameter *> fileValues(HartDevice *device, bool ownKept)
{
    QList<HParameter *> all, unread;
    collectDeviceParameters(device, all, unread);
    // The values that identify the configuration always stay out; the device's own values stay out
    // only when `ownKept` asks for it.
    for (HParameter *p : device->configurationIdentity())
        all.removeAll(p);
    if (ownKept) {
        for (HParameter *p : device->ownValues())
            all.removeAll(p);
    }
    return all;
}


} // namespace sessions

namespace sessions {

QVariant randomWideValue(const HParameter *p, const HartDevice *device, Random &random, int end)
{
    switch (p->type()) {
    case HParameter::TypeInt: {
        const auto *number = static_cast<const ParameterInt *>(p);
        // A minimum of 2147483647 means no lower bound.
        const qint64 low = number->minimum() == 2147483647 ? qint64(INT_MIN) : number->minimum();
        const qint64 high = number->maximum();
        // Besides having nothing to draw, crossed limits could make the span below zero.
        if (high < low)
            return QVariant();
        if (end != 0)
            return int(end > 0 ? high : low);
        // One draw in five each for the minimum, the maximum and the value next to the minimum
        // (the maximum itself if they coincide); the other two fall anywhere between.
        switch (pick(random, 5)) {
        case 0:
            return int(low);
        case 1:
            return int(high);
        case 2:
            return int(qMin(high, low + 1));
        default:
            // The span must be 64-bit: the full int range has 4294967296 values, which would wrap
            // to 0 in 32 bits and divide by zero.
            return int(low + qint64(quint64(random()) % quint64(high - low + 1)));
        }
    }
    case HParameter::TypeFloat:
    case HParameter::TypeDouble: {
        double low, high;
        numberBounds(p, device, low, high);
        // What a float carries at most.
        low = qMax(low, -double(std::numeric_limits<float>::max()));
        high = qMin(high, double(std::numeric_limits<float>::max()));
        if (!(high >= low))
            return QVariant();
        if (end != 0)
            return double(float(end > 0 ? high : low));
        double value;
        // Cases 4 and 5 share the even draw over the range. The magnitude and the zero ignore the
        // limits here; the bound after the switch pulls them in, so 1e12 against 0 to 100 ends as
        // 100.
        switch (pick(random, 6)) {
        case 0:
            value = low;
            break;
        case 1:
            value = high;
            break;
        case 2:
            // A magnitude from 1e-6 to 1e30, either sign.
            value = std::pow(10.0, -6.0 + 36.0 * pick(random, 1001) / 1000.0) * (chance(random, 50) ? -1 : 1);
            break;
        case 3:
            value = 0.0;
            break;
        default:
            value = low + (high - low) * (pick(random, 1000001) / 1000000.0);
            break;
        }
        // Rounded to a float first, so that the value is one a float field can carry. That
        // rounding may pass a limit (0.1 becomes 0.100000001), so the bound is applied again.
        value = double(float(qBound(low, value, high)));
        return qBound(low, value, high);
    }
    case HParameter::TypeString:
    case HParameter::TypeStringEnum: {
        const auto *field = static_cast<const ParameterString *>(p);
        // The 64 characters of HART's six-bit packed text, which has no lower case.
        static const QString packed = QStringLiteral("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ !\"#$%&'()*+,-./0123456789:;<=>?");
        static const QString latin1 = QStringLiteral("AZaz09 -_.éèàçüöäßñÉÖ°±µ×÷¿¡«»©");
        static const QString any = QStringLiteral("ДатчикдавленияЁёЖжЩщЪъ №0-9 AZaz");
        const QString &letters = field->charset == ParameterString::CharsetPackedAscii ? packed
                                 : field->charset == ParameterString::CharsetLatin1   ? latin1
                                                                                      : any;
        const int most = qMax(1, int(field->maxLength()));
        // Half of the texts fill the field to its last character, the length at which a cut shows;
        // the rest run from 1 to the most.
        const int length = chance(random, 50) ? most : 1 + pick(random, most);
        QString value;
        for (int i = 0; i < length; ++i)
            value += letters[pick(random, letters.size())];
        return value;
    }
    case HParameter::TypeDate: {
        // From the first day a HART date carries to its last.
        switch (pick(random, 4)) {
        case 0:
            return QDate(1900, 1, 1);
        case 1:
            return QDate(2155, 12, 31);
        default:
            // The added 1 lets the last day be drawn as well.
            return QDate(1900, 1, 1).addDays(pick(random, int(QDate(1900, 1, 1).daysTo(QDate(2155, 12, 31))) + 1));
        }
    }
    case HParameter::TypeTime: {
        switch (pick(random, 4)) {
        case 0:
            return QTime(0, 0);
        case 1:
            return QTime(23, 59, 59, 999);
        default:
            // The draw ends at 86399999 ms, which is 23:59:59.999, so the sum never wraps past
            // midnight.
            return QTime(0, 0).addMSecs(pick(random, 24 * 3600 * 1000));
        }
    }
    default:
        // Enums have no wider range to offer, so they are drawn as before; a type unknown there
        // too comes back invalid.
        return randomValue(p, device, random);
    }
}

} // namespace sessions
