#pragma once

#include "hartidentity.h"
#include "hartresponsecode.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>
#include <any>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class HParameter;
class ParameterEnum;
class HartAction;
class HartCommand;
class HartHandler;
class HartMenu;
class HartProtocol;
struct HartEnsureEntry;
struct HartRule;
struct ListItem;

// One field instrument on a port: its identity from command 0, addressing, the state of the last
// reply, and the registries of commands, menus, procedures and rules that the five build steps
// fill. Lives on its port's worker thread; the registries are filled before the device is
// published in the port's device list and never change afterwards, so readers need no lock.
class HartDevice
{
public:
    // Whether the device listed is the one on the line at its address. A line that goes down
    // leaves that open; when it comes back, command 0 at the address tells.
    enum class Presence : quint8
    {
        Present,
        LineDown,
        // Silent at its address.
        Gone,
        // Another device answers at its address.
        Replaced
    };

    HartDevice();
    virtual ~HartDevice();

    HartDevice(const HartDevice &) = delete;
    HartDevice &operator=(const HartDevice &) = delete;

    virtual QString deviceIdText() const;
    virtual void setMeasureEnabled(bool on);
    // Runs the five build steps in order.
    virtual void build();
    // Takes the data field of an accepted reply; only a command-0 reply changes the device.
    virtual bool handleResponse(HartCommand &command, const char *data, int length);
    // Turns the reply's response code into responseText and responseCodeKind; true when the reply
    // must be treated as failed.
    virtual bool checkResponseCode(HartCommand &command);
    virtual QList<HartResponseCode> universalResponseCodes(const HartCommand &command) const;
    virtual QList<HartResponseCode> commonPracticeResponseCodes(const HartCommand &command) const;
    // A model's own texts for its commands; consulted first.
    virtual QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const;
    // True where a delayed response (code 33) to the command only says the device has taken the
    // request up: whatever kind the lists give the code, it is then a notice and the reply counts.
    virtual bool isDelayedResponseNotice(const HartCommand &command) const;
    static constexpr quint8 delayedResponseCode = 33;
    // Whether the last reply to the command is such a notice: it carries no outcome, so there is
    // no data in it to take.
    bool isDelayedNoticeReply(const HartCommand &command) const
    {
        return responseCode == delayedResponseCode && isDelayedResponseNotice(command);
    }
    virtual qint64 pollPeriod() const;
    // The parameters that name the device's type and maker in a configuration file, type first;
    // empty for a device that keeps no configuration file (the probe of a search).
    virtual QList<HParameter *> configurationIdentity() const { return {}; }
    // The values that name this one instrument on the plant and on its line (tag, polling address
    // and the like): writing a like device's settings into it leaves them as they are.
    virtual QList<HParameter *> ownValues() const { return {}; }
    // A value copied into the device as the user's choice (not typed, so no rule of an edit ran):
    // what the device's rules must leave as chosen. Called under the value lock.
    virtual void takeCopiedChoice(HParameter *) {}
    // The value another parameter of the device will have once pending values are taken.
    using ValueOf = std::function<double(const HParameter *)>;
    // Bounds that a number must keep besides its parameter's own limits, where they hang on other
    // values of the device (a range inside the sensor limits); NaN is no bound on that side.
    // False when the parameter has none.
    virtual bool valueBounds(const HParameter *parameter, const ValueOf &valueOf, double &minimum,
                             double &maximum) const
    {
        Q_UNUSED(parameter);
        Q_UNUSED(valueOf);
        Q_UNUSED(minimum);
        Q_UNUSED(maximum);
        return false;
    }
    // The list an enumeration will offer once pending values are taken, where it hangs on other
    // values of the device (a digital output's variable on the output's type); null where the
    // parameter's own list holds.
    virtual const QList<ListItem> *valueItems(const HParameter *parameter, const ValueOf &valueOf) const
    {
        Q_UNUSED(parameter);
        Q_UNUSED(valueOf);
        return nullptr;
    }

    // Identity. The port thread replaces it whole (a command-0 reply, a new polling address); any
    // thread may read it. Take one copy where several of its fields must agree.
    HartIdentity identity() const;
    void setIdentity(const HartIdentity &identity);
    quint16 expandedDeviceType() const { return identity().expandedDeviceType(); }
    quint16 manufacturerId() const { return identity().manufacturerId(); }
    quint32 deviceId() const { return identity().deviceId(); }
    quint8 preambleCount() const { return identity().preambleCount(); }
    // The HART revision the device follows (5, 6, 7); 0 before command 0 has answered.
    quint8 universalRevision() const { return identity().universalRevision(); }
    quint8 pollingAddress() const { return identity().pollingAddress; }
    void setPollingAddress(quint8 address);
    // The search answers command 0 with a probe device, then hands its identity to the model.
    void copyIdentity(const HartDevice &other);
    bool hasResponseCode() const { return responseCode != 0; }
    // Whether what the device page and the monitor show of the device's values is current. Any thread.
    bool isPresent() const { return presence.load() == Presence::Present; }
    // A short word for the device tree and the monitor tiles, and a sentence for the device page;
    // empty for a present device.
    static QString presenceWord(Presence presence);
    static QString presenceNotice(Presence presence);

