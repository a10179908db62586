/*
 * Builds one HART instrument and keeps its values consistent between what the device holds, what
 * the user edits and what a running procedure forces. build() runs the virtual steps that fill the
 * registries of commands, menus, actions and rules; after that, lookups walk those lists without
 * locking. A reply's response code is judged by checkResponseCode, its identity is taken by
 * handleResponse, and applyReadRules derives further values from it. User edits pass through
 * runUserChangeRules, and writes are ordered and held back by their edit dependencies. Parameter
 * values are shared under valueMutex, the identity under a mutex of its own.
 */
#include "hartdevice.h"

#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartensureentry.h"
#include "harthandler.h"
#include "hartmenu.h"
#include "hartportactions.h"
#include "hartprotocol.h"
#include "hartrule.h"

#include "commontexts.h"
#include "hparameter.h"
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
#include "settings.h"

#include <QDebug>
#include <algorithm>
#include <functional>

HartDevice::HartDevice() : protocol(std::make_unique<HartProtocol>())
{
    // With no settings object measureEnabled keeps its initial false.
    if (Settings *settings = Settings::instance())
        measureEnabled = settings->value(idMeasureAfterSearch).toBool();
    protocol->addressMode = HartProtocol::LongAddress;
}

HartDevice::~HartDevice()
{
    // Commands, rules and ensure entries hold bare pointers to parameters and do not own them, so
    // they go first. The lists are not cleared, since they end with the device right after.
    qDeleteAll(commands);
    qDeleteAll(menus);
    qDeleteAll(actions);
    qDeleteAll(referenceRules);
    qDeleteAll(userChangeRules);
    qDeleteAll(ensureInitEntries);
    qDeleteAll(ensureReadOnWriteEntries);
    // Last created first; nothing above refers to a parameter in its destructor.
    for (auto it = m_ownedParameters.rbegin(); it != m_ownedParameters.rend(); ++it)
        delete *it;
}

void HartDevice::releaseParameter(HParameter *parameter)
{
    // adopt() passes the slot's old content, which is null when the slot is filled for the first
    // time.
    if (!parameter)
        return;
    const auto it = std::find(m_ownedParameters.begin(), m_ownedParameters.end(), parameter);
    // Forgetting the pointer before deleting it keeps the destructor from deleting the parameter a
    // second time. A parameter the device does not own is deleted as well, just without an entry
    // to erase.
    if (it != m_ownedParameters.end())
        m_ownedParameters.erase(it);
    delete parameter;
}

void HartDevice::runUserChangeRules(HParameter *parameter, bool typed)
{
    std::vector<std::function<void()>> after;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        // Outside a procedure the value is the user's, and so is what the rules derive from it; inside
        // one, the procedure forces it (a window, a factory file) and it lasts as long as the procedure.
        const bool usersEdit = !m_procedureEdits;
        // Takes note, before the rules run, of which values still equal what the device holds. One
        // of these that differs afterwards was changed by a rule and becomes an edit too. A value
        // that differed already, such as one copied from a like device, is left out and so does
        // not turn into a user's edit merely because another value was typed.
        std::vector<HParameter *> settled;
        if (usersEdit) {
            for (HParameter *value : carriedValues()) {
                if (!value->differs())
                    settled.push_back(value);
            }
        }
        // Points at a local vector, so it must be reset before this function returns. While it is
        // set, afterValueRules collects calls instead of running them.
        m_afterRules = &after;
        for (const HartRule *rule : qAsConst(userChangeRules)) {
            if (rule && rule->parameter == parameter && rule->function)
                rule->function();
        }
        m_afterRules = nullptr;
        if (usersEdit) {
            // The number shown for a value the device never tells is not the device's: what the
            // user typed there is news to it, and goes out with the user's writes.
            if (parameter && typed && HartPortActions::isUntold(*this, parameter)) {
                parameter->setInitialized(true);
                parameter->markEditedOverUntold();
            } else if (parameter) {
                parameter->markEdited();
            }
            for (HParameter *value : settled) {
                if (value->differs())
                    value->markEdited();
            }
        }
    }
    // The block above has ended and released valueMutex, so a collected call may take other locks
    // or lock the values itself. If such a call uses afterValueRules again, its call runs at once,
    // as m_afterRules is null by now.
    for (const std::function<void()> &call : after)
        call();
}

void HartDevice::afterValueRules(std::function<void()> call)
{
    if (m_afterRules)
        m_afterRules->push_back(std::move(call));
    else if (call)
        call();
}

