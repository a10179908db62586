/*
 * Tests the parameter set of three dual-input HART device models, told apart by the type codes
 * 0xEB17, 0xEB14 and 0xEB11. A helper creates a device by its type code, collects pointers to its
 * lists, parameters and variables in a Model, and normally builds it; the tests then compare
 * names, codes, defaults, limits and null pointers with expected values. Another helper feeds raw
 * reply bytes through a command and runs the device's reference rules, which is how the tests
 * check units and limits that follow another parameter. Texts, settings and the model registration
 * are set up once before any test, and the tests share no device, so they don't depend on each
 * other's order.
 */
#include "Fenn/devicefennb.h"
#include "Gald/devicegaldv.h"
#include "Trel/devicetrelc.h"
#include "commontexts.h"
#include "devicemodels.h"
#include "hartcommand.h"
#include "hartcommanddataparameter.h"
#include "hartdevicebuilder.h"
#include "hartensureentry.h"
#include "hartresponse.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parametertime.h"
#include "settings.h"

#include <QtTest>
#include <memory>

namespace {

// One built device of the family, reached through what the three classes share.
struct Model
{
    // Owns the device. The raw pointers below lead into that same object, so none of them may be
    // used once this is reset.
    std::unique_ptr<HartDevice> owner;
    HartDeviceCommon *device = nullptr;
    DualInputLists *lists = nullptr;
    DualInputParameters *p = nullptr;
    // Addresses of the device's own records, not copies. They are collected before build() runs,
    // so the records must already exist after construction and must not move during the build.
    QVector<DeviceParameterVariable *> variables;
    // Wraps the device's own lookup, so a test can call it without knowing the concrete class. It
    // captures a raw device pointer and has the same lifetime limit as the others.
    std::function<DeviceParameterVariable &(int)> findVariable;
};

// A template because lists, dual, variables and findVariable are reached through the concrete
// class. Any T with these four members that converts to HartDeviceCommon fits, so a further model
// needs just another branch in make().
template <typename T> void take(Model &model, T *device)
{
    model.device = device;
    model.lists = &device->lists;
    model.p = &device->dual;
    // The loop variable must be a reference: with a copy, the stored address would point at a
    // local that is gone after the iteration.
    for (DeviceParameterVariable &record : device->variables)
        model.variables << &record;
    // The explicit return type keeps this a reference. A deduced type would drop it and return a
    // copy, and variables() compares the addresses of what comes back.
    model.findVariable = [device](int code) -> DeviceParameterVariable & { return device->findVariable(code); };
}

// Made by the program's registry, as a search makes it.
Model make(quint16 type, bool build = true)
{
    // With build set to false the device stays as constructed, which identity() uses to see what
    // is available before a build.
    Model model;
    model.owner.reset(HartDeviceBuilder::createDevice(0x6C3B, type));
    // The first matching class fills the model. If the registry gives nothing or another class,
    // device, lists and p stay null, and the build step below is skipped.
    if (auto *trel = dynamic_cast<DeviceTrelC *>(model.owner.get()))
        take(model, trel);
    else if (auto *gald = dynamic_cast<DeviceGaldV *>(model.owner.get()))
        take(model, gald);
    else if (auto *fenn = dynamic_cast<DeviceFennB *>(model.owner.get()))
        take(model, fenn);
    if (build && model.device)
        model.device->build();
    // Returning by value moves the owner. The device itself stays where it is on the heap, so the
    // raw pointers remain valid in the caller.
    return model;
}

// Decodes the bytes into the parameters as a reply would and runs the device's reference rules.
bool reply(HartDevice &device, const QList<HartCommandDataParameter> &items, const QByteArray &data)
{
    // A throwaway command that exists for its response layout. Each item names a parameter, a wire
    // type, a start bit and a bit length: (0, 8) and (8, 32) together describe a five-byte
    // payload.
    HartCommand command(1027);
    for (const HartCommandDataParameter &item : items)
        command.addResponseData(item);
    HartResponse response;
    response.payload = data;
    // When decoding fails the rules don't run, and the false result makes the caller's QVERIFY
    // fail.
    if (!command.loadResponse(response))
        return false;
    // Must come after decoding, because the rules derive units and limits from the values just
    // loaded.
    command.applyReferenceRules(device.referenceRules);
    return true;
}

// Turns a list into strings such as "0 T1", so that one comparison covers codes, texts, order and
// length together.
QStringList texts(const QList<ListItem> &items)
{
    QStringList list;
    // The code is substituted before the text. Some texts contain percent signs, as in
    // "(0...100%)", and going in last they are not searched for place markers again.
    for (const ListItem &item : items)
        list << QStringLiteral("%1 %2").arg(item.code).arg(item.text);
    return list;
}

// Gives entries such as "status_break_k1k2@8". A slot points to the pointer member in the
// parameter set, hence the double dereference, and the device has to be built before this is
// called.
QByteArrayList keys(const QVector<StatusBit> &bits)
{
    QByteArrayList list;
    for (const StatusBit &bit : bits)
        list << (*bit.slot)->key + '@' + QByteArray::number(bit.offset);
    return list;
}

} // namespace

