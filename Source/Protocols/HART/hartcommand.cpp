/*
 * Turns parameters into the request data of one HART command and reply data back into parameters,
 * recording in each parameter's read state how the exchange ended. buildRequest comes first;
 * loadResponse follows for a reply, and the mark methods cover resends, failures and refused
 * writes. The public steps that change values take the device's value lock through lockValues,
 * while private helpers such as markParameters expect it to be held. The mutex is not recursive,
 * so nothing called under it, hooks and rules included, may take it again.
 */
#include "hartcommand.h"

#include "hartcommanddataconstant.h"
#include "hartcommanddataparameter.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "hartrule.h"

#include "hparameter.h"
#include "parameterstring.h"

#include <QSet>

// Number 300 (0x012C) is extended: commandByte gives 31, and extendedNumber gives 0x2C01, which a
// little-endian machine stores as the bytes 01 2C.
HartCommand::HartCommand(quint16 number) : extended(number > 255), number(number) {}

HartCommand::~HartCommand()
{
    // Both lists own the copies that appendDataCopy made.
    qDeleteAll(responseItems);
    qDeleteAll(requestItems);
}

void HartCommand::appendDataCopy(QList<HartCommandData *> &items, const HartCommandData &item)
{
    // The item arrives as a base reference, so itemKind decides which derived class is created;
    // without that, the later read and write calls would not reach the right implementation. Items
    // of another kind are not added.
    switch (item.itemKind) {
    case HartCommandData::ParameterItem:
        items.append(new HartCommandDataParameter(item));
        break;
    case HartCommandData::ConstantItem:
        items.append(new HartCommandDataConstant(item));
        break;
    default:
        break;
    }
}

void HartCommand::addRequestData(const HartCommandData &item)
{
    appendDataCopy(requestItems, item);
    // A text sent in a narrow alphabet can hold only what that alphabet carries; the narrowest
    // of the commands that send it decides.
    if (item.itemKind == HartCommandData::ParameterItem && item.parameter &&
        item.parameter->type() == HParameter::TypeString) {
        auto *text = static_cast<ParameterString *>(item.parameter);
        // Packed ASCII is assigned outright, while Latin-1 only raises the charset through qMax
        // and so does not undo a packed mark left by an earlier command. This relies on the
        // charset values growing from wide to narrow.
        if (item.wireType == WirePackedAscii)
            text->charset = ParameterString::CharsetPackedAscii;
        else if (item.wireType == WireLatin1)
            text->charset = qMax(text->charset, quint8(ParameterString::CharsetLatin1));
    }
}

void HartCommand::addResponseData(const HartCommandData &item)
{
    appendDataCopy(responseItems, item);
}

std::unique_lock<std::mutex> HartCommand::lockValues() const
{
    // Without a mutex the returned lock owns nothing and releases nothing. Callers must keep the
    // result in a named variable, as a temporary would unlock at the end of its statement.
    return valueMutex ? std::unique_lock<std::mutex>(*valueMutex) : std::unique_lock<std::mutex>();
}

void HartCommand::setMessage(const QString &text)
{
    const auto values = lockValues();
    message = text;
}

QString HartCommand::refusedValueMessage(const HParameter *refused) const
{
    QString name;
    if (refused)
        name = refused->name() && !refused->name()->isEmpty() ? *refused->name()
                                                              : QString::fromLatin1(refused->key);
    // Reached with an empty name when the item has no parameter, or one with neither name nor key;
    // the message then gives only the command number.
    if (name.isEmpty())
        return QStringLiteral("Команда %1 - ошибка формирования запроса!").arg(number);
    return QStringLiteral("Команда %1 - ошибка формирования запроса: значение параметра «%2» не может быть "
                          "передано!")
        .arg(number)
        .arg(name);
}

