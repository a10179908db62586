#pragma once

#include "commandfield.h"
#include "deviceparametercommonactions.h"
#include "deviceparameterinfocommon.h"
#include "deviceparametermeascommon.h"
#include "deviceparameterstatusexpand.h"
#include "deviceparametervariable.h"
#include "hartactioninput.h"
#include "hartdevice.h"
#include "listitem.h"
#include "menuentry.h"
#include "statusbit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>

class ParameterDate;
class ParameterDouble;
class ParameterEnum;
class ParameterFloat;
class ParameterInt;
class ParameterString;
class ParameterTime;
class DeviceParameterVariableTrim;
class HartModeHold;

// The base of every device model and of the generic device: what every HART field device has in
// common. It owns the identity, range and status parameters of the universal and common-practice
// commands, the command-3 values, the parameters of the loop-current procedures and the sixteen
// choice lists; it registers the common commands, rules and procedures; and it checks that a model
// really called each of its five build steps.
//
// A model is mostly its own tables. It derives from this class, calls the base step first in each
// build step and describes the rest with the builders below: createInt/createFloat/... for a
// parameter row, addReadCommand/addWriteCommand/addActionCommand with CommandField rows for a
// command, StatusBit rows for the bits of command 48, formatVariable* for device variables,
// addUnitRule for units that follow a code, MenuEntry rows for a menu, DeviceResponseTable for the
// response texts.
//
// Lives on its port's worker thread like every device; the window reads and edits the parameters.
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

    // Procedures, port thread.
    // Sends the fixed current with command 40, then the reads that the device's read-on-write
    // entries ask for after it; the progress moves to progressEnd.
    bool writeFixedCurrentValue(int *progress, int progressEnd);
    // The read commands to exchange after the parameter was written, in registration order.
    QList<HartCommand *> readBackCommands(HParameter *parameter) const;
    // Reads the variable with command 9 once a second for durationMs and stores the mean of the
    // readings of good quality; false when the port was interrupted or too few readings were kept.
    bool measureVariableMean(DeviceParameterVariable *variable, long double *mean, qint64 durationMs,
                             int capacity, int *progress, int progressEnd);

    // A password shown for entry: 0, four decimal digits with leading zeros, masked on screen.
    static void preparePasswordInput(ParameterInt *&parameter);
    // The four typed digits become the same four hexadecimal digits: 1234 is sent as 0x1234.
    static void convertPasswordInput(ParameterInt *&parameter);
    // Forgets what was typed; procedures call it on every way out once the guarded command went.
    static void clearPasswordInput(ParameterInt *&parameter);

    // Parameter builders: each creates the parameter with its key, deletes what the slot held and
    // stores the new one there. Captions are copied when the access code has bit 0x01; otherwise the
    // text must outlive the parameter. Enumerations start at their list's first code.
    static ParameterInt *createInt(ParameterInt *&slot, const QByteArray &key, const QString &caption,
                                   int minimum, int maximum, quint16 access);
    static ParameterFloat *createFloat(ParameterFloat *&slot, const QByteArray &key, const QString &caption,
                                       float minimum, float maximum, quint16 access);
    static ParameterDouble *createDouble(ParameterDouble *&slot, const QByteArray &key,
                                         const QString &caption, double minimum, double maximum,
                                         quint16 access);
    static ParameterEnum *createEnum(ParameterEnum *&slot, const QByteArray &key, const QString &caption,
                                     QList<ListItem> *items, quint16 access);
    static ParameterString *createString(ParameterString *&slot, const QByteArray &key,
                                         const QString &caption, quint8 maxLength, quint16 access);
    static ParameterDate *createDate(ParameterDate *&slot, const QByteArray &key, const QString &caption,
                                     quint16 access);
    static ParameterTime *createTime(ParameterTime *&slot, const QByteArray &key, const QString &caption,
                                     quint16 access);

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
    quint8 fixedCurrentSyncPending = 0;
    quint8 buildFlags = 0;
    // How long the device stays silent after command 42 while it starts again.
    int restartDelayMs = 21000;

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

    // An input record titled with the procedure's name.
    static HartActionInputPtr newInput(quint8 buttonSet, const HartAction &action);
    bool ask(const HartActionInputPtr &input);
    // One command by number, to progressEnd; false when the device lacks it.
    bool send(quint16 number, int *progress, int progressEnd);
    bool wait(qint64 ms, int *progress, int progressEnd);
    // The way back from a fixed loop current: command 40 with 0, the mode off. A failure marks the
    // two parameters as erroneous, so the screen never shows a released current the device still
    // drives.
    std::unique_ptr<HartModeHold> fixedCurrentHold();
    // The fixed-current write; with release the command 40 goes out as the hold's way back.
    bool writeFixedCurrent(int *progress, int progressEnd, HartModeHold *release);
    // Mode and value of the fixed current, committed, the value's range following the mode.
    void setFixedCurrent(int mode, float value);

    void markBuilt(enumBuildId id) { buildFlags |= quint8(id); }
    // The loop current and PV to QV: the values polling marks as measured.
    std::array<ParameterDouble *, 5> measuredValues() const;
    int portIndexForLog() const;
    void startFunction(int actionIndex);
    void registerFixedCurrentRules();
    void registerVariablePrecisionRules(DeviceParameterVariable *record, bool precisionEditable);
    static QString fieldDeviceStatusCaption(int bit);
};
