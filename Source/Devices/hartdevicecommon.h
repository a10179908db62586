#pragma once

#include "commandfield.h"
#include "deviceparametercommonactions.h"
#include "deviceparameterinfocommon.h"
#include "deviceparametermeascommon.h"
#include "deviceparameterstatusexpand.h"
#include "deviceparametervariable.h"
#include "hartactioninput.h"
#include "hartdevice.h"
#include "hartprotocol.h"
#include "listitem.h"
#include "menuentry.h"
#include "statusbit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>
#include <array>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class ParameterDate;
class ParameterDouble;
class ParameterEnum;
class ParameterFloat;
class ParameterInt;
class ParameterString;
class ParameterTime;
class DeviceParameterVariableTrim;
class HartModeHold;
class QEventLoop;

// The base of every device model and of the generic device: what every HART field device has in
// common. It registers the identity, range and status parameters of the universal and
// common-practice commands, the command-3 values, the parameters of the loop-current procedures
// and the sixteen choice lists; the common commands, rules and procedures; and it checks that a
// model really called each of its five build steps. Lives on its port's worker thread like every
// device; the window reads and edits the parameters.
//
// How to write a model
// --------------------
// A model is its own tables on this base. Derive from HartDeviceCommon (a family: an unregistered
// base plus subclasses that only set modelName/makerName), override the five build steps and call
// the base step first in each (buildCommands may register its own commands before it).
//
//   buildListItems   QList<ListItem> members; may replace listUnits, listTransferFunction, listPrecision.
//   buildParameters  one line per parameter: createInt/createFloat/createDouble/createEnum/createString/
//                    createDate/createTime(slot, key, caption, ..., access). The device owns every
//                    parameter these make: never delete one, not even in the destructor; calling a
//                    builder again on a slot replaces (and deletes) what it held, base slots included.
//                    Status bits: a QVector<StatusBit> table, StatusBit::createAll(*this, bits).
//                    Device variables: formatVariableParameters(&record, code, &caption, ...); keys of
//                    repeated records: set keyPrefix, use prefixedKey("rec.field"), put it back after.
//                    A variable by its code: variableByCode(records, code) (first record if none has it).
//                    Rules: addReferenceRule (after a reply), addUserChangeRule (a user edit or a
//                    configuration file; they run under the device's value lock, so a rule never takes
//                    another lock: hand such work to afterValueRules), addUnitRule, addEnsureInitList,
//                    addEnsureReadOnWrite. A read rule derives only what the device holds: it never
//                    changes a value the same reply carries, and a pending edit stays on top.
//                    addEditDependency(value, basis): an edit of value is expressed in or follows an
//                    edit of basis, and is not sent while the device has not taken that one (the base
//                    declares the range on the PV unit of 44).
//   buildCommands    addReadCommand/addWriteCommand/addActionCommand(number, {CommandField rows}).
//                    Rows: CommandField::request/reply/both(parameter, wire, bitOffset, bitLength),
//                    requestConstant/replyConstant(byte, bitOffset); .optional() for a value the reply
//                    may lack; .secret() for a password or code (masked in the exchange log, never in a
//                    configuration file or a copy to like devices). A read the firmware may lack needs
//                    nothing: code 64 is said once as a notice, its values hidden, the read goes on;
//                    command->optional = true does the same for a write or action command, which is
//                    then not sent again (a write's values stay unwritten, the edits pending). Hooks:
//                    requestHook/responseHook: checksums, byte orders. removeCommand(n) drops a base command.
//   buildActions     addAction(name, [this](HartAction &a) { ... }) with the procedure blocks:
//                        auto input = newInput(9, a);          // titled with the procedure's name
//                        input->addParameter(p);
//                        if (!ask(input)) return false;        // Cancel, window closed, stop
//                        int progress = 0;
//                        return send(43, &progress, 50) && wait(300, &progress, 100);
//                    wait/pause take their time through procedureTime (tests shorten it). After the
//                    identifier, address or long tag changed: reidentify(&progress, end). A mode held
//                    for a while: a HartModeHold (fixedCurrentHold() for a fixed loop current), armed
//                    when the mode is set; its way back runs on every way out and a failed one fails
//                    the procedure. Serial numbers: serialNumberAction/serialNumberParameter. A
//                    procedure's own field that writes a value the page shows under another
//                    parameter takes that one's limits in every window: addInputLimits(field, value).
//                    Log lines: logError(text, portIndexForLog(), pollingAddress).
//   buildMenuList    addMenu(name, {MenuEntry rows}): parameters, procedures, MenuEntry::group(caption),
//                    MenuEntry::submenu(name, {...}), MenuEntry::extended({...}) for the factory,
//                    metrology and service rows, MenuEntry::init(parameter) for the read-together
//                    entries. Base procedures: commonActions[ActionRestart] and so on.
//   Response texts   a static DeviceResponseTable, returned by an override of deviceResponseCodes;
//                    rows may carry their own kind (a notice); code 33 to the factory save (123) and
//                    restore (136) is a notice on every model (isDelayedResponseNotice), but not
//                    to the request again that asks for the outcome (sendDelayedOutcome).
//
// Names used here for what the model descriptions call otherwise: HartDevice::handler is the
// hartHandler; HartCommand::optional is firmwareOptional; HartActionInput::setUnattended/isUnattended
// is the unattendedMode; HartDevice::makerName is the manufacturerName; HartDeviceCommon::commonActions
// holds the handles of the six base procedures; CommandField rows are the command data items.
class HartDeviceCommon : public HartDevice
{
public:
    enum class enumBuildId : quint8
    {
        listItems = 0x01,
        parameters = 0x02,
        commands = 0x04,
        actions = 0x08,
        menulist = 0x10
    };