bool HartCommand::buildRequest(HartRequest &request)
{
    // The user may be editing these values in the GUI thread.
    const auto values = lockValues();
    requestRefused = false;
    bool itemsWritten = true;
    const HParameter *refused = nullptr;
    for (HartCommandData *item : qAsConst(requestItems)) {
        if (!item->write(request)) {
            // Only the first failing item is remembered for the message; the loop still offers the
            // request to the remaining items.
            if (itemsWritten)
                refused = item->parameter;
            itemsWritten = false;
        }
    }
    bool result = itemsWritten;
    // The hook runs even after an item failed, and under the value lock, so it must write message
    // directly: setMessage would lock the same mutex again and hang.
    if (requestHook && !requestHook(request, *this))
        result = false;

    if (!itemsWritten) {
        // A device must never receive a half-written request (a tag of "@@@@" in place of the
        // text the user typed), so nothing of it is kept.
        request.clear();
        requestRefused = true;
        message = refusedValueMessage(refused);
        // Looks for a number that is outside the range of its field and replaces the general
        // message with one that states the limits. The first such item ends the search; if there
        // is none, the general message stays.
        for (const HartCommandData *item : qAsConst(requestItems)) {
            if (item->itemKind != HartCommandData::ParameterItem)
                continue;
            const auto *field = static_cast<const HartCommandDataParameter *>(item);
            qint64 minimum, maximum;
            if (field->valueFits() ||
                !HartCommandDataParameter::integerRange(item->wireType, item->bitLength, minimum, maximum))
                continue;
            const QString *name = item->parameter->name();
            message = QStringLiteral("Команда %1 - значение %2 параметра «%3» не помещается в поле "
                                     "запроса (%4..%5)!")
                          .arg(number)
                          .arg(item->parameter->toString(), name ? *name : QString::fromLatin1(item->parameter->key))
                          .arg(minimum)
                          .arg(maximum);
            break;
        }
        // The lock is already held here, so this must be markParameters and not
        // markParametersFailed, which would take it again.
        markParameters(HParameter::StateFailed);
    }
    return result;
}

bool HartCommand::loadResponse(HartResponse &response)
{
    const auto values = lockValues();
    // The reply's own checks come first: a reply that is not the one asked for must not leave
    // any of its values in the parameters.
    bool accepted = !responseHook || responseHook(response, *this);
    // This pass reads constants only, wherever they stand in the reply, so a mismatch in the last
    // one still stops before the first parameter is changed.
    for (HartCommandData *item : qAsConst(responseItems)) {
        if (!accepted)
            break;
        if (item->itemKind == HartCommandData::ConstantItem && !item->read(response, *this))
            accepted = false;
    }
    if (!accepted) {
        for (HartCommandData *item : qAsConst(responseItems)) {
            if (item->itemKind == HartCommandData::ParameterItem && item->parameter) {
                item->parameter->readState = HParameter::StateFailed;
                // The tag ties the state to this command's index.
                item->parameter->commandTag = index;
            }
        }
        return false;
    }

    bool result = true;
    for (HartCommandData *item : qAsConst(responseItems)) {
        if (item->itemKind != HartCommandData::ConstantItem && !item->read(response, *this))
            result = false;
    }
    return result;
}

void HartCommand::applyReferenceRules(const QList<HartRule *> &rules) const
{
    // Rules change limits, units and access of the values a page paints.
    const auto values = lockValues();
    for (const HartCommandData *item : responseItems) {
        if (item->itemKind != HartCommandData::ParameterItem || !item->parameter)
            continue;
        for (const HartRule *rule : rules) {
            // Rules are matched by parameter pointer, and several rules for one parameter all run,
            // in list order.
            if (rule->parameter == item->parameter && rule->function)
                rule->function();
        }
    }
}

namespace {

// A value the device reported stays reported when a later exchange that carries it fails: files,
// copies and rewrites still take it as the device's.
void keepTold(HParameter &parameter)
{
    if (parameter.readState == HParameter::StateRead)
        parameter.setFlag(HParameter::FlagTold);
}

} // namespace

void HartCommand::markParameters(quint8 readState)
{
    for (const QList<HartCommandData *> *items : {&responseItems, &requestItems}) {
        for (HartCommandData *item : *items) {
            if (item->itemKind == HartCommandData::ParameterItem && item->parameter) {
                // Must come before the state is overwritten, since it looks for StateRead. A
                // parameter in both lists is visited twice; the second visit finds the new state,
                // and the flag set by the first remains.
                keepTold(*item->parameter);
                item->parameter->readState = readState;
                item->parameter->commandTag = index;
            }
        }
    }
}

void HartCommand::markParametersFailed()
{
    const auto values = lockValues();
    markParameters(HParameter::StateFailed);
}