// Qt Test runs each private slot as a test, except initTestCase, which it runs once at the start,
// and the slots ending in _data. Those fill a table first, and the slot of the same name then runs
// once per row. A new test therefore has to be declared under private slots to be run at all.
class TestDualInputParameters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void identity_data();
    void identity();
    void lists_data();
    void lists();
    void variables_data();
    void variables();
    void statusTable_data();
    void statusTable();
    void trimKeysAndTheKeysAfter();
    void defaults_data();
    void defaults();
    void statistics_data();
    void statistics();
    void compensationFollowsUnit_data();
    void compensationFollowsUnit();
    void relayFollowsPvUnit();
    void checkTolerance_data();
    void checkTolerance();
    void readTogether_data();
    void readTogether();
};

void TestDualInputParameters::initTestCase()
{
    // make() asks the registry for devices, so the models have to be registered before the first
    // test creates one.
    CommonTexts::create();
    Settings::create();
    DeviceModels::registerAll();
}

// The row label just marks the row in the test log; the modelName column is what gets compared.
// The third row shows that the two can differ.
void TestDualInputParameters::identity_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QString>("modelName");
    QTest::newRow("ТРЕЛ В-H") << quint16(0xEB17) << QStringLiteral("ТРЕЛ В-H");
    QTest::newRow("ГАЛД В") << quint16(0xEB14) << QStringLiteral("ГАЛД В");
    QTest::newRow("ФЕНН Б") << quint16(0xEB11) << QStringLiteral("КАВТОН-ФЕНН Б-Ex");
}

void TestDualInputParameters::identity()
{
    QFETCH(quint16, type);
    QFETCH(QString, modelName);
    // The supported-devices list makes a device, reads its names and drops it unbuilt.
    Model unbuilt = make(type, false);
    // QVERIFY leaves the test function on failure, so the dereferences below are not reached with
    // a null device.
    QVERIFY(unbuilt.device);
    QCOMPARE(unbuilt.device->modelName, modelName);
    QCOMPARE(unbuilt.device->makerName, QStringLiteral("КАВТОН"));
    // Parameters are created by build(), so before it their pointers are null, while the model and
    // maker names are already set.
    QVERIFY(!unbuilt.p->conf_probe_type);
    // Also covers destroying a device that was never built. After this the other pointers in
    // unbuilt dangle and must not be touched.
    unbuilt.owner.reset();

    Model model = make(type);
    QCOMPARE(model.device->pollPeriod(), qint64(1000));
    QVERIFY(model.p->conf_probe_type);
}

// Values in a row must follow the order and exact types of the columns, hence the quint16 casts. A
// bare string literal is stored as a QString and so fits the QString column.
void TestDualInputParameters::lists_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QStringList>("pvModes");
    QTest::addColumn<QStringList>("variableTail");
    QTest::addColumn<QStringList>("probeTypes");
    QTest::addColumn<QString>("lastStandard");
    QTest::addColumn<int>("compTypes");
    QTest::addColumn<int>("trimCounts");
    QTest::addColumn<int>("relayLists");

    // The third model takes just the first eight of these, codes 0 to 7. Its two temperatures
    // therefore follow at 8 and 9, where the other models have the corrected T1 and T2 and put the
    // temperatures at 10 and 11. The same code can thus mean different things in different models.
    const QStringList tenModes{"0 T1",
                               "1 T2",
                               "2 T1 - T2",
                               "3 |T1 - T2|",
                               "4 Среднее T1, T2",
                               "5 Минимум T1, T2",
                               "6 Максимум T1, T2",
                               "7 T1 или T2",
                               "8 T1 (с коррекцией)",
                               "9 T2 (с коррекцией)"};
    // The order is part of the expectation and is not sorted by code. Runs of spaces inside the
    // texts count as well.
    const QStringList trelProbes{"1 Сопротивление (0...400 Ом)",
                                 "242 Сопротивление (0...4000 Ом)",
                                 "129 Напряжение (-100...100 мВ)",
                                 "243 Напряжение (-1000...1000 мВ)",
                                 "241 Потенциометр (0...100%)",
                                 "3 ТС КВД",
                                 "12 ТС Pt100  a = 0.003850",
                                 "14 ТС Pt500  a = 0.003850",
                                 "15 ТС Pt1000 a = 0.003850",
                                 "104 ТС Cu50  a = 0.004280",
                                 "105 ТС Cu100 a = 0.004280",
                                 "106 ТС 50П  a = 0.003910",
                                 "107 ТС 100П a = 0.003910",
                                 "240 ТС Pt (R0 = 10...1000 Ом) a = 0.00385",
                                 "244 ТС Ni100 a = 0.006180",
                                 "245 ТС Ni1000 a = 0.00617",
                                 "131 ТП тип B (ТПР)",
                                 "134 ТП тип E (ТХКн)",
                                 "136 ТП тип J (ТЖКн)",
                                 "137 ТП тип K (ТХА)",
                                 "138 ТП тип N (ТНН)",
                                 "139 ТП тип R (ТПП 13%)",
                                 "140 ТП тип S (ТПП 10%)",
                                 "141 ТП тип T (ТМК)",
                                 "148 ТП тип L (ТХК)",
                                 "246 ТП тип A-1 (ТВР)"};
    // Same probes, but the entries at index 6 and 7 (codes 12 and 14) have one space before the
    // "a" instead of two, and three more codes are appended at the end.
    QStringList fennProbes = trelProbes;
    fennProbes[6] = "12 ТС Pt100 a = 0.003850";
    fennProbes[7] = "14 ТС Pt500 a = 0.003850";
    fennProbes << "251 Нет" << "252 Неизвестный" << "253 Особый";

    QTest::newRow("ТРЕЛ В-H") << quint16(0xEB17) << tenModes << QStringList{"10 T кхс", "11 T электроники"}
                              << trelProbes << "253 Особенная" << 3 << 7 << 0;
    QTest::newRow("ГАЛД В") << quint16(0xEB14) << tenModes << QStringList{"10 T клемм", "11 T электроники"}
                            << QStringList{"1 Сопротивление (0...400 Ом)", "3 ТС КВД", "12 ТС Pt100  a = 0.003850",
                                           "107 ТС 100П   a = 0.003910"}
                            << "253 Особенная" << 0 << 7 << 0;
    QTest::newRow("ФЕНН Б") << quint16(0xEB11) << QStringList(tenModes.mid(0, 8))
                            << QStringList{"8 T кхс", "9 T электроники"} << fennProbes << "253 Особая" << 3 << 0
                            << 5;
}

