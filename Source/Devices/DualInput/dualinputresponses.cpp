/*
 * Tells which response codes a given command can bring back, with their severity and text. Each of
 * the two tables starts from sharedTexts, receives the rows of addCommon and then those of its own
 * models; responseCodes picks one by model and looks the command up. In a row a bare number stands
 * for the shared text of that code, while an entry in braces brings its own severity and text.
 */
#include "dualinputfamily.h"

#include "deviceresponsetable.h"

namespace DualInputFamily {

namespace {

using E = DeviceResponseTable::Entry;
const auto Error = HartResponseCode::Error;
const auto Warning = HartResponseCode::Warning;

// The texts several commands share; a code with two texts keeps the more common one here and
// names the other in its rows.
DeviceResponseTable sharedTexts()
{
    // Every code written as a bare number in the rows needs an entry here. Codes 9 to 15 are left
    // out because their meaning changes from command to command, so the rows spell them out.
    return DeviceResponseTable({{2, Error, QStringLiteral("Invalid Selection")},
                                {3, Error, QStringLiteral("Passed Parameter Too Large")},
                                {4, Error, QStringLiteral("Passed Parameter Too Small")},
                                {5, Error, QStringLiteral("Too Few Data Bytes Received")},
                                {6, Error, QStringLiteral("Device-Specific Command Error")},
                                {7, Error, QStringLiteral("Устройство в режиме защиты от записи")},
                                {8, Warning, QStringLiteral("Ошибка обновления")},
                                {16, Error, QStringLiteral("Доступ ограничен")},
                                {32, Error, QStringLiteral("Устройство занято")},
                                {33, Error, QStringLiteral("Инициирован отложенный ответ")},
                                {34, Error, QStringLiteral("Delayed Response Running")},
                                {35, Error, QStringLiteral("Delayed Response Dead")},
                                {36, Error, QStringLiteral("Delayed Response Conflict")}});
}

// Same code as in the shared list but in different letter case; the next entry differs from its
// shared text by a trailing space. Replacing them with bare 5 and 6 would change the text shown.
const E tooFewLower{5, Error, "Too few data bytes received"};
const E deviceErrorSpace{6, Error, "Device-Specific Command Error "};
// For commands that write numbers, warning 8 means an adjusted value and not the shared update
// error, so their rows name this entry in place of a bare 8.
const E nearest{8, Warning, "Set To Nearest Possible Value (Upper or Lower Range Pushed)"};

// Adds the rows that hold for both tables. It expects a table that already has the shared texts.
// Commands whose answers depend on the model, such as 147, are left to the callers, so no command
// gets two rows.
void addCommon(DeviceResponseTable &t)
{
    t.add({123}, {2, 5, 6, 7, 8, {9, Error, "Invalid Password"}, 16, 33, 34, 36});
    t.add({124}, {5, 6, 7, 8, 16});
    t.add({125}, {deviceErrorSpace, 8, 16});
    // The specific codes are not consecutive: Tclb too high is 15, but too low is 28. From 67 to
    // 74 they run in pairs, odd for too high and even for too low, so 69 and 70 both concern
    // R4000.
    t.add({126}, {tooFewLower,
                  deviceErrorSpace,
                  7,
                  8,
                  {9, Error, "Value A was too high"},
                  {10, Error, "Value A was too low"},
                  {11, Error, "Loop Current Not Active (Device in Multidrop Mode)"},
                  {12, Error, "Value B was too high"},
                  {13, Error, "Value B was too low"},
                  {15, Error, "Value Tclb was too high"},
                  16,
                  {28, Error, "Value Tclb was too low"},
                  {29, Error, "Invalid Value FlTemfCompEn"},
                  {65, Error, "Invalid Value FlRUTCorrEn"},
                  {66, Error, "Invalid Value FlITCorrEn"},
                  {67, Error, "Value R400 was too high"},
                  {68, Error, "Value R400 was too low"},
                  {69, Error, "Value R4000 was too high"},
                  {70, Error, "Value R4000 was too low"},
                  {71, Error, "Value U100 was too high"},
                  {72, Error, "Value U100 was too low"},
                  {73, Error, "Value U1000 was too high"},
                  {74, Error, "Value U1000 was too low"}});
    // Rows for reading carry neither 5 nor 7: there is no written data to be short, and write
    // protection does not stop a read.
    const QVector<E> reads{6, 8, 16, 32};
    t.add({128, 129, 146, 148}, reads);
    // Codes 9 to 12 name the limit and the direction, 13 both limits at once. Code 14 is a
    // warning, which in HART means the command was still carried out, whereas 29 rejects the span.
    const QVector<E> range{5,
                           6,
                           7,
                           nearest,
                           {9, Error, "Lower Range Value Too High"},
                           {10, Error, "Lower Range Value Too Low"},
                           {11, Error, "Upper Range Value Too High"},
                           {12, Error, "Upper Range Value Too Low"},
                           {13, Error, "Upper and Lower Range Values Out Of Limits"},
                           {14, Warning, "Span Too Small (Device Accuracy May Be Impaired)"},
                           16,
                           {29, Error, "Invalid Span"},
                           32};
    t.add({130, 134}, range);
    t.add({131, 151}, {2, 5, 6, 7, 8, 16, 32});
    // For single numeric values: 3 and 4 report one beyond the limits, where the choice rows have
    // 2 for an invalid selection.
    const QVector<E> limited{3, 4, 5, 6, 7, nearest, 16, 32};
    t.add({132, 149}, limited);
    t.add({133}, {2, 5, 6, 7, 8, {9, Error, "Incorrect Alarm Mask"}, 16, 32});
    // The pairs run 9 and 10, 11 and 12, then 13 and 15. Code 14 is passed over; the range rows
    // above use it as a warning.
    t.add({150}, {5,
                  6,
                  7,
                  nearest,
                  {9, Error, "Value R1 was too high"},
                  {10, Error, "Value R1 was too low"},
                  {11, Error, "Value R2 was too high"},
                  {12, Error, "Value R2 was too low"},
                  {13, Error, "Value CJC was too high"},
                  {15, Error, "Value CJC was too low"},
                  16,
                  32});
    t.add({160}, {2, 5, 6, 8, 16, 32});
    t.add({161}, {2, 3, 4, 5, 6, 7, nearest, 16, 32});
    // This command sets and lifts write protection, and 7, the answer of a write-protected device,
    // is not among its codes. A locked device is reported by 10 instead.
    t.add({162}, {2, tooFewLower, 6, 8, {9, Error, "Invalid Password"}, {10, Error, "Device is locked"}, 16, 32});
    t.add({163}, {tooFewLower, 6, 7, 8, {9, Error, "Invalid Current Password"}, 16, 32});
    // The factory restore can be answered with a delayed response, hence 33 to 36. Command 123 has
    // the same group without 35.
    t.add({164}, {tooFewLower,
                  6,
                  7,
                  8,
                  {9, Error, "Invalid Password"},
                  {10, Error, "Parameters restore error"},
                  16,
                  32,
                  33,
                  34,
                  35,
                  36});
    t.add({165}, {2, tooFewLower, 6, 7, 8, 16, 32});
}

// Builds the row of command 147 for either table. The ADC rate code 13 is inserted before 16 and
// 32 are appended, which keeps the codes in ascending order.
QVector<E> diagnosticsWrite(bool adcRate)
{
    QVector<E> row{5,
                   6,
                   7,
                   8,
                   {9, Error, "Invalid selection Safety Profile"},
                   {10, Error, "Invalid selection Open Short Input Diagnostic"},
                   {11, Error, "Invalid selection Input Wire Corrosion Diagnostic"},
                   {12, Error, "Invalid selection Output Line Diagnostic"}};
    if (adcRate)
        row << E{13, Error, "Invalid selection ADC Rate"};
    row << 16 << 32;
    return row;
}

// Serves every model that is not ФЕНН Б. Besides command 147 it adds 152 to 156, among them the
// service lock (154 reads, 155 writes) and the service password (156).
DeviceResponseTable trelTable()
{
    DeviceResponseTable t = sharedTexts();
    addCommon(t);
    t.add({147}, diagnosticsWrite(true));
    t.add({152, 154}, {6, 8, 16, 32});
    t.add({153}, {2, 3, 4, 5, 6, 7, 8, {9, Error, "Incorrect parameter set"}, 16, 32});
    t.add({155}, {2, tooFewLower, 6, 7, 8, {9, Error, "Invalid Password"}, 16, 32});
    t.add({156}, {tooFewLower, 6, 7, 8, {9, Error, "Invalid Current Password"}, 16, 32});
    return t;
}

// Adds commands 135 to 145, which the other table lacks, the relay test 135 among them. Its row
// for 147 has no ADC rate code.
DeviceResponseTable fennTable()
{
    DeviceResponseTable t = sharedTexts();
    addCommon(t);
    t.add({147}, diagnosticsWrite(false));
    t.add({135, 137, 138, 139, 140}, {2, 5, 6, 7, 8, 16, 32});
    t.add({136}, {6, 8, 16, 32});
    // The same codes as the list called limited in addCommon, which is local to that function; a
    // change to one may be due in the other.
    t.add({141, 142, 143, 144}, {3, 4, 5, 6, 7, nearest, 16, 32});
    t.add({145}, {2, 5, 6, 7, 8, {9, Error, "Incorrect Alarm Mask"}, 16, 32});
    return t;
}

} // namespace

QList<HartResponseCode> responseCodes(quint16 command, DualInputModel model)
{
    // ГАЛД В answers as ТРЕЛ В-H does.
    static const DeviceResponseTable trel = trelTable();
    // Both tables are built on the first call and kept, and C++ makes other threads wait until
    // that is done. Later calls only look up: command 135 has a row here alone, 153 only in the
    // other table.
    static const DeviceResponseTable fenn = fennTable();
    return (isFennB(model) ? fenn : trel).codes(command);
}

} // namespace DualInputFamily