    // Positions of the common procedures in commonActions (and in the device's action list).
    enum CommonAction
    {
        ActionResetConfigChanged = 0,
        ActionRestart = 1,
        ActionFixedCurrentMenu = 2,
        ActionFixedCurrentSet = 3,
        ActionTrimCurrent = 4,
        ActionLoadFactoryConfig = 5,
        CommonActionCount = 6
    };

    // Receives a failed build check. The default stops the program with the expression, the message
    // and the source unit; tests install a recorder instead.
    using BuildFailureHandler =
        std::function<void(const char *expression, const char *message, const char *file)>;
    static void setBuildFailureHandler(BuildFailureHandler handler);

    // Queues a procedure of the device as a device function task (the task handler wires this at
    // start-up); without a starter the request is dropped.
    using FunctionStarter = std::function<void(HartDevice *device, int actionIndex)>;
    static void setFunctionStarter(FunctionStarter starter);

    // Bounds that mean "no limit" to the parameter constructors.
    static constexpr float unbounded = std::numeric_limits<float>::quiet_NaN();
    static constexpr int fullRange = std::numeric_limits<int>::max();

    HartDeviceCommon();
    ~HartDeviceCommon() override;

    void setMeasureEnabled(bool on) override;
    void build() override;
    // Copies the field-device-status byte of every accepted reply into fieldDeviceStatus first.
    bool handleResponse(HartCommand &command, const char *data, int length) override;
    // The device type and maker codes of command 0 name the type in configuration files.
    QList<HParameter *> configurationIdentity() const override;
    // Tag, address, names, date, assembly number, and every serial number of the unit: the
    // device's own, command 49's sensor number, each input's and each model's own sensor number.
    QList<HParameter *> ownValues() const override;
    void takeCopiedChoice(HParameter *parameter) override;
    // A sensor's serial number a model keeps beside the common ones: it stays the unit's own.
    void addUnitSerial(HParameter *parameter);
    // A write the device answers by changing units (a unit, a variable's unit, which quantity a
    // dynamic variable shows): what it then reports in units is read back after the write, the
    // dynamic variables' units, the sensor limits, the range and every variable's units and limits.
    // The PV unit (44), the variables' assignment (51) and units (53) are registered at build.
    void readBackUnitsOnWrite(HParameter *written);
    // A damping write (PV's, 34; a variable's, 55): PV's damping and every variable's are read
    // back after it, since the device keeps PV's damping as that of the variable mapped to PV.
    void readBackDampingOnWrite(HParameter *written);
    // With rangeInsideSensorLimits, the range values within the sensor limits, taken into the
    // range's unit where both units are lengths or both pressures.
    bool valueBounds(const HParameter *parameter, const ValueOf &valueOf, double &minimum,
                     double &maximum) const override;
    // The factor that takes a value in unit code `from` into unit code `to`; false where the two
    // are not units of one quantity the program knows.
    static bool unitScale(int from, int to, double &scale);