void TestDualInputParameters::lists()
{
    QFETCH(quint16, type);
    QFETCH(QStringList, pvModes);
    QFETCH(QStringList, variableTail);
    QFETCH(QStringList, probeTypes);
    QFETCH(QString, lastStandard);
    QFETCH(int, compTypes);
    QFETCH(int, trimCounts);
    QFETCH(int, relayLists);
    Model model = make(type);
    const DualInputLists &l = *model.lists;

    QCOMPARE(texts(l.listPvMode), pvModes);
    // The choices for the other variables are the PV choices followed by the temperatures that PV
    // can't take.
    QCOMPARE(texts(l.listVariableMode), pvModes + variableTail);
    QCOMPARE(texts(l.listProbeType), probeTypes);
    QCOMPARE(texts(l.listTemStandart).last(), lastStandard);
    QCOMPARE(l.listCompType.size(), compTypes);
    QCOMPARE(l.listTrimCount.size(), trimCounts);
    if (trimCounts)
        QCOMPARE(l.listTrimCount.first().code, qint16(2));
    // Counts how many of the five relay lists are filled. The rows expect 0 or 5, the two
    // extremes, so a match means that none or all of them have items.
    const int relays = int(!l.listRelayLockCode.isEmpty()) + int(!l.listRelayTest.isEmpty()) +
                       int(!l.listRelayState.isEmpty()) + int(!l.listRelayAlarmFunc.isEmpty()) +
                       int(!l.listRelaySetpointFunc.isEmpty());
    QCOMPARE(relays, relayLists);
    if (relayLists) {
        QCOMPARE(texts(l.listRelaySetpointFunc).at(1), QStringLiteral("1 вкл.  если больше"));
        QCOMPARE(texts(l.listRelayLockCode), QStringList({"1 Вкл", "0 Выкл"}));
    }
    // Three distinct lists with the same items.
    QCOMPARE(texts(l.listInputDiagnostic), QStringList({"85 Вкл", "170 Выкл"}));
    // Addresses are compared because the contents are equal. A parameter refers to its list by
    // pointer, so lists that look alike are still separate objects.
    QVERIFY(&l.listInputDiagnostic != &l.listCorrDiagnostic);

    // The common alarm level offers the three levels these devices have, in every parameter.
    const QStringList alarm{"0 Высокий", "1 Низкий", "251 Нет"};
    QCOMPARE(texts(*model.device->infoCommon.info_pv_alarm_code->items()), alarm);
    QCOMPARE(texts(*model.p->info_out_alarm_select->items()), alarm);
    QCOMPARE(model.p->info_out_alarm_select->toString(), QStringLiteral("Низкий"));
}

// absentCode is the first code after the measured ones: 12 for the models with codes 0 to 11, and
// 10 for the one with codes 0 to 9. The six codes from 244 are common to all three, which gives 18
// or 16 variables.
void TestDualInputParameters::variables_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("junctionName");
    QTest::addColumn<int>("absentCode");
    const QList<int> tail{244, 245, 246, 247, 248, 249};
    QTest::newRow("ТРЕЛ В-H") << quint16(0xEB17) << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} + tail
                              << "T кхс" << 12;
    QTest::newRow("ГАЛД В") << quint16(0xEB14) << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} + tail
                            << "T клемм" << 12;
    QTest::newRow("ФЕНН Б") << quint16(0xEB11) << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} + tail << "T кхс"
                            << 10;
}