QString HartDevice::deviceIdText() const
{
    return identity().deviceIdText();
}

HartIdentity HartDevice::identity() const
{
    std::lock_guard<std::mutex> lock(m_identityMutex);
    return m_identity;
}

void HartDevice::setIdentity(const HartIdentity &identity)
{
    std::lock_guard<std::mutex> lock(m_identityMutex);
    m_identity = identity;
}

void HartDevice::setPollingAddress(quint8 address)
{
    std::lock_guard<std::mutex> lock(m_identityMutex);
    // Changes one field in place under the lock; the identity taken from command 0 stays as it
    // was.
    m_identity.pollingAddress = address;
}

void HartDevice::setMeasureEnabled(bool on)
{
    measureEnabled = on;
}

namespace {
// Universal commands that came with revision 6: loop configuration, dynamic variable
// classifications, device variables, long tag and its look-up and write.
const quint16 sinceRevision6[] = {7, 8, 9, 20, 21, 22};
// Before revision 6 the additional status (command 48) may end after the six device-specific
// bytes: what a model reads behind them comes only from a newer device.
const quint16 additionalStatusCommand = 48;
const int additionalStatusBytesBefore6 = 6;
} // namespace

// The steps are virtual, so this must run on a fully constructed model. Called from the HartDevice
// constructor it would reach the base steps, which stop the program.
void HartDevice::build()
{
    buildListItems();
    buildParameters();
    buildCommands();
    buildActions();
    buildMenuList();

    // An older device is never asked what its revision lacks; the values stay not available.
    // The device is not yet published, but the lock keeps the rule of the values.
    std::lock_guard<std::mutex> values(valueMutex);
    // What the build steps gave a value is the program's default, nobody's edit: a value the
    // device never reports must not count as changed and go out with the next write.
    for (HParameter *parameter : m_ownedParameters)
        parameter->commit();
    // Revision 0 means command 0 has not answered, and then nothing is marked on a guess. For
    // revision 5, commands such as 20 and 22 are marked unsupported; for 6 or 7 the block is
    // skipped.
    if (universalRevision() != 0 && universalRevision() < 6) {
        for (HartCommand *command : qAsConst(commands)) {
            if (std::find(std::begin(sinceRevision6), std::end(sinceRevision6), command->number) !=
                std::end(sinceRevision6))
                command->markUnsupported(true);
            if (command->number == additionalStatusCommand && command->kind == HartCommand::Read) {
                for (HartCommandData *item : qAsConst(command->responseItems)) {
                    // An item whose byteSpan() is 6 stays required, one with 7 becomes optional,
                    // so a reply that ends after six bytes is not missing anything the model
                    // insists on.
                    if (item->itemKind == HartCommandData::ParameterItem &&
                        item->byteSpan() > additionalStatusBytesBefore6)
                        item->optional = true;
                }
            }
        }
    }
    // Has to come last: it judges a write by which reads are marked unsupported and by which
    // values are initialized, and both are settled only here.
    markUnsupportedWrites();
}

bool HartDevice::handleResponse(HartCommand &command, const char *data, int length)
{
    if (command.number != 0)
        return true;

    // Only the port thread changes the identity, so the polling address read here is current.
    setIdentity(HartIdentity::fromCommandZero(data, length, pollingAddress()));
    return true;
}