    // True at the first call and whenever the poll period has elapsed since the last true,
    // restarting the period each time it answers true.
    bool pollDue();
    // The second half of pollDue, with the time since the last due poll given.
    bool pollDueAfter(qint64 elapsed);

    static bool isExtendedMode();

    // Registration, called by the build steps.
    HartCommand *addReadCommand(quint16 number);
    HartCommand *addWriteCommand(quint16 number);
    HartCommand *addActionCommand(quint16 number);
    // Drops every command with that number; the others keep their indexes.
    void removeCommand(quint16 number);
    HartMenu *addMenu(const QString &name);
    HartAction *addAction(const QString &name, std::function<bool(HartAction &)> function);
    HartRule *addReferenceRule(HParameter *parameter, std::function<void()> function);
    HartRule *addUserChangeRule(HParameter *parameter, std::function<void()> function);
    HartEnsureEntry *addEnsureInitList(HParameter *parameter);
    HartEnsureEntry *addEnsureInitList(HParameter *parameter, HParameter *other);
    HartEnsureEntry *addEnsureReadOnWrite(HParameter *parameter);
    HartEnsureEntry *addEnsureReadOnWrite(HParameter *parameter, HParameter *other);
    // An edit of `value` hangs on an edit of `basis`: it is expressed in that unit (a range in the
    // PV's unit) or follows that choice (an output's unit after its assignment). A write that
    // carries the one goes out only once the device took the other; until then it is not sent and
    // the edit stays pending. The base declares the PV unit's; a model adds its own as a row.
    void addEditDependency(HParameter *value, HParameter *basis);

    // A write whose every value only reads the device does not implement carry (a value the device
    // never gave) is not supported either. Called with the value lock held.
    void markUnsupportedWrites();

    // Why the write must not go out now: it carries a value the device does not hold yet (an edit,
    // a like device's copy, a loaded file) that hangs on such a value which another command carries
    // and the device has not taken (refused, silent, lacking the command, or held back itself);
    // empty when it may go. Called with the value lock held.
    QString heldBackReason(const HartCommand &command) const;
    // The list with its writes in an order in which the command carrying a basis goes before the
    // ones whose edits hang on it; every other command keeps its place.
    QList<HartCommand *> inDependencyOrder(const QList<HartCommand *> &commands) const;

    // Look-ups; null when nothing matches.
    HartCommand *findCommand(quint16 number) const;
    HartCommand *findReadCommand(quint16 number, const HParameter *parameter) const;
    HartCommand *findWriteCommand(quint16 number, const HParameter *parameter) const;
    // Whether "Записать" can send the value: a write command carries it in its request (with
    // supportedOnly, one the device has not said it lacks).
    bool isWrittenByCommand(const HParameter *parameter, bool supportedOnly = false) const;
    // The writable values of the menus that an edit would never bring to the device: no write
    // command carries them and no user-change rule acts on them. A sound model has none.
    QList<HParameter *> unwrittenEditableParameters() const;
    // Every parameter that a secret item (a password) carries, in any command: never stored in a
    // configuration file, never copied to another device.
    QSet<const HParameter *> secretParameters() const;
    // By the index the command got at registration (a parameter's command tag), not by position:
    // removed commands leave gaps.
    HartCommand *commandByIndex(int index) const;

    // False also makes the device page read its open menu again. Called by a procedure, false also
    // says that the device may hold other values now than it told (a factory restore, a restart, a
    // reset): none of them is the device's until read again (forgetValues).
    void setMenuInitState(bool state);

    // The device's values for the span of a procedure (HartHandler::runAction holds one around each):
    // the user's pending edits of every value a command carries are set aside, so that what the
    // procedure reads, remembers, compares and sends is what the device holds. A value the procedure
    // forces is the device's once a write's reply settles it; one the device did not take is dropped
    // at the end. Then the edits come back on top of what the device holds, still pending, never sent.
    // The page takes no edits meanwhile. Port thread; takes the value lock for its two steps only.
    class PendingEdits
    {
    public:
        // The action's givenInputs keep what they hold.
        PendingEdits(HartDevice &device, const HartAction &action);
        ~PendingEdits();
        PendingEdits(const PendingEdits &) = delete;
        PendingEdits &operator=(const PendingEdits &) = delete;