    // Derives the fixed-current mode and value from the device: the status bit "current fixed" and
    // the loop current of command 3. Without fixedCurrentSyncAlways only the first reply after the
    // build decides; later ones leave the user's choice alone. True when it acted.
    bool syncFixedCurrentMode();

    // Creates the 14 parameters of one device variable with keys "<code>varData.<field>" and their
    // unit and precision rules. Call once per record and device object.
    void formatVariableParameters(DeviceParameterVariable *record, quint8 code, const QString *caption,
                                  bool precisionEditable, bool dampingWritable);
    // Registers command 54 of the variable, a device-specific precision read (unless -1), and the
    // writes 53 and 55 when its units and damping are writable at this moment.
    void formatVariableCommands(DeviceParameterVariable &variable, int extraCommand);
    // Registers one command 9 that reads the listed variables in list order.
    void formatVariableReadCommand(const QList<DeviceParameterVariable *> &variables);

    // Registers commands 80 (withCommand80), 81, 82 and 83 of a device variable with the parameters
    // of trim, and the procedure "Подстройка переменной «<name>»" that guides the user through the
    // trim of its lower and upper points; code -1 takes the variable's own code.
    void formatVariableTrimAction(HartAction *&action, DeviceParameterVariableTrim *trim,
                                  DeviceParameterVariable *variable, int code, bool withCommand80);

    // Adds a procedure of the model that runs only with a port: without one there is nobody to ask
    // and nothing to send. The handle form stores the procedure for the menus.
    HartAction *addProcedure(const QString &name, std::function<bool(HartAction &)> run);
    template <class Model> HartAction *addProcedure(const QString &name, bool (Model::*run)(HartAction &))
    {
        Model *model = static_cast<Model *>(this);
        return addProcedure(name, [model, run](HartAction &action) { return (model->*run)(action); });
    }
    template <class Model>
    void addProcedure(HartAction *&handle, const QString &name, bool (Model::*run)(HartAction &))
    {
        handle = addProcedure(name, run);
    }

