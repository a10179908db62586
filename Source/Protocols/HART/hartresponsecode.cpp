/*
 * Supplies the response codes a HART command may answer with, each with a severity and a display
 * text. The texts are compile-time constants; a switch for each command group picks the ones that
 * apply, and one helper turns the picks into a list, taking the severity from the code number
 * alone. The command lists are built anew on each call, while the default list is a single shared
 * object that stays empty until it is initialized. Initialization therefore has to come before the
 * first use of the defaults, and before other threads read them. A command without a list of its
 * own gets an empty list, which callers have to expect.
 */
#include "hartresponsecode.h"

#include <initializer_list>

namespace {

// One code with one wording. The constants have static storage, so the lists can refer to them by
// address and share them freely.
struct CodeText
{
    quint8 code;
    const char *text;
};

// The texts of the lists below, named by code and a letter; the letter a is the text of the
// default list. Some codes have several texts because the commands word them differently.
constexpr CodeText c0a{0, "Команда успешно выполнена"};
// The letter a does not put a text into the default list: c8a, c9a and c12a, for example, are used
// by command lists alone. fillDefaultResponseCodes decides what the defaults hold.
constexpr CodeText c1a{1, "Undefined"};
// The wordings of code 2 tell the user which selection was refused, such as a poll address or a
// burst message. The number is the same for all, so a wrong letter in a list misleads the reader
// without changing the severity.
constexpr CodeText c2a{2, "Invalid Selection"};
constexpr CodeText c2b{2, "Invalid Poll Address Selection"};
constexpr CodeText c2c{2, "Deprecated. Do not use in new designs Invalid Selection"};
constexpr CodeText c2d{2, "Invalid selection (Time-set code)"};
constexpr CodeText c2e{2, "Invalid selection (trend control code)"};
constexpr CodeText c2f{2, "Invalid Selection (Command Number)"};
constexpr CodeText c2g{2, "Invalid Selection (Burst Message)"};
constexpr CodeText c2h{2, "Invalid Selection (Invalid Device Variable Code)"};
constexpr CodeText c2i{2, "Invalid Selection (e.g., invalid location method)"};
constexpr CodeText c2j{2, "Invalid Selection119"};
constexpr CodeText c2k{2, "Invalid Selection (e.g., bad I/O Card or Channel)"};
constexpr CodeText c2l{2, "Invalid Selection (e.g., Device Variable Code = 251-255)"};
constexpr CodeText c2m{2, "Invalid Selection141"};
constexpr CodeText c3a{3, "Passed Parameter Too Large"};
constexpr CodeText c3b{3, "Passed parameter too large"};
constexpr CodeText c3c{3, "Passed parameter too large (trend update period)"};
// Belongs with c4c: the pair states both ends of the coordinate range, latitude -90 to +90 and
// longitude -180 to +180.
constexpr CodeText c3d{
    3, "Passed Parameter Too Large (Latitude greater than +90 or Longitude greater than +180)"};
constexpr CodeText c3e{3, "Passed Parameter Too Large (e.g., Time greater than 12 hours in the future)"};
constexpr CodeText c4a{4, "Passed Parameter Too Small"};
constexpr CodeText c4b{4, "Passed parameter too small (trend update period)"};
constexpr CodeText c4c{4, "Passed Parameter Too Small (Latitude less than -90 or Longitude less than -180)"};
constexpr CodeText c5a{5, "Too Few Data Bytes Received"};
constexpr CodeText c5b{5, "Too Few Data bytes received"};
constexpr CodeText c5c{5, "Too few data bytes received"};
constexpr CodeText c5d{5, "Too Few Data Bytes Received. This shall NOT be generated if only the \"Event "
                          "number\" is included in the request data."};
constexpr CodeText c6a{6, "Device-Specific Command Error"};
constexpr CodeText c6b{6, "Device-specific command error"};
constexpr CodeText c6c{6, "Device Specific Command Error"};
constexpr CodeText c6d{6, "Device-specific Command Error"};
constexpr CodeText c7a{7, "Устройство в режиме защиты от записи"};
constexpr CodeText c7b{7, "In Write Protect Mode71"};
constexpr CodeText c7c{7, "In Write-protect Mode"};
// Whatever the wording, code 8 is classified as Warning. A text added here should therefore read
// as a notice, because its letter has no influence on the severity.
constexpr CodeText c8a{8, "Ошибка обновления"};
constexpr CodeText c8b{8, "Set to Nearest Possible Value"};
constexpr CodeText c8c{8, "Set To Nearest Possible Value"};
constexpr CodeText c8d{8, "Set To Nearest Possible Value (Upper or Lower Range Pushed)"};
constexpr CodeText c8e{8, "Duplicate ID (Long Tag or Unique ID)."};
constexpr CodeText c8f{8,
                       "Warning - Burst Trigger Mode has been automatically changed to continuous trigger."};
constexpr CodeText c8g{8, "Update In Progress"};
constexpr CodeText c8h{8, "Set To Nearest Possible Value (Upper Range Value Pushed)"};
constexpr CodeText c8i{8, "Warning - Burst configuration has been updated and set to continuous trigger."};
constexpr CodeText c8j{8, "Set to nearest possible value (trend update period)"};
constexpr CodeText c8k{8, "Trend not active"};
constexpr CodeText c8l{8, "Sampling Time Adjusted"};
constexpr CodeText c8m{8, "Set To Nearest Possible Value (Date or Time)"};
constexpr CodeText c8n{8, "Update Times Adjusted"};
constexpr CodeText c8o{
    8, "Warning - Trigger values adjusted to match Device Variable Classification and Unit Code.90"};
constexpr CodeText c8p{8, "All but running delayed responses flushed"};
constexpr CodeText c8q{8, "Update Period Increased (Some bandwidth available)"};
constexpr CodeText c8r{8, "Capture Mode Code set to \"Catch data from BACK message\"."};
constexpr CodeText c8s{8, "Update Period or De-bounce Interval Adjusted"};
constexpr CodeText c8t{8, "Update Times adjusted"};
constexpr CodeText c8u{8, "Not All Events Cleared or (when publishing an Event Notification) one or more "
                          "event is pending for this or another Event Specification."};
constexpr CodeText c8v{8,
                       "Set to Nearest Possible Value (e.g., requested more mapping entries than available)"};
constexpr CodeText c8w{8, "Set To Nearest Possible Value120"};
constexpr CodeText c8x{8, "Set To Nearest Possible Value (Upper or Lower Endpoint Pushed)"};
constexpr CodeText c8y{8, "Pending command execution updated / overwritten"};
constexpr CodeText c8z{8, "No command pending execution"};
// From here to code 14 the meaning of a number depends on the command. Code 9 can be a process
// value that is too high, a bad date code or an unsupported probe type, so the number cannot be
// explained without knowing the command.
constexpr CodeText c9a{9, "Applied Process Too High"};
constexpr CodeText c9b{9, "Invalid Burst Message"};
constexpr CodeText c9c{9, "Invalid Date Code Detected"};
constexpr CodeText c9d{9, "Lower Range Value Too High"};
constexpr CodeText c9e{9, "Incorrect Loop Current Mode or Value"};
constexpr CodeText c9f{9, "Not In Proper Analog Channel Mode"};
constexpr CodeText c9g{9, "Bad Trigger Action"};
constexpr CodeText c9h{9, "No bandwidth available."};
constexpr CodeText c9i{9, "Invalid Password (mix of characters insufficient)"};
constexpr CodeText c9j{9, "Configuration Change Counter Mismatch"};
constexpr CodeText c9k{9, "Unable to Squawk (e.g., no local operator interface)"};
constexpr CodeText c9l{9, "No Sub-Device Found"};
constexpr CodeText c9m{9, "Invalid Command requested"};
constexpr CodeText c9n{9, "Invalid Sub-Device Index"};
constexpr CodeText c9o{9, "Invalid Event Specification number"};
constexpr CodeText c9p{
    9, "SI Units Restriction Failed (Not all Units Codes currently configured are SI Compliant)"};
constexpr CodeText c9q{9, "Starting Status Map Index must be even value."};
constexpr CodeText c9r{9, "Sub-Device already exists. Attempt to add new Sub-Device failed134."};
constexpr CodeText c9s{9, "Target Unique ID Must be Broadcast Address"};
constexpr CodeText c9t{9, "Individual Subscription Not Allowed "};
constexpr CodeText c9u{9, "Lower Endpoint Value Too High"};
constexpr CodeText c9v{9, "Invalid HOSTNAME"};
constexpr CodeText c9w{9, "Unsupported Probe Type"};
constexpr CodeText c9x{9, "Invalid Probe Connection Code"};
constexpr CodeText c9y{9, "Invalid Cold Junction Compensation Code"};
constexpr CodeText c9z{9, "CJC Temperature too High"};
// The letters went past z, so this name continues with aa. It is the first of four coefficient
// texts used together by command 1157; the others are c10n, c11p and c12h.
constexpr CodeText c9aa{9, "Coefficient A Invalid"};
constexpr CodeText c10a{10, "Applied Process Too Low"};
constexpr CodeText c10b{10, "Lower Range Value Too Low"};
constexpr CodeText c10c{10, "Password too short"};
constexpr CodeText c10d{10, "Unsupported Key Length"};
constexpr CodeText c10e{10, "Invalid Lock Code"};
constexpr CodeText c10f{10, "Invalid Write Device Variable Command Code"};
constexpr CodeText c10g{10, "Invalid Date"};
constexpr CodeText c10h{10, "Bad Command Data"};
constexpr CodeText c10i{10, "Invalid Capture Mode Code"};
constexpr CodeText c10j{10,
                        "Bad device identity. Expanded Device Type Code and Long Tag cannot both be null."};
constexpr CodeText c10k{10, "Lower Endpoint Value Too Low"};
constexpr CodeText c10l{10, "Invalid Number of Wires"};
constexpr CodeText c10m{10, "CJC Temperature too Low"};
constexpr CodeText c10n{10, "Coefficient B Invalid"};
constexpr CodeText c11a{11, "Loop Current Not Active (Device in Multidrop Mode)"};
constexpr CodeText c11b{11, "In Multidrop Mode"};
constexpr CodeText c11c{11, "Upper Range Value Too High"};
constexpr CodeText c11d{11, "Invalid trend number"};
constexpr CodeText c11e{11, "Client Identifier or Key Value not null filled"};
constexpr CodeText c11f{11, "Invalid Device Variable Code"};
constexpr CodeText c11g{11, "Cannot Lock Device"};
constexpr CodeText c11h{11, "Trim Error, Excess Correction Attempted"};
constexpr CodeText c11i{11, "Invalid Trend Number"};
constexpr CodeText c11j{11, "Invalid Time"};
constexpr CodeText c11k{11, "Invalid Device Variable Classification"};
constexpr CodeText c11l{11, "Invalid Slot Number"};
constexpr CodeText c11m{11, "Upper Endpoint Value Too High"};
constexpr CodeText c11n{11, "Password or Client Identifier is not null filled"};
constexpr CodeText c11o{11, "Password is not null filled"};
constexpr CodeText c11p{11, "Coefficient C Invalid"};
// The same text as c18a under another number. Range commands such as 35 need code 12 for the upper
// range value and report a wrong unit code as 18; command 53 reports it as 12.
constexpr CodeText c12a{12, "Неверный код единиц"};
constexpr CodeText c12b{12, "Upper Range Value Too Low"};
constexpr CodeText c12c{12, "Invalid Client record"};
constexpr CodeText c12d{12, "Invalid Mode Selection"};
constexpr CodeText c12e{12, "Invalid Device Variable"};
// The same text as c13a under another number: command 113 reports an unsupported command number as
// 12, commands 97 and 99 as 13.
constexpr CodeText c12f{12, "Command Number Not Supported"};
constexpr CodeText c12g{12, "Upper Endpoint Value Too Low"};
constexpr CodeText c12h{12, "Coefficient R0 Invalid"};
constexpr CodeText c13a{13, "Command Number Not Supported"};
constexpr CodeText c13b{13, "Upper and Lower Range Values Out Of Limits"};
constexpr CodeText c13c{13, "Upper And Lower Range Values Out Of Limits"};
constexpr CodeText c13d{13, "Invalid Transfer Function Code"};
constexpr CodeText c13e{13, "Computation Error, Trim Values Were Not Changed"};
constexpr CodeText c13f{13, "Invalid Burst Trigger Mode Selection"};
constexpr CodeText c13g{13, "Upper And Lower Endpoint Values Out Of Limits"};
constexpr CodeText c14a{14, "Span Too Small (Device Accuracy May Be Impaired)"};
constexpr CodeText c14b{14, "Dynamic Variables Returned for Device Variables"};
constexpr CodeText c14c{14, "Status bytes mismatch"};
constexpr CodeText c14d{14, "New Lower Range Value Pushed"};
constexpr CodeText c14e{14, "Value Rate Limited."};
constexpr CodeText c14f{14, "Span Too Small"};
constexpr CodeText c14g{14, "Update Rate uncertain - only allowed when not connected to the network."};
constexpr CodeText c14h{
    14, "Value Rate Limited. Device Variable tracking to value written at maximum rate allowed."};
constexpr CodeText c15a{15, "Invalid Analog Channel Code Number"};
constexpr CodeText c16a{16, "Доступ ограничен"};
constexpr CodeText c16b{16, "Access Restricted (e.g., Network Manager attempted to lock device)"};
constexpr CodeText c16c{16, "Access Restricted61"};
constexpr CodeText c16d{16, "Access Restricted65"};
constexpr CodeText c16e{16, "Access Restricted71. (e.g., Field Device is locked)"};
constexpr CodeText c16f{16, "Access Restricted (I/O System Use only. Request is not from Event Manager)"};
constexpr CodeText c16g{16, "Access Restricted (e.g., an Event Manager is already registered)"};
constexpr CodeText c16h{16, "Access Restricted (e.g., Status Simulation is disabled)"};
constexpr CodeText c17a{17, "Недопустимый индекс переменной устройства"};
constexpr CodeText c17b{
    17, "Invalid Device Variable Index. The Device Variable does not exist in this Field Device."};
constexpr CodeText c18a{18, "Неверный код единиц"};
constexpr CodeText c19a{19, "Выбор указанной переменной устройства запрещён"};
constexpr CodeText c19b{19, "Device Variable index not allowed for this command."};
constexpr CodeText c19c{19, "Device Variable index not allowed for this command"};
constexpr CodeText c20a{20, "Неверный номер расширенной команды"};
constexpr CodeText c21a{21, "Неверный номер карты ввода / вывода"};
constexpr CodeText c21b{21, "Неверный номер карты ввода/вывода"};
constexpr CodeText c22a{22, "Неверный номер канала"};
constexpr CodeText c23a{23, "Слишком длинный ответ вспомогательного устройства"};
constexpr CodeText c28a{28, "Invalid Range Units Code"};
constexpr CodeText c28b{28, "Invalid Endpoint Units Code"};
constexpr CodeText c29a{29, "Invalid Span"};
constexpr CodeText c30a{30, "Command Response Truncated"};
constexpr CodeText c30b{30, "Command Response Truncated - One or more commands are dropped in the response."};
// Codes 32 to 36 follow a delayed response (DR in the short texts): not started, initiated,
// running, dead, in conflict. The lists use them as a group where a command may answer later, and
// code 32 alone where it can only be busy.
constexpr CodeText c32a{32, "Устройство занято"};
constexpr CodeText c32b{32, "Busy (A DR Could Not Be Started)"};
constexpr CodeText c32c{32, "Busy (Delayed Response could not be initiated)"};
constexpr CodeText c32d{32, "Busy "};
constexpr CodeText c33a{33, "Инициирован отложенный ответ"};
constexpr CodeText c33b{33, "DR Initiated"};
constexpr CodeText c33c{33, "DR Initiate"};
constexpr CodeText c33d{
    33, "DR Initiated - only allowed when enabling events in a device connected to a WirelessHART Network."};
constexpr CodeText c34a{34, "Delayed Response Running"};
constexpr CodeText c34b{34, "DR Running"};
constexpr CodeText c35a{35, "Delayed Response Dead"};
constexpr CodeText c35b{35, "DR Dead"};
constexpr CodeText c35c{35, "DR Dead (e.g., Communication with Sub-Device lost)"};
constexpr CodeText c36a{36, "Delayed Response Conflict"};
constexpr CodeText c36b{36, "DR Conflict"};
// The two texts of code 38 have nothing in common: the tag mismatch belongs to commands 11 and 21,
// the other to command 73.
constexpr CodeText c38a{38, "Tag Mismatch Error"};
constexpr CodeText c38b{38, "Device Not Armed Error"};
constexpr CodeText c60a{60, "Payload Too Long"};
constexpr CodeText c61a{61, "No Buffers Available"};
constexpr CodeText c62a{62, "No Alarm/Event Buffers Available"};
constexpr CodeText c63a{63, "Priority Too Low"};
constexpr CodeText c64a{64, "Команда не поддерживается"};
// Code 65 also has two unrelated meanings: an unknown ID for commands 532 and 533, a failed key
// change for 542 and 546.
constexpr CodeText c65a{65, "Unknown Unique ID"};
constexpr CodeText c65b{65, "Key change failed"};

// Keeps the order of its arguments and neither sorts nor removes duplicates. The lists below are
// written in ascending code order with each code once, and a new entry should keep to that.
QList<HartResponseCode> makeList(std::initializer_list<const CodeText *> texts)
{
    QList<HartResponseCode> list;
    list.reserve(int(texts.size()));
    // The texts contain Cyrillic letters in UTF-8, hence fromUtf8. The braces fill code, severity
    // and text in this order, so the fields of HartResponseCode must not be rearranged alone.
    for (const CodeText *t : texts)
        list.append({t->code, hartResponseCodeKind(t->code), QString::fromUtf8(t->text)});
    return list;
}

// A function-local static is constructed on the first call, so the list can be reached during
// static initialization of other code too. It is the one place that hands out write access.
QList<HartResponseCode> &mutableDefaultResponseCodes()
{
    static QList<HartResponseCode> list;
    return list;
}

} // namespace