// Judges the code in fixed steps: zero is success, then communication errors, then a command the
// device lacks, then the lists of texts, then a notice no list names, and last an unknown code,
// which counts as an error. Each non-zero outcome leaves the same text in responseText and in the
// command's message.
bool HartDevice::checkResponseCode(HartCommand &command)
{
    command.responseCode = responseCode;
    responseText.clear();
    responseCodeKind = HartResponseCode::Success;

    if (responseCode == 0)
        return false;

    if (HartProtocol::communicationErrorText(responseCode, command, responseText)) {
        command.message = responseText;
        responseCodeKind = HartResponseCode::Error;
        return true;
    }

    // A command the device lacks is a warning and yields false, so the caller does not treat the
    // exchange as failed.
    if (command.checkNotSupported(responseCode, responseText)) {
        command.message = responseText;
        responseCodeKind = HartResponseCode::Warning;
        return false;
    }

    const bool notice = isDelayedNoticeReply(command);
    // Ordered from the most specific list to the most general, and the first entry with the code
    // wins. A code that both the model and the default list describe takes the model's text and
    // kind.
    const QList<HartResponseCode> lists[] = {deviceResponseCodes(command),
                                             commonPracticeResponseCodes(command),
                                             universalResponseCodes(command), defaultResponseCodes()};
    for (const QList<HartResponseCode> &list : lists) {
        for (const HartResponseCode &entry : list) {
            if (entry.code != responseCode)
                continue;
            responseText = QStringLiteral("Команда %1 - ошибка %2 «%3»!")
                               .arg(command.number)
                               .arg(responseCode)
                               .arg(entry.text);
            command.message = responseText;
            // A notice overrides the kind in the list. With code 33 listed as an error, a command
            // whose isDelayedResponseNotice is true gets a warning and the function returns false;
            // for other commands the same entry returns true.
            responseCodeKind = notice ? quint8(HartResponseCode::Warning) : entry.kind;
            return responseCodeKind == HartResponseCode::Error;
        }
    }

    // Reached when the command's code 33 is a notice but none of the lists has an entry for it.
    if (notice) {
        responseText = QStringLiteral("Команда %1 - ошибка %2 «Инициирован отложенный ответ»!")
                           .arg(command.number)
                           .arg(responseCode);
        command.message = responseText;
        responseCodeKind = HartResponseCode::Warning;
        return false;
    }
    responseText =
        QStringLiteral("Команда %1 - устройство ответило ошибкой %2!").arg(command.number).arg(responseCode);
    command.message = responseText;
    responseCodeKind = HartResponseCode::Error;
    return true;
}

bool HartDevice::isDelayedResponseNotice(const HartCommand &) const
{
    // By default code 33 is no notice, and the kind given by the lists decides. A model overrides
    // this for the commands that take a request up and finish later.
    return false;
}

QList<HartResponseCode> HartDevice::universalResponseCodes(const HartCommand &command) const
{
    // Looks up by command number alone; the command itself is passed so that an override can tell
    // apart commands that share a number.
    return universalResponseCodeList(command.number);
}

QList<HartResponseCode> HartDevice::commonPracticeResponseCodes(const HartCommand &command) const
{
    return commonPracticeResponseCodeList(command.number);
}

QList<HartResponseCode> HartDevice::deviceResponseCodes(const HartCommand &) const
{
    return {};
}

qint64 HartDevice::pollPeriod() const
{
    // Milliseconds, as pollDueAfter compares it with QElapsedTimer::elapsed().
    return 1000;
}

QString HartDevice::presenceWord(Presence presence)
{
    switch (presence) {
    case Presence::LineDown:
        return QStringLiteral("нет связи");
    case Presence::Gone:
        return QStringLiteral("нет ответа");
    case Presence::Replaced:
        return QStringLiteral("другое устройство");
    default:
        return QString();
    }
}

QString HartDevice::presenceNotice(Presence presence)
{
    switch (presence) {
    case Presence::LineDown:
        return QStringLiteral("Нет связи с портом: значения устройства не текущие");
    case Presence::Gone:
        return QStringLiteral("Устройство не отвечает по своему адресу: значения не текущие");
    case Presence::Replaced:
        return QStringLiteral("По адресу устройства отвечает другое устройство: значения не текущие");
    default:
        return QString();
    }
}

void HartDevice::copyIdentity(const HartDevice &other)
{
    // other.identity() returns a copy and releases the other device's mutex before this one's is
    // locked, so the two are never held together and no lock order between devices is needed.
    setIdentity(other.identity());
    responseCode = other.responseCode;
    fieldDeviceStatus = other.fieldDeviceStatus;
}

bool HartDevice::pollDue()
{
    // The first call only starts the timer and answers true, so a new device is polled without
    // waiting out a period.
    if (!pollTimer.isValid()) {
        pollTimer.start();
        return true;
    }
    return pollDueAfter(pollTimer.elapsed());
}

bool HartDevice::pollDueAfter(qint64 elapsed)
{
    // The timer restarts only on a true answer. With a period of 1000, an elapsed 999 returns
    // false and lets the time run on, while 1300 returns true and counts the next period from now:
    // a late poll shifts the later ones and is not made up for by a burst.
    if (elapsed < pollPeriod())
        return false;
    pollTimer.restart();
    return true;
}

bool HartDevice::isExtendedMode()
{
    const Settings *settings = Settings::instance();
    // Without a settings object the mode is off.
    return settings && settings->extendedMode;
}