    private:
        friend class HartDevice;
        HartDevice &m_device;
        struct Value
        {
            HParameter *parameter;
            std::any edit; // empty for none
        };
        // Every value the device's commands carry.
        std::vector<Value> m_values;
    };
    // Drops what the command's values hold beyond the device's own (a forced value the device did
    // not take, a reply that failed). Called with the value lock held.
    static void dropUntaken(const HartCommand &command);
    // The device answered the write or action with success: what its request carried is the
    // device's now, whether or not the reply echoes it. Called with the value lock held.
    static void commitTaken(const HartCommand &command);
    // Runs the read rules of the values the command's reply carries (HartHandler, after a reply is
    // loaded). Takes the value lock.
    void applyReadRules(const HartCommand &command);
    // Every value the device's commands carry, each once. Called with the value lock held.
    std::vector<HParameter *> carriedValues() const;

    // A read-only on/off parameter for a single status bit, replacing what the slot held.
    void createStatusParameter(ParameterEnum *&slot, const QByteArray &key, const QString &caption);

    // Puts a new parameter into its slot and makes the device its owner: it goes with the device,
    // or when a later call puts another parameter into the same slot. What the slot held before is
    // deleted (a model replacing a base parameter never deletes anything itself).
    template <typename T> T *adopt(T *&slot, T *created)
    {
        releaseParameter(slot);
        slot = created;
        m_ownedParameters.push_back(created);
        return created;
    }
    // Deletes the parameter, and forgets it when the device owns it.
    void releaseParameter(HParameter *parameter);

    // Runs the user-change rules of the parameter, in registration order, with the value lock held:
    // the device page and a configuration file both come here. Outside a procedure the parameter and
    // every value the rules change become the user's edits; inside one they are forced values. The caller must not hold the lock.
    // What a rule hands to afterValueRules runs once the lock is released (starting a task takes
    // the task handler's lock, which comes before a device's values).
    // `typed`: the user typed the value into the page (not a file): one the device never tells is
    // the user's edit also when it is the number shown before.
    void runUserChangeRules(HParameter *parameter, bool typed = false);
    // A procedure runs and what is set now is its forced value, no edit of the user. Under the value lock.
    bool forcesValues() const { return m_procedureEdits != nullptr; }
    // Inside a rule: runs the call after the rules, outside the value lock; elsewhere: at once.
    void afterValueRules(std::function<void()> call);

    quint8 responseCode = 0xFF;
    quint8 fieldDeviceStatus = 0xFF;
    // Guards the values that the worker decodes from replies and the GUI paints and edits: the
    // parameters (value, flags, read state, unit), the status bytes and the commands' messages.
    // Held for a copy or one reply's decoding only; never held while taking another lock. The
    // GUI reaches it only through its page's gate, so it never locks a deleted device.
    mutable std::mutex valueMutex;
    // The row path of the menu the device page showed last, top level first.
    std::vector<int> menuRowPath{0};
    // Written by the GUI thread (device tree, menu model), read by the port thread.
    std::atomic<bool> fullReadRequested{false};
    std::atomic<bool> measureEnabled{false};
    // Written by the port thread, read by the GUI thread to mark the device.
    std::atomic<Presence> presence{Presence::Present};
    // Put in front of the keys of one record instance by the record builders (a variable's code).
    QByteArray keyPrefix;
    QString modelName;
    QString makerName;
    QString responseText;
    quint8 responseCodeKind = HartResponseCode::Success;
    int interCommandDelay = 150; // ms after every command of a procedure or task
    HartAction *serialNumberAction = nullptr;
    HParameter *serialNumberParameter = nullptr;
    HartHandler *handler = nullptr;
    QElapsedTimer pollTimer;
    std::unique_ptr<HartProtocol> protocol;

    QList<HartCommand *> commands;
    QList<HartMenu *> menus;
    QList<HartAction *> actions;
    QList<HartRule *> referenceRules;
    QList<HartRule *> userChangeRules;
    QList<HartEnsureEntry *> ensureInitEntries;
    QList<HartEnsureEntry *> ensureReadOnWriteEntries;
    struct EditDependency
    {
        HParameter *value;
        HParameter *basis;
    };
    std::vector<EditDependency> editDependencies;

protected:
    // Every model implements all five and calls its base's step; these must never run.
    virtual void buildListItems();
    virtual void buildParameters();
    virtual void buildCommands();
    virtual void buildActions();
    virtual void buildMenuList();

private:
    HartCommand *addCommand(quint16 number, int kind);

    std::vector<HParameter *> m_ownedParameters;
    // Set while runUserChangeRules holds the value lock.
    std::vector<std::function<void()>> *m_afterRules = nullptr;
    // The edits set aside for the procedure running now; under the value lock.
    PendingEdits *m_procedureEdits = nullptr;
    // Every value the commands carry goes back to unread, as for a device just found, but the
    // identity of command 0's reply: no success icon, no file, copy or rewrite takes it as the
    // device's, the page hides it until its menu is read. An edit set aside by the running
    // procedure stays an edit of a value once read, so a read keeps it on top. Under the value lock.
    void forgetValues();

    quint16 m_nextCommandIndex = 0;
    // Held for a copy of m_identity only and never while taking another lock, so it may be taken
    // under any other lock of the program, the value lock included.
    mutable std::mutex m_identityMutex;
    HartIdentity m_identity;
};