// Looks at the number only: 0 is success, 8, 14 and 30 are warnings, and every other value is an
// error, including numbers that have no text in the constants above. Code 14 is thus a warning
// both as "Status bytes mismatch" and as "New Lower Range Value Pushed".
quint8 hartResponseCodeKind(quint8 code)
{
    if (code == 0)
        return HartResponseCode::Success;
    if (code == 8 || code == 14 || code == 30)
        return HartResponseCode::Warning;
    return HartResponseCode::Error;
}

// Gives a reference to the shared list, not a copy. Before initDefaultResponseCodes has run it
// refers to an empty list, and the same reference shows the entries afterwards.
const QList<HartResponseCode> &defaultResponseCodes()
{
    return mutableDefaultResponseCodes();
}

// A repeated call does nothing, because the list is no longer empty. The test and the fill are not
// guarded by a lock, so this belongs in the start-up phase on one thread.
void initDefaultResponseCodes()
{
    if (mutableDefaultResponseCodes().isEmpty())
        fillDefaultResponseCodes(mutableDefaultResponseCodes());
}

// Replaces whatever the given list held. Codes 8 to 15 are left out because their meaning changes
// with the command: a default text for code 9 would be wrong for many of them. Codes 28 to 30, 38
// and 65 are absent as well and appear only in command lists.
void fillDefaultResponseCodes(QList<HartResponseCode> &list)
{
    list =
        makeList({&c0a,  &c1a,  &c2a,  &c3a,  &c4a,  &c5a,  &c6a,  &c7a,  &c16a, &c17a, &c18a, &c19a, &c20a,
                  &c21a, &c22a, &c23a, &c32a, &c33a, &c34a, &c35a, &c36a, &c60a, &c61a, &c62a, &c63a, &c64a});
}