// A model reaching a base step skipped its base class's override: a programming error that would
// leave the device half built, so stop in release builds too.
#define PELMIX_BASE_STEP(step)                                                                               \
    void HartDevice::step()                                                                                  \
    {                                                                                                        \
        qt_assert_x("HartDevice::" #step, "call HartDeviceBase::" #step " instead of this method",           \
                    "Source/Protocols/HART/hartdevice", __LINE__);                                           \
    }

// qt_assert_x is called directly because the Q_ASSERT_X macro expands to nothing in a build with
// QT_NO_DEBUG.
PELMIX_BASE_STEP(buildListItems)
PELMIX_BASE_STEP(buildParameters)
PELMIX_BASE_STEP(buildCommands)
PELMIX_BASE_STEP(buildActions)
PELMIX_BASE_STEP(buildMenuList)

#undef PELMIX_BASE_STEP

HartCommand *HartDevice::addCommand(quint16 number, int kind)
{
    auto *command = new HartCommand(number);
    command->kind = kind;
    // The registration position; never reused after removeCommand, so a parameter's command tag
    // names one command only.
    command->index = m_nextCommandIndex++;
    // The command shares the device's own mutex. The address stays good for the command's whole
    // life, as the device cannot be copied and deletes its commands in its destructor.
    command->valueMutex = &valueMutex;
    commands.append(command);
    return command;
}

HartCommand *HartDevice::addReadCommand(quint16 number)
{
    return addCommand(number, HartCommand::Read);
}

HartCommand *HartDevice::addWriteCommand(quint16 number)
{
    return addCommand(number, HartCommand::Write);
}

HartCommand *HartDevice::addActionCommand(quint16 number)
{
    return addCommand(number, HartCommand::Action);
}

// Removes reads, writes and actions with the number alike, and deletes them, so pointers kept to
// them become invalid. Meant for the build steps, since later readers walk the list without a
// lock.
void HartDevice::removeCommand(quint16 number)
{
    for (auto it = commands.begin(); it != commands.end();) {
        if ((*it)->number == number) {
            delete *it;
            // erase() already returns the next element; advancing here too would skip a command.
            it = commands.erase(it);
        } else {
            ++it;
        }
    }
}

HartMenu *HartDevice::addMenu(const QString &name)
{
    // The size before the append is the new menu's position in the list. addAction numbers its
    // actions in the same way.
    auto *menu = new HartMenu(name, menus.size());
    menus.append(menu);
    return menu;
}

HartAction *HartDevice::addAction(const QString &name, std::function<bool(HartAction &)> function)
{
    auto *action = new HartAction(actions.size(), name);
    action->function = std::move(function);
    actions.append(action);
    return action;
}

HartRule *HartDevice::addReferenceRule(HParameter *parameter, std::function<void()> function)
{
    // A null parameter is logged, yet the rule is still registered. applyReadRules looks for rules
    // of non-null parameters, so such a rule never runs from there.
    if (!parameter)
        qWarning() << "addReferenceRule ERROR";
    auto *rule = new HartRule{parameter, std::move(function)};
    referenceRules.append(rule);
    return rule;
}

HartRule *HartDevice::addUserChangeRule(HParameter *parameter, std::function<void()> function)
{
    if (!parameter)
        qWarning() << "addUserChangeRule ERROR";
    auto *rule = new HartRule{parameter, std::move(function)};
    userChangeRules.append(rule);
    return rule;
}

// This and the three functions after it append a new entry at each call and merge nothing: two
// calls for the same parameter leave two entries. A null is logged and recorded all the same.
HartEnsureEntry *HartDevice::addEnsureInitList(HParameter *parameter)
{
    if (!parameter)
        qWarning() << "addEnsureInitList ERROR";
    auto *entry = new HartEnsureEntry{parameter, {}};
    ensureInitEntries.append(entry);
    return entry;
}

HartEnsureEntry *HartDevice::addEnsureInitList(HParameter *parameter, HParameter *other)
{
    if (!parameter || !other)
        qWarning() << "addEnsureInitList ERROR";
    auto *entry = new HartEnsureEntry{parameter, {other}};
    ensureInitEntries.append(entry);
    return entry;
}

HartEnsureEntry *HartDevice::addEnsureReadOnWrite(HParameter *parameter)
{
    if (!parameter)
        qWarning() << "addEnsureReadOnWrite ERROR";
    auto *entry = new HartEnsureEntry{parameter, {}};
    ensureReadOnWriteEntries.append(entry);
    return entry;
}