void TestDualInputParameters::variables()
{
    QFETCH(quint16, type);
    QFETCH(QList<int>, codes);
    QFETCH(QString, junctionName);
    QFETCH(int, absentCode);
    Model model = make(type);

    // Collected in storage order, so the comparison also fixes the order of the records.
    QList<int> built;
    for (const DeviceParameterVariable *record : model.variables)
        built << record->code;
    QCOMPARE(built, codes);

    // Variable 0 carries a Cyrillic Т, the selection list a Latin one.
    QCOMPARE(*model.findVariable(0).prValue->name(), QStringLiteral("\u04221"));
    QCOMPARE(model.lists->listPvMode.first().text, QStringLiteral("T1"));
    QCOMPARE(model.findVariable(0).prValue->key, QByteArray("0varData.prValue"));
    // Eighteen variables mean twelve measured ones, whose last two, 10 and 11, are temperatures.
    // With sixteen variables these are 8 and 9.
    const int junction = model.variables.size() == 18 ? 10 : 8;
    QCOMPARE(*model.findVariable(junction).prValue->name(), junctionName);

    QCOMPARE(int(model.findVariable(245).code), 245);
    // A code the model doesn't have is expected to give the first record, so a caller that needs
    // to know whether a code exists must compare the code of the record it gets.
    QCOMPARE(&model.findVariable(absentCode), model.variables.first());

    // Percent and current: their own precision, no damping of their own; PV to QV both.
    QVERIFY(model.findVariable(245).prPresicion->isWritable());
    QVERIFY(!model.findVariable(245).prDamping->isWritable());
    QVERIFY(model.findVariable(249).prDamping->isWritable());
    QVERIFY(model.findVariable(1).prDamping->isWritable());
    QVERIFY(!model.findVariable(1).prPresicion->isWritable());
    // Code 9 is a corrected T2 in the models with 18 variables and a temperature in the other one,
    // so this check is limited to the former.
    if (model.variables.size() == 18)
        QVERIFY(!model.findVariable(9).prDamping->isWritable());

    // T1, T2, then the two temperatures PV cannot take.
    QCOMPARE(model.p->measure_pv_mode->value(), qint16(0));
    QCOMPARE(model.p->measure_sv_mode->value(), qint16(1));
    QCOMPARE(model.p->measure_tv_mode->value(), qint16(junction));
    QCOMPARE(model.p->measure_qv_mode->value(), qint16(junction + 1));
    // Compares pointers: the parameter must use the model's own list and not an equal copy.
    QCOMPARE(model.p->measure_pv_mode->items(), &model.lists->listPvMode);
}

// The models differ within byte one. Offsets 10 and 11 stand for K1K4 and K2K3 in the first two
// but for K1K3 and K2K4 in the third, and the second model's row has no cold junction entry at 14.
void TestDualInputParameters::statusTable_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArrayList>("byteOne");
    QTest::addColumn<bool>("relayBits");
    QTest::newRow("ТРЕЛ В-H") << quint16(0xEB17) << 48
                              << QByteArrayList{"status_break_k1k2@8", "status_break_k3k4@9", "status_break_k1k4@10",
                                                "status_break_k2k3@11", "status_break_sensor1@12",
                                                "status_break_sensor2@13", "status_break_cjc@14"}
                              << false;
    QTest::newRow("ГАЛД В") << quint16(0xEB14) << 47
                            << QByteArrayList{"status_break_k1k2@8", "status_break_k3k4@9", "status_break_k1k4@10",
                                              "status_break_k2k3@11", "status_break_sensor1@12",
                                              "status_break_sensor2@13"}
                            << false;
    QTest::newRow("ФЕНН Б") << quint16(0xEB11) << 54
                            << QByteArrayList{"status_break_k1k2@8", "status_break_k3k4@9", "status_break_k1k3@10",
                                              "status_break_k2k4@11", "status_break_sensor1@12",
                                              "status_break_sensor2@13", "status_break_cjc@14"}
                            << true;
}