// Apart from command 40, each list here starts with the success text. An unlisted number falls
// through to the empty list, which is different from a list without errors: it says only that
// there are no specific texts.
QList<HartResponseCode> universalResponseCodeList(quint16 command)
{
    switch (command) {
    case 2:
    case 3:
        return makeList({&c0a, &c6a, &c8a, &c16a});
    // Here code 12 means an invalid mode selection, not the wrong unit code of c12a, an example of
    // why the letter must be chosen by command.
    case 6:
        return makeList({&c0a, &c2b, &c5a, &c6a, &c7a, &c12d, &c16a, &c32a});
    case 7:
    case 8:
        return makeList({&c0a, &c16a});
    // Has all three warning codes, 8, 14 and 30: the reply may hold values from an update in
    // trouble, substituted variables or fewer items than asked for, and none of these is
    // classified as an error.
    case 9:
        return makeList({&c0a, &c2a, &c5a, &c6a, &c8a, &c14b, &c16a, &c30a});
    case 11:
    case 21:
        return makeList({&c0a, &c38a});
    // These commands share a list without write protection (7) or missing data bytes (5). Commands
    // 17, 18 and 19 below add both, and 18 also needs the date code error.
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 20:
        return makeList({&c0a, &c16a, &c32a});
    case 17:
    case 19:
        return makeList({&c0a, &c5a, &c6a, &c7a, &c16a, &c32a});
    case 18:
        return makeList({&c0a, &c5a, &c6a, &c7a, &c9c, &c16a, &c32a});
    // The only universal command listed with a delayed response, so it carries the whole group 32
    // to 36 in its short wording.
    case 22:
        return makeList({&c0a, &c5b, &c6a, &c7a, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 38:
        return makeList({&c0a, &c5a, &c6a, &c7a, &c9j, &c16a});
    // The same list stands under command 40 in commonPracticeResponseCodeList; a change to one has
    // to be made in both.
    case 40:
        return makeList({&c3a, &c4a, &c5a, &c6a, &c7a, &c11a, &c16a, &c32a});
    // Both special codes, 8 for an update in progress and 14 for mismatching status bytes, are
    // classified as warnings.
    case 48:
        return makeList({&c0a, &c5a, &c6a, &c8g, &c14c, &c16a});
    default:
        return {};
    }
}

// The number is 16 bits wide because extended commands from 512 up are listed too; cut to one
// byte, 529 would become 17. Most lists have no entry for code 0, so looking up a successful reply
// in them can find nothing.
QList<HartResponseCode> commonPracticeResponseCodeList(quint16 command)
{
    switch (command) {
    case 33:
        return makeList({&c0a, &c2a, &c5a, &c6a, &c8a, &c16a});
    case 34:
    case 59:
        return makeList({&c3a, &c4a, &c5a, &c6a, &c7a, &c8c, &c16a, &c32a});
    // Codes 9 to 12 cover the two limits of each range value, 13 both values together. A narrow
    // span has two outcomes: 14 is a warning about accuracy, 29 an error.
    case 35:
        return makeList({&c2a, &c5a, &c6a, &c7a, &c8d, &c9d, &c10b, &c11c, &c12b, &c13b, &c14a, &c16a, &c18a,
                         &c29a, &c32a});
    case 36:
        return makeList({&c0a, &c6d, &c7a, &c8h, &c9a, &c10a, &c14a, &c16a, &c29a, &c32a});
    case 37:
        return makeList({&c0a, &c6a, &c7a, &c9a, &c10a, &c14d, &c16a, &c29a, &c32a});
    case 39:
    case 47:
    case 56:
        return makeList({&c2a, &c5a, &c6a, &c7a, &c16a, &c32a});
    case 40:
        return makeList({&c3a, &c4a, &c5a, &c6a, &c7a, &c11a, &c16a, &c32a});
    case 41:
        return makeList({&c0a, &c6a, &c16a, &c32a});
    case 42:
    case 74:
        return makeList({&c6a, &c16a, &c32a});
    case 43:
        return makeList({&c6a, &c7a, &c9a, &c10a, &c16a, &c32a});
    case 44:
        return makeList({&c0a, &c2a, &c5a, &c6a, &c7a, &c16a, &c32a});
    // Differs from command 46 only in the wording of code 32, which is why the two do not share a
    // case.
    case 45:
        return makeList({&c3a, &c4a, &c5a, &c6a, &c7a, &c9e, &c11a, &c16a, &c32d});
    case 46:
        return makeList({&c3a, &c4a, &c5a, &c6a, &c7a, &c9e, &c11a, &c16a, &c32a});
    case 49:
    case 58:
        return makeList({&c5a, &c6a, &c7a, &c16a, &c32a});
    case 50:
        return makeList({&c0a, &c6a, &c16a});
    case 51:
        return makeList({&c2a, &c5a, &c6a, &c7a, &c8i, &c16a, &c32a});
    case 52:
        return makeList({&c2a, &c5a, &c6a, &c7a, &c9a, &c10a, &c16a, &c32a});
    case 53:
        return makeList({&c5a, &c6a, &c7a, &c11f, &c12a, &c16a, &c32a});
    case 54:
    case 63:
    case 70:
        return makeList({&c2a, &c5a, &c6a, &c16a, &c32a});
    case 55:
    case 64:
        return makeList({&c2a, &c3a, &c4a, &c5a, &c6a, &c7a, &c8b, &c16a, &c32a});
    case 57:
        return makeList({&c6a, &c16a});
    case 60:
        return makeList({&c2a, &c5a, &c6a, &c8a, &c16a});
    case 61:
    case 110:
        return makeList({&c6a, &c8a, &c16a});
    case 62:
        return makeList({&c2a, &c5a, &c6a, &c8a});
    // The counterpart of command 35 for a numbered analog channel: 15 reports a wrong channel, and
    // a wrong unit code comes as 28 instead of 18.
    case 65:
        return makeList({&c5a, &c6a, &c7a, &c8d, &c9d, &c10b, &c11c, &c12b, &c13c, &c14a, &c15a, &c16a, &c28a,
                         &c29a, &c32a});
    case 66:
        return makeList({&c3a, &c4a, &c5a, &c6a, &c7a, &c11b, &c12a, &c15a, &c16a, &c32a});
    // The list of command 66 with one addition, code 9 for an analog channel in the wrong mode.
    case 67:
    case 68:
        return makeList({&c3a, &c4a, &c5a, &c6a, &c7a, &c9f, &c11b, &c12a, &c15a, &c16a, &c32a});
    case 69:
        return makeList({&c5a, &c6a, &c7a, &c13d, &c15a, &c16a, &c32a});
    case 71:
        return makeList({&c5a, &c6c, &c10e, &c11g, &c16b, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 72:
        return makeList({&c2a, &c6c, &c9k, &c16a, &c32a});
    case 73:
        return makeList({&c38b});
    case 75:
        // Codes 21 and 22 locate the fault at the I/O card or its channel, since this command
        // addresses a sub-device behind them. Command 77 adds 23 for a sub-device reply that is
        // too long and words code 35 as lost communication.
        return makeList({&c2a, &c5a, &c6a, &c9l, &c16c, &c21b, &c22a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 76:
        return makeList({&c6c, &c16a, &c32a});
    case 77:
        return makeList({&c2a, &c5a, &c6a, &c16d, &c21b, &c22a, &c23a, &c32b, &c33b, &c34b, &c35c, &c36b});
    // Code 30 has a wording of its own here: the truncated reply may lack whole commands, so the
    // user learns that some were dropped.
    case 78:
        return makeList({&c2a, &c5a, &c6a, &c8a, &c9m, &c30b, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 79:
        return makeList({&c2c, &c5a, &c6c, &c7b, &c8b, &c10f, &c14e, &c16e, &c17b, &c18a, &c19b, &c32b, &c33b,
                         &c34b, &c35b, &c36b});
    case 80:
    case 81:
        return makeList({&c5a, &c6a, &c17b, &c19b, &c32a});
    // The longest list, with 20 codes. Code 13 tells the user that the trim values were not
    // changed, while 11 refuses an excessive correction.
    case 82:
        return makeList({&c2a,  &c3a,  &c4a,  &c5a,  &c6c,  &c7a,  &c9a,  &c10a, &c11h, &c13e,
                         &c14f, &c16a, &c17b, &c18a, &c19b, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 83:
        return makeList({&c2a, &c5a, &c6a, &c7a, &c16a, &c17b, &c19b, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 84:
        return makeList({&c2a, &c5a, &c6a, &c8e});
    case 85:
        return makeList({&c2a, &c5a, &c6a, &c21b, &c22a, &c32b});
    case 86:
    case 529:
        return makeList({&c2a, &c5a, &c6a});
    case 87:
    case 100:
        return makeList({&c2a, &c5a, &c6a, &c7a, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 88:
        return makeList({&c3b, &c4a, &c5a, &c6a, &c7a, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 89:
        return makeList({&c2d, &c3a, &c5a, &c6a, &c9c, &c16a});
    case 90:
    case 512:
        return makeList({&c6a});
    case 91:
        return makeList({&c5a, &c6a, &c11i});
    // Codes 3, 4 and 8 name the trend update period, so the user can see which parameter was out
    // of range or adjusted.
    case 92:
        return makeList({&c2e, &c3c, &c4b, &c5c, &c6a, &c7a, &c8j, &c11d, &c16a, &c17a, &c32b, &c33b, &c34b,
                         &c35b, &c36b});
    case 93:
        return makeList({&c5c, &c6b, &c8k, &c11d});
    case 94:
        return makeList({&c6b, &c16a});
    case 95:
        return makeList({&c6b});
    case 96:
    case 101:
        return makeList({&c2a, &c5a, &c6b});
    // Codes 9 to 13 each point to a different field of the request: trigger action, date, time,
    // device variable and command number.
    case 97:
        return makeList({&c2a, &c5a, &c6a, &c7a, &c8l, &c9g, &c10g, &c11j, &c12e, &c13a, &c16a, &c32b, &c33b,
                         &c34b, &c35b, &c36b});
    case 98:
        return makeList({&c0a, &c2a, &c5a, &c6b});
    case 99:
        return makeList(
            {&c2f, &c5a, &c6a, &c7a, &c8m, &c9g, &c10h, &c13a, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 102:
        return makeList({&c2g, &c5a, &c6b, &c7a, &c9n, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 103:
        return makeList({&c5a, &c6b, &c7a, &c8n, &c9b, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    // Code 8 here says that trigger values were adjusted to the variable's classification and
    // unit. It stays a warning, while a wrong classification or unit is an error through 11 or 12.
    case 104:
        return makeList({&c3a, &c4a, &c5a, &c6a, &c7a, &c8o, &c9b, &c11k, &c12a, &c13f, &c16a, &c32b, &c33b,
                         &c34b, &c35b, &c36b});
    case 105:
        return makeList({&c6b, &c9b, &c32a});
    case 106:
        return makeList({&c6b, &c8p, &c16a, &c32a});
    case 107:
        return makeList({&c2h, &c5a, &c6a, &c7a, &c8f, &c9b, &c16a, &c32a});
    case 108:
        return makeList({&c2a, &c5a, &c6a, &c7a, &c8f, &c9b, &c16a, &c32b});
    case 109:
        return makeList({&c2a, &c5a, &c6a, &c7a, &c8q, &c9h, &c16a, &c32c, &c33b, &c34b, &c35b, &c36b});
    case 113:
        return makeList(
            {&c5a, &c6c, &c8r, &c10i, &c11l, &c12f, &c16a, &c17b, &c19b, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 114:
        return makeList({&c5a, &c6c, &c17b, &c19b, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 115:
        return makeList({&c2a, &c5a, &c6c});
    case 116:
        return makeList({&c2a, &c5a, &c6a, &c7c, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 117:
        return makeList({&c5a, &c6a, &c7a, &c8s, &c9o, &c16a, &c32c, &c33c, &c34b, &c35b, &c36b});
    case 118:
        return makeList(
            {&c2a, &c5a, &c6a, &c7a, &c8t, &c9h, &c14g, &c16a, &c32c, &c33d, &c34b, &c35b, &c36b});
    // The wording of code 5 carries a condition: a request with the event number alone is valid
    // and must not be answered with it.
    case 119:
        return makeList({&c2a, &c5d, &c6a, &c8u, &c16f});
    case 513:
        return makeList({&c2a, &c5a, &c6a, &c7a, &c9p, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 514:
        return makeList({&c2a, &c5a, &c16g});
    case 515:
        return makeList({&c16a});
    case 516:
        return makeList({&c16a, &c32b});
    // The texts of codes 2, 3 and 4 name the location method and the coordinate limits in place of
    // the general wording.
    case 517:
        return makeList({&c2i, &c3d, &c4c, &c5a, &c6a, &c7a, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 518:
    case 520:
        return makeList({&c16a, &c32a});
    case 519:
    case 521:
    case 522:
    case 539:
    case 540:
    case 544:
        return makeList({&c5b, &c6a, &c7a, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 523:
        return makeList({&c5a, &c8v});
    case 524:
        return makeList({&c2j, &c5a, &c6a, &c7a, &c8w, &c9q, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 525:
        return makeList({&c6a, &c7a, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 526:
        return makeList({&c2a, &c5b, &c6a, &c7a, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 527:
        return makeList({&c2a, &c5b, &c16h, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 530:
        return makeList({&c2k, &c5a, &c6a, &c7a, &c9r, &c10j, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 531:
        return makeList({&c5a, &c8e, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 532:
        return makeList({&c5a, &c9s, &c65a});
    case 533:
        return makeList({&c5a, &c9t, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b, &c65a});
    case 534:
        return makeList({&c2l, &c5a, &c6c, &c14h, &c17b, &c32b, &c33b, &c34b, &c35b, &c36b});
    // Follows command 65 code by code, with endpoints in place of range values and 28 for the
    // endpoint units. It carries the delayed-response group where 65 has only code 32.
    case 535:
        return makeList({&c5a, &c6a, &c7a, &c8x, &c9u, &c10k, &c11m, &c12g, &c13g, &c14a, &c15a, &c16a, &c28b,
                         &c29a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 536:
        return makeList({&c2m, &c3e, &c5a, &c6a, &c8y, &c16a, &c32b, &c33b, &c34b, &c35c, &c36b});
    // Goes with command 536: there code 8 reports that a pending execution was overwritten, here
    // that none is pending.
    case 537:
        return makeList({&c6a, &c8z});
    case 538:
    case 543:
        return makeList({&c6b, &c32a});
    case 541:
        return makeList(
            {&c5b, &c6a, &c7a, &c9i, &c10c, &c11n, &c12c, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    // Command 546 has the same list without code 12, the invalid client record. Changes to the key
    // texts concern both.
    case 542:
        return makeList({&c5a, &c6a, &c10d, &c11e, &c12c, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b, &c65b});
    case 545:
        return makeList({&c5b, &c6a, &c7a, &c9v, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 546:
        return makeList({&c5a, &c6a, &c10d, &c11e, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b, &c65b});
    case 547:
        return makeList({&c5b, &c6a, &c7a, &c9i, &c10c, &c11o, &c16a, &c32b, &c33b, &c34b, &c35b, &c36b});
    // These four numbers share one list; code 19 uses c19c, which differs from c19b only in the
    // missing full stop.
    case 1024:
    case 1025:
    case 1026:
    case 1027:
        return makeList({&c2a, &c5a, &c6a, &c16a, &c17a, &c19c});
    // Commands 1152 and 1154 to 1157 share a common core and differ mainly from code 9 on. There
    // is no case for 1153, which therefore gets the empty list.
    case 1152:
        return makeList(
            {&c2a, &c5a, &c6a, &c7a, &c9w, &c10l, &c16a, &c17a, &c19b, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 1154:
        return makeList(
            {&c2a, &c5a, &c6a, &c7a, &c9x, &c16a, &c17a, &c19b, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 1155:
        return makeList(
            {&c2a, &c5a, &c6a, &c7a, &c9y, &c16a, &c17a, &c19b, &c32b, &c33b, &c34b, &c35b, &c36b});
    case 1156:
        return makeList({&c2a, &c5a, &c6a, &c7a, &c9z, &c10m, &c16a, &c17a, &c18a, &c19b, &c32b, &c33b, &c34b,
                         &c35b, &c36b});
    // Codes 9 to 12 stand for the coefficients A, B, C and R0 in this order, so the code alone
    // tells the user which one was refused.
    case 1157:
        return makeList({&c2a, &c5a, &c6a, &c7a, &c9aa, &c10n, &c11p, &c12h, &c16a, &c17a, &c19b, &c32b,
                         &c33b, &c34b, &c35b, &c36b});
    default:
        return {};
    }
}