HartEnsureEntry *HartDevice::addEnsureReadOnWrite(HParameter *parameter, HParameter *other)
{
    if (!parameter || !other)
        qWarning() << "addEnsureReadOnWrite ERROR";
    auto *entry = new HartEnsureEntry{parameter, {other}};
    ensureReadOnWriteEntries.append(entry);
    return entry;
}

void HartDevice::addEditDependency(HParameter *value, HParameter *basis)
{
    // Incomplete pairs are turned away because heldBackReason dereferences the basis without a
    // check.
    if (!value || !basis) {
        qWarning() << "addEditDependency ERROR";
        return;
    }
    if (value == basis)
        return;
    // A pair already declared is ignored, so a model may repeat one that its base class added.
    for (const EditDependency &dependency : editDependencies) {
        if (dependency.value == value && dependency.basis == basis)
            return;
    }
    editDependencies.push_back({value, basis});
}

// Returns the first match in registration order. Where a number is registered more than once, for
// example as a read and as a write, use findReadCommand or findWriteCommand with a parameter.
HartCommand *HartDevice::findCommand(quint16 number) const
{
    for (HartCommand *command : commands) {
        if (command->number == number)
            return command;
    }
    return nullptr;
}

namespace {
bool carriesParameter(const QList<HartCommandData *> &items, const HParameter *parameter)
{
    // Without this check a null parameter would match any parameter item that has none set.
    if (!parameter)
        return false;
    return std::any_of(items.cbegin(), items.cend(), [parameter](const HartCommandData *item) {
        return item->itemKind == HartCommandData::ParameterItem && item->parameter == parameter;
    });
}
} // namespace

HartCommand *HartDevice::findReadCommand(quint16 number, const HParameter *parameter) const
{
    for (HartCommand *command : commands) {
        // The reply's items decide, not the command's kind: a write whose reply echoes the
        // parameter matches as well if it was registered earlier. findWriteCommand goes by the
        // request's items in the same way.
        if (command->number == number && carriesParameter(command->responseItems, parameter))
            return command;
    }
    return nullptr;
}

HartCommand *HartDevice::findWriteCommand(quint16 number, const HParameter *parameter) const
{
    for (HartCommand *command : commands) {
        if (command->number == number && carriesParameter(command->requestItems, parameter))
            return command;
    }
    return nullptr;
}


// Example: the user changes the unit and the range that hangs on it, and two commands carry them.
// If the device refuses the unit, the unit still differs, so the range's write gets a reason and
// stays back. Once the unit's write succeeds, commitTaken makes it the device's value, it no
// longer differs, and the range may go. The first pair that blocks gives the text.
QString HartDevice::heldBackReason(const HartCommand &command) const
{
    if (command.kind != HartCommand::Write)
        return QString();
    // Not only the user's edits: a like device's copy or a loaded file sets values the device does
    // not hold yet either, and a range copied in a unit the device refused is as wrong.
    for (const HartCommandData *item : command.requestItems) {
        const HParameter *value = item->itemKind == HartCommandData::ParameterItem ? item->parameter : nullptr;
        // A value equal to what the device holds changes nothing there, so it cannot depend on an
        // outstanding basis.
        if (!value || !value->differs())
            continue;
        for (const EditDependency &dependency : editDependencies) {
            // A basis the same request carries goes out with it.
            if (dependency.value != value || !dependency.basis->differs() ||
                carriesParameter(command.requestItems, dependency.basis))
                continue;
            return QStringLiteral("Команда %1 не отправлена: изменение «%2» зависит от изменения «%3», которое "
                                  "устройство не приняло; оно остаётся незаписанным")
                .arg(command.number)
                .arg(HartPortActions::valueName(value), HartPortActions::valueName(dependency.basis));
        }
    }
    return QString();
}