    // Procedure building blocks, port thread. Each is one line of a procedure; all return false
    // when the device has no port, and the exchanges and waits false when the port is stopped.
    //
    // An input record titled with the procedure's name, with the button set (HartActionInput).
    static HartActionInputPtr newInput(quint8 buttonSet, const HartAction &action);
    // Shows the record and waits for the answer: true when the user went on (the action button, a
    // continue button, a marked value changed), false for Cancel, the window closed or the stop.
    // Each input first takes the limits of the value it writes (addInputLimits). With a loop, the
    // events pending in it are delivered while the procedure waits (HartActionInput::execWithEventLoop).
    bool ask(const HartActionInputPtr &input, QEventLoop *loop = nullptr);
    // A procedure's own field that writes a value the device keeps under another parameter (a
    // memory block's copy of PV's damping): a window that shows the field bounds what is typed
    // there by the limits that parameter has at that moment, so a procedure never sends a number
    // the value itself may not hold. What the field holds stays as it is: a value the device holds
    // outside the limits goes back unchanged unless the user types another. The slot is looked at
    // each time, since a model may replace what it holds.
    template <typename T> void addInputLimits(HParameter *field, T *const &value)
    {
        addInputLimits(field, [&value]() -> const HParameter * { return value; });
    }
    void addInputLimits(HParameter *field, std::function<const HParameter *()> value);
    // The limits of `from` on `to` where both are numbers of one kind (float and double alike),
    // without clamping what `to` holds; false for other kinds.
    static bool takeLimits(HParameter &to, const HParameter &from);
    // One command by number (the first registered) or by pointer, with the progress moving to
    // progressEnd; false when the device lacks the command, is silent or answers an error, and when
    // its firmware lacks a write or action command (code 64).
    bool send(int number, int *progress, int progressEnd);
    bool send(HartCommand *command, int *progress, int progressEnd);
    // Ends a procedure whose commands went out to change what the device holds: its values are read
    // anew, also when the outcome is unconfirmed (a reply lost, 33 to the end, the check after it
    // unanswered), since the device may have acted all the same. Gives `done` back.
    bool readAnewAfter(bool done)
    {
        setMenuInitState(false);
        return done;
    }
    // Waits ms (procedureTime) with the progress moving to progressEnd; pause without progress.
    bool wait(qint64 ms, int *progress, int progressEnd);
    bool pause(qint64 ms);
    // Re-identifies the device after its identifier, address or long tag changed: command 0 in the
    // short frame, so the long address follows the new identity; the frame mode the device had is
    // back on every way out.
    bool reidentify(int *progress, int progressEnd);
    // Writes a new device identifier with command 124 (its values already committed), waits the 300 ms
    // the device takes to store it (with progress when showPause) and finds the device again under
    // the long address the identifier gives. Only the write decides the outcome: the answers after
    // it may come under either address. Once the write went out, a stop or a failure after it
    // still finds the device again (an exchange that ignores the stop) and fails the procedure.
    // The menus are read anew.
    bool writeIdentifier(int *progress, bool showPause = false);
    // The serial-number procedure of the models with command 124: proposes the device's present
    // identifier (the group write has already put the new one there), asks with "Записать" and
    // writes it (writeIdentifier).
    bool runIdentifierWrite(HartAction &action, ParameterInt *identifier);
    // Holds the device's frame mode (HartProtocol::addressMode) for the exchanges of a scope and
    // puts back the mode it found on every way out: a device left in the short frame would be
    // addressed by its polling address only.
    class FrameModeScope
    {
    public:
        FrameModeScope(HartProtocol &protocol, int mode) : m_protocol(protocol), m_mode(protocol.addressMode)
        {
            protocol.addressMode = mode;
        }
        ~FrameModeScope() { m_protocol.addressMode = m_mode; }
        FrameModeScope(const FrameModeScope &) = delete;
        FrameModeScope &operator=(const FrameModeScope &) = delete;