void TestDualInputParameters::statusTable()
{
    QFETCH(quint16, type);
    QFETCH(int, count);
    QFETCH(QByteArrayList, byteOne);
    QFETCH(bool, relayBits);
    Model model = make(type);
    // Any type other than the first two falls through to FennB, so a new model would need its own
    // branch here.
    const DualInputModel kind = type == 0xEB17 ? DualInputModel::TrelC
                                : type == 0xEB14 ? DualInputModel::GaldV
                                                 : DualInputModel::FennB;
    const QVector<StatusBit> bits = DualInputFamily::statusBits(*model.p, kind);
    QCOMPARE(bits.size(), count);

    const QByteArrayList all = keys(bits);
    // Uses the offset 8 as an index, which works as long as the table starts with eight entries
    // for offsets 0 to 7. Further on, index and offset drift apart: the last offset is 72 with at
    // most 54 entries, so later bits are looked up with contains().
    QCOMPARE(all.mid(8, byteOne.size()), byteOne);
    QCOMPARE(all.first(), QByteArray("status_spec_data_timeout@0"));
    QCOMPARE(all.last(), QByteArray("status_simulation_on@72"));
    QCOMPARE(all.contains("status_relay_test@45"), relayBits);
    QVERIFY(all.contains("status_log_err8@23"));
    QVERIFY(all.contains("status_deff_simulation@64"));

    // Built as read-only off/on flags, all off and not yet read; K1K2 with Latin K's.
    for (const StatusBit &bit : bits) {
        QVERIFY(!(*bit.slot)->isWritable());
        QCOMPARE((*bit.slot)->toString(), QStringLiteral("выкл"));
    }
    QCOMPARE(*model.p->status_break_k1k2->name(), QStringLiteral("Обрыв K1K2"));
    QCOMPARE(*model.p->status_break_k3k4->name(), QStringLiteral("Обрыв \u041a3\u041a4"));
    // Two different status bits share one displayed name, so the name can't serve to identify a
    // bit; the key can.
    QCOMPARE(*model.p->status_analog_out_poor_acc->name(), *model.p->status_spec_analog_output->name());
}

// Keys number the trim points from 1 while the array counts from 0: trim[0] has the prefix
// "1trim." and trim[7] has "8trim.".
void TestDualInputParameters::trimKeysAndTheKeysAfter()
{
    for (quint16 type : {quint16(0xEB17), quint16(0xEB14)}) {
        Model model = make(type);
        const DualInputParameters &p = *model.p;
        QCOMPARE(p.trim[0].input->key, QByteArray("1trim.ptrim_value_x"));
        QCOMPARE(p.trim[2].input->key, QByteArray("3trim.ptrim_value_x"));
        QCOMPARE(p.trim[7].output->key, QByteArray("8trim.ptrim_value_y"));
        QCOMPARE(*p.trim[7].output->name(), QStringLiteral("Значение выхода 8"));
        QCOMPARE(p.trim[4].input->value, 5.0f);
        QCOMPARE(p.trim_count->value(), qint16(2));
        QCOMPARE(p.trim_state->toString(), QStringLiteral("Выкл"));

        // What comes after the table has its plain key.
        QCOMPARE(p.info_write_protect_service->key, QByteArray("info_write_protect_service"));
        QCOMPARE(p.prCalibCoeffA->key, QByteArray("prCalibCoeffA"));
        QCOMPARE(p.action_password->key, QByteArray("action_password"));
        QCOMPARE(p.action_factory_set_mode->key, QByteArray("action_factory_set_mode"));
        // The prefix is state kept on the device while parameters are created. Left set after the
        // table, it would end up in the keys that follow, giving names such as
        // "8trim.action_password".
        QVERIFY(model.device->keyPrefix.isEmpty());
        // The state that is read and the value that is written are two separate parameters, and
        // just the second accepts input.
        QVERIFY(!p.info_write_protect_service->isWritable());
        QVERIFY(p.info_write_protect_service_write->isWritable());
    }
    // The third model has no trim table and no service write protection, so these pointers stay
    // null after the build. Code shared by the models has to test them before use.
    Model fenn = make(0xEB11);
    QVERIFY(!fenn.p->trim[0].input);
    QVERIFY(!fenn.p->trim_state);
    QVERIFY(!fenn.p->info_write_protect_service);
}

// Trailing spaces belong to the expected texts. In the first and third rows the descriptor is
// padded to 16 characters and the message to 30, for example 20 characters of text plus 10 spaces;
// the second row has no padding.
void TestDualInputParameters::defaults_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QString>("longTag");
    QTest::addColumn<QString>("descriptor");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint16>("probeType");
    QTest::addColumn<bool>("compensation");
    QTest::newRow("ТРЕЛ В-H") << quint16(0xEB17) << "KAVTON TR 7715/A3-H" << "TR 7715/A3-H    "
                              << "KAVTON TR 7715/A3 #1          " << qint16(12) << true;
    QTest::newRow("ГАЛД В") << quint16(0xEB14) << "KAVTON GD7715 VX" << "GD7715 VX #1" << "KAVTON GD7715 VX #1"
                            << qint16(1) << false;
    QTest::newRow("ФЕНН Б") << quint16(0xEB11) << "KAVTON-FENN VK2-Ex" << "FENN VK2-Ex     "
                            << "KAVTON-FENN VK2-Ex #1         " << qint16(12) << true;
}