QList<HartCommand *> HartDevice::inDependencyOrder(const QList<HartCommand *> &commands) const
{
    // The parameter hides the member of the same name. Only writes in the given list are moved,
    // and a basis carried by a command outside the list does not pull that command in.
    if (editDependencies.empty())
        return commands;
    // The positions the writes occupy now; the sorted writes are dealt back into exactly these.
    // Given read A, range write, read B, unit write, with the range hanging on the unit, places is
    // {1, 3}, ordered is unit, range, and the result is read A, unit write, read B, range write.
    QList<int> places;
    QList<HartCommand *> writes;
    for (int i = 0; i < commands.size(); ++i) {
        if (commands[i]->kind == HartCommand::Write) {
            places.append(i);
            writes.append(commands[i]);
        }
    }
    QList<HartCommand *> ordered;
    QSet<const HartCommand *> placed;
    QSet<const HartCommand *> visiting;
    // Each write after the writes that carry its bases, otherwise in the list's order; a circle of
    // bases is cut where it closes.
    std::function<void(HartCommand *)> place = [&](HartCommand *command) {
        // The second test ends a circle. If A needs B and B needs A, place(A) goes on to B, B
        // finds A still being visited and is appended first, then A follows.
        if (placed.contains(command) || visiting.contains(command))
            return;
        visiting.insert(command);
        for (const HartCommandData *item : qAsConst(command->requestItems)) {
            if (item->itemKind != HartCommandData::ParameterItem || !item->parameter)
                continue;
            for (const EditDependency &dependency : editDependencies) {
                if (dependency.value != item->parameter ||
                    carriesParameter(command->requestItems, dependency.basis))
                    continue;
                // Several writes may carry the same basis; each of them is placed before this
                // command.
                for (HartCommand *other : qAsConst(writes)) {
                    if (other != command && carriesParameter(other->requestItems, dependency.basis))
                        place(other);
                }
            }
        }
        visiting.remove(command);
        placed.insert(command);
        ordered.append(command);
    };
    for (HartCommand *command : qAsConst(writes))
        place(command);
    // ordered holds one entry for each different write, so the list must not name a write twice,
    // or there would be fewer entries than places.
    QList<HartCommand *> result = commands;
    for (int i = 0; i < places.size(); ++i)
        result[places[i]] = ordered[i];
    return result;
}

bool HartDevice::isWrittenByCommand(const HParameter *parameter, bool supportedOnly) const
{
    return std::any_of(commands.cbegin(), commands.cend(), [parameter, supportedOnly](const HartCommand *command) {
        return command->kind == HartCommand::Write && !(supportedOnly && command->isUnsupported()) &&
               carriesParameter(command->requestItems, parameter);
    });
}

QList<HParameter *> HartDevice::unwrittenEditableParameters() const
{
    QList<HParameter *> found;
    // A std::function rather than auto, because the lambda calls itself for the child menus. A
    // parameter shown in several menus is reported once, through the test on found.
    std::function<void(const HartMenu *)> visit = [&](const HartMenu *menu) {
        for (const HartMenuItem &item : menu->items) {
            HParameter *parameter = item.kind == HartMenuItem::Parameter ? item.parameter() : nullptr;
            if (!parameter || !parameter->isWritable() || found.contains(parameter) ||
                isWrittenByCommand(parameter))
                continue;
            // A value without a write of its own can still have an effect through a rule that acts
            // on its change, so it is not reported.
            const bool ruled =
                std::any_of(userChangeRules.cbegin(), userChangeRules.cend(),
                            [parameter](const HartRule *rule) { return rule->parameter == parameter; });
            if (!ruled)
                found.append(parameter);
        }
        for (const HartMenu *child : menu->children)
            visit(child);
    };
    for (const HartMenu *menu : menus)
        visit(menu);
    return found;
}

// Marks a write only if it carries at least one parameter and each of them is unavailable. One
// value that can still be read is enough to keep it: a write with two values, one of them carried
// only by a read the device lacks, stays supported.
void HartDevice::markUnsupportedWrites()
{
    // Whether only reads the device lacks carry the value, and it never came.
    const auto unavailable = [this](const HParameter *parameter) {
        if (parameter->isInitialized())
            return false;
        bool carried = false;
        for (const HartCommand *read : qAsConst(commands)) {
            if (read->kind != HartCommand::Read || !carriesParameter(read->responseItems, parameter))
                continue;
            // One supported read is enough: the value may still come.
            if (!read->isUnsupported())
                return false;
            carried = true;
        }
        // False when no read carries the value at all. Such a value is write-only by design, and
        // its missing initialization says nothing about the device.
        return carried;
    };
    for (HartCommand *command : qAsConst(commands)) {
        if (command->kind != HartCommand::Write || command->isUnsupported())
            continue;
        bool any = false;
        bool all = true;
        for (const HartCommandData *item : qAsConst(command->requestItems)) {
            if (item->itemKind != HartCommandData::ParameterItem || !item->parameter)
                continue;
            any = true;
            if (!unavailable(item->parameter)) {
                all = false;
                break;
            }
        }
        // any keeps a write without parameter items, for which all is still true, from being
        // marked.
        if (any && all)
            command->markUnsupported(false);
    }
}