    private:
        HartProtocol &m_protocol;
        const int m_mode;
    };
    // A factory save or restore the device works through: the first request is taken up with a
    // delayed response (code 33), the device works for delayedResponseMs, and the same request
    // again gets the outcome (sendDelayedOutcome). With DelayedStart::Required any other first
    // answer, a plain success too, means nothing was done; with DelayedStart::Optional a success is
    // the device done at once.
    enum class DelayedStart
    {
        Required,
        Optional
    };
    bool sendDelayed(int number, int *progress, int firstEnd, int waitEnd, int end,
                     DelayedStart start = DelayedStart::Required);
    static constexpr int delayedResponseMs = 1000;
    // The factory save on the wire: 123 by sendDelayed (DelayedStart::Optional), the second the
    // device takes to store its copy (to settleEnd), then command 0 (to 100).
    bool sendFactorySave(int *progress, int firstEnd = 10, int settleEnd = 70);
    // The request again after a delayed start: its answer is the outcome, so 33 to it is no notice
    // but the error the lists give it, and the device has not done the work.
    bool sendDelayedOutcome(HartCommand *command, int *progress, int end);
    // The factory save (123) and restore (136) are taken up with a delayed response on every
    // model: code 33 to them is a notice, whatever a model's list says of the code; to the request
    // that asks for the outcome it is not.
    bool isDelayedResponseNotice(const HartCommand &command) const override;
    // The visual search: asks for the number of indications, sends the squawk command that many
    // times with squawkWaitMs after each, and asks again until the user leaves the window. It has
    // no outcome of its own to report: every way out is a failure, "Отмена" too.
    bool runVisualSearch(HartAction &action, ParameterInt *count, quint16 squawkCommand);
    static constexpr int squawkWaitMs = 3000;
    // The procedures of the models with the maker's device-specific zero, code and protection
    // commands: the zero set (43 after "Установить", 300 ms for the device to take it); a command
    // that carries only the typed code (the peak reset) after the button set, then the menus read
    // anew (an optional one the firmware lacks has nothing to do there and counts as done, as the
    // HART layer reports it); the write protection (162: the new state and the code); the code change (163).
    // The factory copy guarded by the typed code: the save (123 taken up with a delayed response,
    // the device's second, 123 again, command 0) and the restore (136 by sendDelayed, the menus
    // read anew), which with confirmTwice asks the user a second time before anything goes out.
    // With DelayedStart::Optional the save goes out as sendFactorySave.
    bool runFactorySave(HartAction &action, ParameterInt *&code, DelayedStart start = DelayedStart::Required);
    bool runFactoryRestore(HartAction &action, ParameterInt *&code, bool confirmTwice,
                           DelayedStart start = DelayedStart::Required);
    bool runZeroSet(HartAction &action);
    bool runCodeCommand(HartAction &action, quint8 buttonSet, ParameterInt *&code, int number);
    bool runWriteProtection(HartAction &action, ParameterInt *&code);
    // A protection or lock state written with the typed code (none when code is null): the state
    // is read first with the read command that carries it, and the dialog opens on it as unchanged;
    // a state that cannot be read is refused with an error line. On the device's acceptance the
    // state as written becomes the device's.
    bool runStateWrite(HartAction &action, ParameterInt **code, ParameterEnum *state, ParameterEnum *wanted,
                       int readNumber, int writeNumber);
    bool runPasswordChange(HartAction &action, ParameterInt *&oldCode, ParameterInt *&newCode);
    // The way back from a fixed loop current: command 40 with 0, the mode off. Arm it when the
    // current is fixed; a failure marks the two parameters as erroneous and fails the procedure.
    std::unique_ptr<HartModeHold> fixedCurrentHold();
    // A test the user drives from one window (a relay or output test): each "Установить" (KeySet)
    // sends the choice through apply, followed by the hold (HartModeHold::follow); a closing button,
    // the title bar or the stop button ends the loop. False when a send failed; closed tells
    // whether "Закрыть" ended it. endHeldTest then sends the hold's way back unless the device
    // confirmed itself out of the test in this run, settleMs after it; false when it could not be
    // put back.
    bool runHeldTest(const HartActionInputPtr &input, HartModeHold &hold, const std::function<bool(int *)> &apply,
                     bool *closed = nullptr);
    bool endHeldTest(HartModeHold &hold, int progressEnd = 100, qint64 settleMs = 0);
    // Mode and value of the fixed current, committed, the value's range following the mode (a
    // manual value is clamped to what the device can drive).
    void setFixedCurrent(int mode, float value);
    // The port argument of the log functions (-1 without a port).
    int portIndexForLog() const;

    // Every wait of a procedure (readings, restarts, delayed-response retries) takes its time
    // from here: the time a model gives, scaled by the percentage a test may set (100 in the
    // program). Never below 1 ms for a positive time.
    static qint64 procedureTime(qint64 ms);
    static void setProcedureTimePercent(int percent);