void TestDualInputParameters::defaults()
{
    QFETCH(quint16, type);
    QFETCH(QString, longTag);
    QFETCH(QString, descriptor);
    QFETCH(QString, message);
    QFETCH(qint16, probeType);
    QFETCH(bool, compensation);
    Model model = make(type);
    const DeviceParameterInfoCommon &info = model.device->infoCommon;
    const DualInputParameters &p = *model.p;

    QCOMPARE(info.info_tag->toString(), QStringLiteral("*KAVTON*"));
    QCOMPARE(info.info_long_tag->toString(), longTag);
    QCOMPARE(info.info_descriptor->toString(), descriptor);
    QCOMPARE(info.info_message->toString(), message);
    // Not read yet, the model's text is nobody's edit: nothing goes out for it until a user types.
    QVERIFY(!info.info_message->isChanged());

    QCOMPARE(p.conf_probe_type->value(), probeType);
    QCOMPARE(p.conf_sensor_connection->value(), qint16(4));
    QVERIFY(!p.conf_tem_standart->isWritable());
    QCOMPARE(p.conf_tem_standart->value(), qint16(1));
    // Tests whether the pointer is set, not what the parameter holds. The second model has no cold
    // junction compensation, so these three parameters are absent there.
    QCOMPARE(bool(p.conf_comp_type), compensation);
    QCOMPARE(bool(p.conf_reff_r0), compensation);
    QCOMPARE(bool(p.conf_wire_cjc), compensation);
    QCOMPARE(p.conf_cvd_a->toString(), QStringLiteral("3.969000E-03"));
    QCOMPARE(p.conf_cvd_c->toString(), QStringLiteral("-4.330000E-12"));
    QCOMPARE(*p.conf_wire_r2->unitText, QStringLiteral("Ом"));

    QCOMPARE(p.conf_safety_profile->toString(), QStringLiteral("SIL"));
    QCOMPARE(p.conf_line_diagnostic->value(), qint16(85));
    QCOMPARE(bool(p.conf_adc_rate), type != 0xEB11);
    QCOMPARE(p.conf_mask_electronic_fail->value(), qint16(1));
    QCOMPARE(p.conf_mask_sensor_error->value(), qint16(1));
    QCOMPARE(p.conf_mask_maintance_req->toString(), QStringLiteral("выкл"));
    QCOMPARE(p.info_out_saturation_lo->value, 3.8f);
    QCOMPARE(*p.info_out_alarm_value_hi->unitText, QStringLiteral("мА"));
    QCOMPARE(*p.info_out_alarm_delay->unitText, QStringLiteral("с"));
    QCOMPARE(p.profile_date->value(), QDate(1900, 1, 1));
    // The const reference protects the pointers, not the parameters behind them, so setting a
    // value still compiles.
    p.profile_crc->setValue(0xAB12);
    QCOMPARE(p.profile_crc->toString(), QStringLiteral("0xAB12"));
    QVERIFY(!p.profile_mversion->isWritable());

    // The calibration block is unknown until read.
    const QVector<HParameter *> block = DualInputFamily::calibrationBlock(p);
    QCOMPARE(block.size(), 25);
    QVERIFY(qIsNaN(p.prCalibCoeffIntCJC_gradient1_2_channel->value));
    // The list attached to this parameter has the codes 85 and 170, so the initial 0 matches no
    // item and stands for a value not read yet.
    QCOMPARE(p.prCalibCoeffFlITCorrEn->value(), qint16(0));
    QCOMPARE(p.prCalibCoeffFlITCorrEn->items(), &model.lists->listInputDiagnostic);

    // 0xFFFFFF is 16777215, the largest number that fits in three bytes.
    QCOMPARE(p.action_info_serial_number_write->maximum(), 0xFFFFFF);
    QVERIFY(!p.action_profile_date_write->value().isValid());
    QVERIFY(p.action_password_new->isMasked());
    QVERIFY(p.action_factory_set_mode->name()->isEmpty());
    QCOMPARE(bool(p.prActionTrimWait), compensation);
    if (compensation) {
        QVERIFY(!p.prActionTrimWait->value().isValid());
        QCOMPARE(*p.prActionTrimWait->name(), QStringLiteral("Пауза перед подстройкой"));
        // Shows the upper limit: 10:00:00 lies above 9:09:09 and is replaced by it as a whole.
        // Limiting just the hours would have given 9:00:00.
        p.prActionTrimWait->setValue(QTime(10, 0));
        QCOMPARE(p.prActionTrimWait->value(), QTime(9, 9, 9));
    }
}

void TestDualInputParameters::statistics_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<bool>("fourCircuits");
    QTest::newRow("ТРЕЛ В-H") << quint16(0xEB17) << false;
    QTest::newRow("ГАЛД В") << quint16(0xEB14) << false;
    QTest::newRow("ФЕНН Б") << quint16(0xEB11) << true;
}