void HartCommand::markWriteRefused(const HeldStates &beforeRetry)
{
    const auto values = lockValues();
    QSet<const HParameter *> kept;
    for (const HartCommandData *item : qAsConst(requestItems)) {
        // Values the user did not edit are kept. If the request carries A unedited and B edited,
        // and the reply brings A, B and C, then A keeps its marks while B and C are marked failed.
        if (item->itemKind == HartCommandData::ParameterItem && item->parameter && !item->parameter->isChanged())
            kept.insert(item->parameter);
    }
    // A resend marked them all; what the write did not change is the device's again, as it was.
    for (const HeldState &held : beforeRetry) {
        // Only a value still marked as repeating is put back, so a state set since then is not
        // overwritten. After a first attempt without resends the list is empty and the kept values
        // are simply left alone.
        if (kept.contains(held.parameter) && held.parameter->readState == HParameter::StateRepeating) {
            held.parameter->readState = held.readState;
            held.parameter->commandTag = held.commandTag;
        }
    }
    for (const QList<HartCommandData *> *items : {&responseItems, &requestItems}) {
        for (HartCommandData *item : *items) {
            if (item->itemKind == HartCommandData::ParameterItem && item->parameter && !kept.contains(item->parameter)) {
                keepTold(*item->parameter);
                item->parameter->readState = HParameter::StateFailed;
                item->parameter->commandTag = index;
            }
        }
    }
}

HartCommand::HeldStates HartCommand::markParametersRetrying()
{
    const auto values = lockValues();
    HeldStates held;
    for (const QList<HartCommandData *> *items : {&responseItems, &requestItems}) {
        for (const HartCommandData *item : *items) {
            if (item->itemKind == HartCommandData::ParameterItem && item->parameter)
                held.append({item->parameter, item->parameter->readState, item->parameter->commandTag});
        }
    }
    // The marks are copied above before this overwrites them. A second resend would record
    // StateRepeating as the earlier state, so only the list from the first one can restore the
    // values.
    markParameters(HParameter::StateRepeating);
    return held;
}

bool HartCommand::checkNotSupported(quint8 responseCode, QString &text)
{
    // Code 64 on read command 14 passes, as it does on a write marked optional; on command 0 or an
    // ordinary write that is not optional it returns false and leaves text untouched. No lock is
    // taken here, although markUnsupported needs it held.
    if (responseCode != notImplementedCode || !(optional || (kind == Read && number != 0)))
        return false;
    // The empty reply that follows hides the values and marks them failed.
    markUnsupported(false);
    text = QStringLiteral("Команда %1 - в текущей версии прошивки устройства команда не поддерживается!")
               .arg(number);
    return true;
}

void HartCommand::markUnsupported(bool hide)
{
    unsupported = true;
    for (HartCommandData *item : qAsConst(responseItems)) {
        if (item->itemKind != HartCommandData::ParameterItem)
            continue;
        // The item becomes optional even when its value is already known; only the parameter's own
        // marks depend on that.
        item->optional = true;
        // A value the device gave otherwise (an older device's polling address) stays as it is.
        HParameter *parameter = item->parameter;
        if (parameter && !parameter->isInitialized()) {
            parameter->readState = HParameter::StateNotRead;
            parameter->setWritable(false);
            if (hide)
                parameter->setHidden(true);
        }
    }
}

bool HartCommand::hasResponseParameter(const QList<HParameter *> &parameters) const
{
    for (const HartCommandData *item : responseItems) {
        // Compares pointers, so the list must hold the device's own parameter objects; a copy with
        // the same key does not match.
        if (item->itemKind == HartCommandData::ParameterItem && item->parameter &&
            parameters.contains(item->parameter))
            return true;
    }
    return false;
}

QBitArray HartCommand::secretRequestBytes() const
{
    return secretBytes(requestItems);
}

QBitArray HartCommand::secretResponseBytes() const
{
    return secretBytes(responseItems);
}

// Builds a mask with one bit per data byte, set where a secret item lies. It reaches only to the
// end of the last secret item and is empty when there is none, so a caller must check the size
// before testing a byte.
QBitArray HartCommand::secretBytes(const QList<HartCommandData *> &items)
{
    QBitArray bytes;
    for (const HartCommandData *item : items) {
        if (!item->isSecret() || item->bitOffset < 0 || item->bitLength <= 0)
            continue;
        const int end = item->byteSpan();
        // Grows only, so a later item that lies earlier in the data does not cut the mask; added
        // bits start cleared.
        if (bytes.size() < end)
            bytes.resize(end);
        // The end is exclusive: a bit offset of 16 with a span end of 5 marks bytes 2, 3 and 4. An
        // item that starts inside a byte, say at bit 20, masks that whole byte.
        bytes.fill(true, item->bitOffset / 8, end);
    }
    return bytes;
}