    // Procedures, port thread.
    // Sends the fixed current with command 40, then the reads that the device's read-on-write
    // entries ask for after it; the progress moves to progressEnd.
    bool writeFixedCurrentValue(int *progress, int progressEnd);
    // The read commands to exchange after the parameter was written, in registration order.
    QList<HartCommand *> readBackCommands(HParameter *parameter) const;
    // Reads the variable with command 9 once a second for durationMs and stores the mean of the
    // readings of good quality (and, when asked, their spread: largest minus smallest); false when
    // the port was interrupted or too few readings were kept. Only a reading that this exchange
    // decoded counts: a value left from an earlier reply is never taken again.
    bool measureVariableMean(DeviceParameterVariable *variable, long double *mean, qint64 durationMs,
                             int capacity, int *progress, int progressEnd, double *spread = nullptr);

    // A password shown for entry: 0, four decimal digits with leading zeros, masked on screen.
    static void preparePasswordInput(ParameterInt *&parameter);
    // The four typed digits become the same four hexadecimal digits: 1234 is sent as 0x1234.
    static void convertPasswordInput(ParameterInt *&parameter);
    // Forgets what was typed; procedures call it on every way out once the guarded command went.
    static void clearPasswordInput(ParameterInt *&parameter);

    // Parameter builders: each creates the parameter with its key and puts it into the slot; the
    // device owns it (HartDevice::adopt) and deletes what the slot held. Captions are copied when
    // the access code has bit 0x01; otherwise the text must outlive the parameter. Enumerations
    // start at their list's first code.
    ParameterInt *createInt(ParameterInt *&slot, const QByteArray &key, const QString &caption, int minimum,
                            int maximum, quint16 access);
    ParameterFloat *createFloat(ParameterFloat *&slot, const QByteArray &key, const QString &caption,
                                float minimum, float maximum, quint16 access);
    ParameterDouble *createDouble(ParameterDouble *&slot, const QByteArray &key, const QString &caption,
                                  double minimum, double maximum, quint16 access);
    ParameterEnum *createEnum(ParameterEnum *&slot, const QByteArray &key, const QString &caption,
                              QList<ListItem> *items, quint16 access);
    ParameterString *createString(ParameterString *&slot, const QByteArray &key, const QString &caption,
                                  quint8 maxLength, quint16 access);
    ParameterDate *createDate(ParameterDate *&slot, const QByteArray &key, const QString &caption,
                              quint16 access);
    ParameterTime *createTime(ParameterTime *&slot, const QByteArray &key, const QString &caption,
                              quint16 access);

    // A key of a repeated record: the key prefix the record's builder set, then the key.
    QByteArray prefixedKey(const char *key) const { return keyPrefix + key; }

    // The record of a device variable by its code; the first record when none has the code (and
    // null only for an empty container). Works on arrays, vectors and lists of records.
    template <typename Records>
    static auto variableByCode(Records &records, int code) -> decltype(&*std::begin(records))
    {
        auto first = std::begin(records);
        if (first == std::end(records))
            return nullptr;
        for (auto it = first; it != std::end(records); ++it) {
            if (it->code == code)
                return &*it;
        }
        return &*first;
    }

    // Command builders: register the command and append its rows (CommandField).
    using HartDevice::addActionCommand;
    using HartDevice::addReadCommand;
    using HartDevice::addWriteCommand;
    HartCommand *addReadCommand(quint16 number, const QVector<CommandField> &fields);
    HartCommand *addWriteCommand(quint16 number, const QVector<CommandField> &fields);
    HartCommand *addActionCommand(quint16 number, const QVector<CommandField> &fields);

    // Menu builder: a top-level menu with its rows.
    using HartDevice::addMenu;
    HartMenu *addMenu(const QString &name, const QVector<MenuEntry> &entries);

    // A reference rule: whenever a reply decodes the unit code, the targets show the text of its
    // item; a code the list lacks leaves their units as they were.
    void addUnitRule(ParameterEnum *units, const QList<HParameter *> &targets);