// Example: of the indexes 0, 1 and 2, removing the command with index 1 leaves index 2 at position
// 1, so commands[2] would be out of range while this search still finds it.
HartCommand *HartDevice::commandByIndex(int index) const
{
    for (HartCommand *command : commands) {
        if (command->index == index)
            return command;
    }
    return nullptr;
}

QSet<const HParameter *> HartDevice::secretParameters() const
{
    QSet<const HParameter *> secrets;
    for (const HartCommand *command : commands) {
        for (const QList<HartCommandData *> *items : {&command->requestItems, &command->responseItems}) {
            for (const HartCommandData *item : *items) {
                if (item->isSecret() && item->parameter)
                    secrets.insert(item->parameter);
            }
        }
    }
    return secrets;
}

void HartDevice::setMenuInitState(bool state)
{
    if (!state) {
        // Outside a procedure, false merely asks for the menus to be read again and the values
        // stay known. The lock ends with this block, so the signal below is sent without it and a
        // receiver may take it.
        std::lock_guard<std::mutex> values(valueMutex);
        if (m_procedureEdits)
            forgetValues();
    }
    for (HartMenu *menu : qAsConst(menus))
        menu->setInitState(state);
    if (!state && handler)
        emit handler->signalReopenMenu();
}

void HartDevice::forgetValues()
{
    QSet<const HParameter *> identity;
    // The identity comes from the command 0 reply and remains known. In a model without a command
    // 0 the set stays empty and every carried value is forgotten.
    if (const HartCommand *command0 = findCommand(0)) {
        for (const HartCommandData *item : command0->responseItems) {
            if (item->itemKind == HartCommandData::ParameterItem && item->parameter)
                identity.insert(item->parameter);
        }
    }
    QSet<const HParameter *> edited;
    if (m_procedureEdits) {
        for (const PendingEdits::Value &value : m_procedureEdits->m_values) {
            if (value.edit.has_value())
                edited.insert(value.parameter);
        }
    }
    for (HParameter *parameter : carriedValues()) {
        if (identity.contains(parameter))
            continue;
        parameter->readState = HParameter::StateNotRead;
        parameter->setFlag(HParameter::FlagTold, false);
        // False for most values, but true where the user has an edit set aside, so that the edit
        // still rests on an initialized value when it is put back.
        parameter->setInitialized(edited.contains(parameter));
    }
}

namespace {
// Visits a parameter once per item, so one that is in both the request and the reply comes twice.
// carriedValues filters out the repeats.
template <typename Visit> void forEachValue(const HartCommand &command, Visit visit)
{
    for (const QList<HartCommandData *> *items : {&command.requestItems, &command.responseItems}) {
        for (const HartCommandData *item : *items) {
            if (item->itemKind == HartCommandData::ParameterItem && item->parameter)
                visit(item->parameter);
        }
    }
}
} // namespace

HartDevice::PendingEdits::PendingEdits(HartDevice &device, const HartAction &action) : m_device(device)
{
    std::lock_guard<std::mutex> values(device.valueMutex);
    for (HParameter *parameter : device.carriedValues()) {
        // Values without an edit are recorded too, with an empty edit, because the destructor has
        // to drop what the procedure forced on those as well.
        if (!action.givenInputs.contains(parameter))
            m_values.push_back({parameter, parameter->setEditAside()});
    }
    // From here on changes count as forced values. It happens under the same lock as setting the
    // edits aside, so no user edit can slip in between. Guards must not be nested: the destructor
    // sets the pointer to null and not to a former guard.
    device.m_procedureEdits = this;
}

HartDevice::PendingEdits::~PendingEdits()
{
    std::lock_guard<std::mutex> values(m_device.valueMutex);
    m_device.m_procedureEdits = nullptr;
    // What the procedure forced and the device did not take goes; the user's edits come back on top.
    for (const Value &value : m_values) {
        // Typed in an editor opened before the page heard of the procedure: the user's latest.
        if (value.parameter->isChanged())
            continue;
        // First drops the value the procedure left untaken, then lays the edit over the device's
        // value. The other way round, revert() would throw the user's edit away.
        value.parameter->revert();
        value.parameter->putEditBack(value.edit);
    }
}

void HartDevice::dropUntaken(const HartCommand &command)
{
    // Covers the reply's items as well as the request's, since a failed reply may have been
    // decoded in part.
    forEachValue(command, [](HParameter *parameter) { parameter->revert(); });
}