void TestDualInputParameters::statistics()
{
    QFETCH(quint16, type);
    QFETCH(bool, fourCircuits);
    Model model = make(type);
    const DualInputParameters &p = *model.p;
    QCOMPARE(p.chstat_count_adc->value(), 0);
    // The largest value of a signed 32-bit integer, so the counter may use the full positive
    // range.
    QCOMPARE(p.chstat_count_parity->maximum(), 2147483647);
    // A float that has not been read holds NaN, while the integer counter above starts at 0
    // because an integer has no such marker. NaN equals no number, not even itself, so it is
    // tested with qIsNaN.
    QVERIFY(qIsNaN(p.chstat_measured_i->value));
    QCOMPARE(*p.chstat_operating_time->unitText, QStringLiteral("ч"));
    QCOMPARE(*p.chstat_measured_i->unitText, QStringLiteral("мА"));
    QCOMPARE(*p.chstat_adc_power->unitText, QStringLiteral("В"));
    QCOMPARE(*p.chstat_adc_temp->unitText, QStringLiteral("°C"));
    QCOMPARE(int(p.chstat_measured_i->precision), 3);
    QCOMPARE(*p.chstat_resistance_k3k4->unitText, QStringLiteral("Ом"));
    // The K2K4 and K1K3 resistances exist in the third model alone, whereas K3K4 is present in all
    // three.
    QCOMPARE(bool(p.chstat_resistance_k2k4), fourCircuits);
    QCOMPARE(bool(p.chstat_resistance_k1k3), fourCircuits);
}

void TestDualInputParameters::compensationFollowsUnit_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<float>("minimum");
    QTest::addColumn<float>("maximum");
    QTest::newRow("ТРЕЛ В-H °C") << quint16(0xEB17) << 32 << "°C" << -50.0f << 100.0f;
    QTest::newRow("ТРЕЛ В-H °F") << quint16(0xEB17) << 33 << "°F" << -58.0f << 212.0f;
    QTest::newRow("ФЕНН Б K") << quint16(0xEB11) << 35 << "K" << 223.15f << 373.15f;
    QTest::newRow("ФЕНН Б °R") << quint16(0xEB11) << 34 << "°R" << 401.67f << 671.67f;
}

void TestDualInputParameters::compensationFollowsUnit()
{
    QFETCH(quint16, type);
    QFETCH(int, unit);
    QFETCH(QString, unitText);
    QFETCH(float, minimum);
    QFETCH(float, maximum);
    Model model = make(type);
    ParameterEnum *units = model.p->conf_comp_units;
    ParameterFloat *fixed = model.p->conf_comp_value;
    QCOMPARE(units->value(), qint16(32));
    // The unit parameter already has a default, but the text isn't attached to the value until the
    // rules run for the first time.
    QVERIFY(!fixed->unitText);

    // The device's value is kept as it came, whatever the limits.
    QVERIFY(reply(*model.device,
                  {HartCommandDataParameter(units, WireUnsigned, 0, 8),
                   HartCommandDataParameter(fixed, WireFloat, 8, 32)},
                  QByteArray(1, char(unit)) + QByteArray::fromHex("43480000")));
    // The bytes 43 48 00 00 are 200.0 as a big-endian float. That is above the 100 °C limit and
    // below the lower limits in K and °R, so decoding evidently doesn't clamp.
    QCOMPARE(fixed->value, 200.0f);
    QCOMPARE(*fixed->unitText, unitText);
    QCOMPARE(fixed->minimum, minimum);
    QCOMPARE(fixed->maximum, maximum);
    // What the user types is held to -50..100 °C in that unit.
    fixed->setValue(1000.0f);
    // Unlike a decoded value, one set through setValue() is limited: 1000 becomes the maximum of
    // the current unit.
    QCOMPARE(fixed->value, maximum);
    fixed->setValue(-1000.0f);
    QCOMPARE(fixed->value, minimum);

    // A code the unit list lacks leaves the unit shown; no temperature, no limits.
    QVERIFY(reply(*model.device, {HartCommandDataParameter(units, WireUnsigned, 0, 8)}, QByteArray(1, char(200))));
    // The byte 200 is not among the units, so the old text stays while the limits are lifted. That
    // is why 1000 is now accepted as it is.
    QCOMPARE(*fixed->unitText, unitText);
    fixed->setValue(1000.0f);
    QCOMPARE(fixed->value, 1000.0f);

    // The user's choice of unit moves the limits at once.
    units->setValue(32);
    // Setting the unit doesn't move the limits by itself; the rules for a user's change have to be
    // run for the changed parameter. The maximum then goes from unlimited back to 100.
    model.device->runUserChangeRules(units);
    QCOMPARE(fixed->maximum, 100.0f);
}