    // The extended-status flags with their keys, captions and bits of the command-48 reply.
    QVector<StatusBit> statusExpandBits();

    // Bit i of the field-device-status byte, bit 0 first. The byte itself stays reachable as
    // HartDevice::fieldDeviceStatus, which this member hides.
    std::array<ParameterEnum *, 8> fieldDeviceStatus{};
    DeviceParameterStatusExpand statusExpand;
    DeviceParameterInfoCommon infoCommon;
    DeviceParameterCommonActions dataCommonActions;
    DeviceParameterMeasCommon measCommon;

    QList<ListItem> listUnits;
    QList<ListItem> listDeviceProfile;
    QList<ListItem> listClassification;
    QList<ListItem> listPhysSignal;
    QList<ListItem> listTransferFunction;
    QList<ListItem> listAlarmCode;
    QList<ListItem> listYesNo;
    QList<ListItem> listOutType;
    QList<ListItem> listOffOn;
    QList<ListItem> listPdq;
    QList<ListItem> listLimitStatus;
    QList<ListItem> listFamily;
    QList<ListItem> listPrecision;
    QList<ListItem> listFixedCurrentMode;
    QList<ListItem> listFixedCurrentExitMode;
    QList<ListItem> listTrimPoints;

    // Not owned: the device's action list owns the records.
    std::array<HartAction *, CommonActionCount> commonActions{};
    // Set by a model's constructor: every reply of command 3 derives the fixed-current mode anew and
    // the loop-current mode no longer locks the fixed-current mode.
    quint8 fixedCurrentSyncAlways = 0;
    // The range may not leave the sensor limits that the device reports. Off where the limits
    // follow a sensor type that the same configuration may change.
    bool rangeInsideSensorLimits = false;
    quint8 fixedCurrentSyncPending = 0;
    // The loop-current mode pending is the user's own choice (typed or loaded), not what the
    // address rule derived: a later address typed leaves it as it is.
    bool loopModeChosen = false;
    quint8 buildFlags = 0;
    // How long the device stays silent after command 42 while it starts again, and the progress
    // the restart shows once command 42 went out.
    int restartDelayMs = 21000;
    int restartCommandProgress = 5;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

    bool checkBuildId(enumBuildId id) const { return buildFlags & quint8(id); }

private:
    // The common procedures.
    bool runResetConfigChanged(HartAction &action);
    bool runRestart(HartAction &action);
    bool runFixedCurrentMenu(HartAction &action);
    bool runFixedCurrentSet(HartAction &action);
    bool runTrimCurrent(HartAction &action);
    bool runLoadFactoryConfig(HartAction &action);

    // The fixed-current write; with release the command 40 goes out as the hold's way back.
    bool writeFixedCurrent(int *progress, int progressEnd, HartModeHold *release);

    void markBuilt(enumBuildId id) { buildFlags |= quint8(id); }
    // The request whose answer sendDelayedOutcome waits for; set only while it is exchanged.
    std::atomic<const HartCommand *> m_awaitedOutcome{nullptr};
    // The loop current and PV to QV: the values polling marks as measured.
    std::array<ParameterDouble *, 5> measuredValues() const;
    void startFunction(int actionIndex);
    void registerFixedCurrentRules();
    void registerVariablePrecisionRules(DeviceParameterVariable *record, bool precisionEditable);
    static QString fieldDeviceStatusCaption(int bit);

    QList<HParameter *> m_unitSerials;
    // The procedure fields and the parameters whose limits they take (addInputLimits).
    std::vector<std::pair<HParameter *, std::function<const HParameter *()>>> m_inputLimits;
    // Each variable record's unit and limit unit: what a unit change may change on the device.
    QList<HParameter *> m_variableUnits;
    // Each variable record's damping: what a damping write may change on the device.
    QList<HParameter *> m_variableDampings;
    // The parameters that the write commands of these numbers carry.
    QList<HParameter *> writtenByCommands(std::initializer_list<int> numbers) const;
};