void HartDevice::commitTaken(const HartCommand &command)
{
    // Goes through the request only: a success code confirms what was sent, not values that appear
    // just in the reply.
    for (const HartCommandData *item : command.requestItems) {
        if (item->itemKind == HartCommandData::ParameterItem && item->parameter)
            item->parameter->commit();
    }
}

std::vector<HParameter *> HartDevice::carriedValues() const
{
    std::vector<HParameter *> list;
    QSet<const HParameter *> seen;
    for (const HartCommand *command : commands) {
        forEachValue(*command, [&list, &seen](HParameter *parameter) {
            if (!seen.contains(parameter)) {
                seen.insert(parameter);
                list.push_back(parameter);
            }
        });
    }
    return list;
}

// Works in a fixed order: collect the rules, set aside what lies over the device's values, run the
// rules, restore what the reply reported, commit the rest, put the edits back. Example: the device
// holds 100, the user's edit is 80, and a rule derives 120. The rule runs over 100, 120 is
// committed as the device's value, and 80 returns as a pending edit. Had the reply itself brought
// 110, the device's value would be 110.
void HartDevice::applyReadRules(const HartCommand &command)
{
    std::lock_guard<std::mutex> values(valueMutex);
    std::vector<const HartRule *> due;
    for (const HartCommandData *item : command.responseItems) {
        if (item->itemKind != HartCommandData::ParameterItem || !item->parameter)
            continue;
        // Rules run in the order of the reply's items and, for one item, in registration order, so
        // a later rule sees what an earlier one has set.
        for (const HartRule *rule : qAsConst(referenceRules)) {
            if (rule->parameter == item->parameter && rule->function)
                due.push_back(rule);
        }
    }
    // Leaves early, so a reply without rules does not disturb any edit.
    if (due.empty())
        return;
    // A read's rules work on what the device holds and set what the device holds: the user's edits
    // and the values a procedure forces stand aside meanwhile and come back unchanged on top.
    struct Aside
    {
        HParameter *parameter;
        std::any value;
        bool edit;
    };
    std::vector<Aside> aside;
    // What a rule derives is weaker than the device's own word: a value the reply itself brought
    // keeps it. A value the reply lacks (an optional item) a rule may fill in. Under a pending edit
    // the rule renews what the device holds (the device may have changed it by other means, and a
    // stale value there would turn the user's going back to it into no change at all); the edit
    // comes back on top, pending while it differs from what the device holds.
    struct Held
    {
        HParameter *parameter;
        QVariant value;
        quint8 readState;
        bool initialized;
    };
    std::vector<Held> held;
    const std::vector<HParameter *> all = carriedValues();
    for (HParameter *parameter : all) {
        // Has to be asked before setAside(), which takes the pending value off; putBack needs the
        // answer to tell an edit from a forced value.
        const bool edit = parameter->isChanged();
        std::any value = parameter->setAside();
        if (value.has_value())
            aside.push_back({parameter, std::move(value), edit});
        const bool reported =
            parameter->readState == HParameter::StateRead && carriesParameter(command.responseItems, parameter);
        if (reported)
            held.push_back({parameter, parameter->currentValue(), parameter->readState, parameter->isInitialized()});
    }
    for (const HartRule *rule : due)
        rule->function();
    for (const Held &value : held) {
        // A rule may commit on its own (assign): the value is compared, not its flags.
        if (!value.parameter->differs() && value.parameter->currentValue() == value.value)
            continue;
        value.parameter->setCurrentValue(value.value, false);
        value.parameter->commit();
        // Read state and initialization are restored last, so they end as the reply left them
        // whatever the rule and the two calls above did to them.
        value.parameter->readState = value.readState;
        value.parameter->setInitialized(value.initialized);
    }
    // Makes the values the rules derived the device's own, including those the reply does not
    // carry. It must run before the pending values are put back, or the user's unsent edits would
    // be committed as if the device held them.
    for (HParameter *parameter : all) {
        if (parameter->differs())
            parameter->commit();
    }
    for (const Aside &value : aside)
        value.parameter->putBack(value.value, value.edit);
}

void HartDevice::createStatusParameter(ParameterEnum *&slot, const QByteArray &key, const QString &caption)
{
    // Option list 4 is "выкл" / "вкл"; access 3 copies the caption and makes the value read-only.
    auto *parameter =
        new ParameterEnum(&caption, CommonTexts::instance()->list(4), HParameter::AccessReadOnly);
    parameter->key = key;
    // Deletes the parameter the slot held before, so replace it before commands, menus or rules
    // are given a pointer to it.
    adopt(slot, parameter);
}