void TestDualInputParameters::relayFollowsPvUnit()
{
    Model model = make(0xEB11);
    const DualInputParameters &p = *model.p;
    QCOMPARE(p.relay_test->toString(), QStringLiteral("Отключено"));
    QCOMPARE(p.relay_lock_code->toString(), QStringLiteral("Выкл"));
    QCOMPARE(p.relay_state->toString(), QStringLiteral("Разблокировано"));
    QCOMPARE(p.relay_setpoint_value->value, 50.0f);
    QVERIFY(!p.relay_setpoint_value->unitText);
    QCOMPARE(*p.relay_delay_off->unitText, QStringLiteral("с"));
    QCOMPARE(p.relay_mask_sensor_error->value(), qint16(0));
    // Hysteresis has a lower limit of 0, so -5 becomes 0. The setpoint may be negative and keeps
    // -5.
    p.relay_hysteresis_value->setValue(-5.0f);
    QCOMPARE(p.relay_hysteresis_value->value, 0.0f);
    p.relay_setpoint_value->setValue(-5.0f);
    QCOMPARE(p.relay_setpoint_value->value, -5.0f);

    // The relay values have no unit parameter of their own here: they take their text from the
    // unit of PV, which belongs to the common measurement block.
    ParameterEnum *pvUnit = model.device->measCommon.prUnitsPV;
    QVERIFY(reply(*model.device, {HartCommandDataParameter(pvUnit, WireUnsigned, 0, 8)}, QByteArray(1, char(32))));
    QCOMPARE(*p.relay_setpoint_value->unitText, QStringLiteral("°C"));
    QCOMPARE(*p.relay_hysteresis_value->unitText, QStringLiteral("°C"));
    QVERIFY(reply(*model.device, {HartCommandDataParameter(pvUnit, WireUnsigned, 0, 8)}, QByteArray(1, char(200))));
    // As with the compensation value, an unknown unit code leaves the last known text in place.
    QCOMPARE(*p.relay_hysteresis_value->unitText, QStringLiteral("°C"));

    for (quint16 type : {quint16(0xEB17), quint16(0xEB14)}) {
        Model other = make(type);
        QVERIFY(!other.p->relay_setpoint_value);
        QVERIFY(!other.p->status_relay_active);
    }
}

// Both bounds count as accepted. NaN is accepted too, although it compares false with everything,
// so rewriting the check as "inside the range" instead of "not outside it" would change that
// result.
void TestDualInputParameters::checkTolerance_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("nominal") << 1.0 << true;
    QTest::newRow("lower bound") << 0.9 << true;
    QTest::newRow("upper bound") << 1.1 << true;
    QTest::newRow("below") << 0.8999 << false;
    QTest::newRow("above") << 1.1001 << false;
    QTest::newRow("not a number") << qQNaN() << true;
}

void TestDualInputParameters::checkTolerance()
{
    QFETCH(double, value);
    QFETCH(bool, accepted);
    // The bounds computed the same way as the check does, so "on the bound" is exact.
    const long double nominal = 1.0L;
    const long double tolerance = 0.1L;
    long double v = value;
    // Comparing doubles for equality works here because both sides come from the same literal.
    // Where long double is wider than double, the double 1.1 is slightly more than 1.0L + 0.1L and
    // would fall outside the bound, so the two boundary rows are replaced by computed values.
    if (value == 0.9)
        v = nominal - tolerance;
    else if (value == 1.1)
        v = nominal + tolerance;
    QCOMPARE(DeviceFennB::checkTolerance(v, nominal, tolerance), accepted);
}

void TestDualInputParameters::readTogether_data()
{
    QTest::addColumn<quint16>("type");
    QTest::newRow("ТРЕЛ В-H") << quint16(0xEB17);
    QTest::newRow("ГАЛД В") << quint16(0xEB14);
    QTest::newRow("ФЕНН Б") << quint16(0xEB11);
}

void TestDualInputParameters::readTogether()
{
    QFETCH(quint16, type);
    Model model = make(type);
    const DeviceParameterMeasCommon &meas = model.device->measCommon;
    // Pairs each common value with the code of the variable whose precision it needs: percent
    // range and current first, then PV to QV as 246 to 249.
    const std::pair<HParameter *, int> expected[] = {
        {meas.prValueVI, 245}, {meas.prValuePV, 246}, {meas.prValueSV, 247}, {meas.prValueTV, 248}, {meas.prValueQV, 249}};
    for (const auto &pair : expected) {
        const HartEnsureEntry *found = nullptr;
        for (const HartEnsureEntry *entry : model.device->ensureInitEntries) {
            if (entry->parameter == pair.first)
                found = entry;
        }
        QVERIFY(found);
        // The entry must list exactly one parameter, the precision of the matching variable, so a
        // value shown to the user comes with its number of digits.
        QCOMPARE(found->parameters, QList<HParameter *>{model.findVariable(pair.second).prPresicion});
    }
    const HartEnsureEntry *probe = nullptr;
    for (const HartEnsureEntry *entry : model.device->ensureReadOnWriteEntries) {
        if (entry->parameter == model.p->conf_probe_type)
            probe = entry;
    }
    QVERIFY(probe);
    const DeviceParameterInfoCommon &info = model.device->infoCommon;
    // The limits and range values are tied to a write of the probe type, and their order in the
    // list is checked too. The extra parentheses are needed because the preprocessor would
    // otherwise split the braced list at its commas into further macro arguments.
    QCOMPARE(probe->parameters, (QList<HParameter *>{info.info_pv_limit_utl, info.info_pv_limit_ltl,
                                                     info.info_pv_range_val_hi, info.info_pv_range_val_lo}));
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDualInputParameters)
#include "tst_dualinputparameters.moc"
