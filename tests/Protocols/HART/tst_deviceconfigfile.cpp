/*
 * Checks saving a device's parameters to a text file and loading them back, on a simulated device
 * whose values count as read. A save writes one group: the lines that identify the device, then
 * its parameters as key=value. A load first checks that group and identity fit and that the lines
 * can be read, and only then changes the device, so a refused file leaves it as it was. The tests
 * share a log recorder, emptied before each test, and a temporary directory, new for each test.
 * The last test covers copying a value between two parameters directly.
 */
#include "deviceconfigfile.h"
#include "hartportactions.h"

#include "configtestdevice.h"
#include "filebytes.h"
#include "logrecorder.h"
#include "simulateddevice.h"

#include "commontexts.h"
#include "parameters.h"
#include "settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// In decimal 60172, the form in which the files below carry it.
const quint16 deviceType = 0xEB0C;
const QString unreadText = QStringLiteral("Часть параметров устройства не считана!");
const QString foreignText = QStringLiteral("Файл не содержит данные для выбранного устройства!");

// A built device of the maker's type EB0C whose values all came from the device.
std::unique_ptr<ConfigTestDevice> readDevice(bool extras = false, quint16 type = deviceType)
{
    auto device = std::make_unique<ConfigTestDevice>(extras);
    device->build();
    // The device id 0x123456 is the serial number 1193046 in the files. Whether a file carries the
    // same number decides if its tag, descriptor and date are taken.
    device->takeIdentity(SimulatedDevice::maker(0, type, 0x123456).identity());
    device->markAllRead();
    device->typeCode->setValueUnclamped(type);
    device->typeCode->commit();
    device->makerCode->setValueUnclamped(SimulatedDevice::makerCode);
    device->makerCode->commit();
    device->tag->setText(QStringLiteral("TAG1"));
    device->tag->commit();
    device->descriptor->setText(QStringLiteral("DESCRIPTOR"));
    device->descriptor->commit();
    device->date->setValue(QDate(2024, 3, 5));
    device->date->commit();
    device->message->setText(QStringLiteral("MESSAGE ONE"));
    device->message->commit();
    device->finalAssembly->setValue(4242);
    device->finalAssembly->commit();
    return device;
}

} // namespace

class TestDeviceConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void collectNeedsConfigurationIdentity();
    void savedFileHoldsIdentityThenWriteParameters();
    void secretParametersNeverCollected();
    void writeOnlyParameterDoesNotBlock();
    void unreadParameterBlocksSaveAndLoad();
    void loadPutsValuesIntoDeviceObject();
    void loadKeepsOwnValuesOfAnotherDevice_data();
    void loadKeepsOwnValuesOfAnotherDevice();
    void loadRefusesOtherFiles_data();
    void loadRefusesOtherFiles();
    void loadRefusesDamagedFileWhole_data();
    void loadRefusesDamagedFileWhole();
    void loadOfPartialFileChangesOnlyItsKeys();
    void copyParameterValue();

private:
    // Created once in initTestCase() and emptied in init(), so the entry counts in a test cover
    // that test alone.
    std::unique_ptr<LogRecorder> m_log;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDeviceConfigFile::initTestCase()
{
    CommonTexts::create();
    // The test object is passed along as an argument, so the settings are created from within the
    // running test and not at static initialization.
    Settings::create(this);
    m_log = std::make_unique<LogRecorder>();
}

void TestDeviceConfigFile::init()
{
    m_log->clear();
    // Replacing the pointer destroys the previous directory together with its files, so no test
    // sees what another one saved.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Neither a null device nor a plain one without a configuration identity can be collected. Both
// lists must stay empty, and a save must fail before it creates a file.
void TestDeviceConfigFile::collectNeedsConfigurationIdentity()
{
    QList<HParameter *> all;
    QList<HParameter *> unread;
    QVERIFY(!collectDeviceParameters(nullptr, all, unread));
    TestHartDevice plain;
    plain.build();
    QVERIFY(!collectDeviceParameters(&plain, all, unread));
    QVERIFY(all.isEmpty() && unread.isEmpty());
    QVERIFY(!saveDeviceConfigFile(&plain, m_dir->filePath("plain.pelconf")));
    QVERIFY(!QFile::exists(m_dir->filePath("plain.pelconf")));
}

void TestDeviceConfigFile::savedFileHoldsIdentityThenWriteParameters()
{
    auto device = readDevice();
    const QString path = m_dir->filePath("device.pelconf");
    QVERIFY(saveDeviceConfigFile(device.get(), path));
    // The exact bytes are compared because the order and layout are part of the format: type,
    // maker and serial number first, dates as year-month-day, and an empty line to close the
    // group.
    QCOMPARE(readFileBytes(path), QByteArray("[DEVICE]\n"
                                             "infoCommon.info_device_type=60172\n"
                                             "infoCommon.info_manufacture_id=27707\n"
                                             "infoCommon.info_serial_number=1193046\n"
                                             "infoCommon.info_message=MESSAGE ONE\n"
                                             "infoCommon.info_tag=TAG1\n"
                                             "infoCommon.info_descriptor=DESCRIPTOR\n"
                                             "infoCommon.info_date=2024-03-05\n"
                                             "infoCommon.info_asm_number=4242\n"
                                             "\n"));
    QVERIFY(m_log->entries().isEmpty());
}

void TestDeviceConfigFile::secretParametersNeverCollected()
{
    auto device = readDevice(true);
    // A recognizable value, so that the file can be searched for the secret itself and not only
    // for its key.
    device->pin->setText(QStringLiteral("1234"));
    QList<HParameter *> all;
    QList<HParameter *> unread;
    QVERIFY(collectDeviceParameters(device.get(), all, unread));
    // Only the action command marks the PIN secret; its write command still may not take it in.
    QVERIFY(!all.contains(device->pin));
    QVERIFY(all.contains(device->writeOnly));
    // The tag, sent by two write commands, stands once at its first place.
    QCOMPARE(all.count(device->tag), 1);
    QCOMPARE(all.indexOf(device->tag), 3);

    const QString path = m_dir->filePath("secret.pelconf");
    QVERIFY(saveDeviceConfigFile(device.get(), path));
    QVERIFY(!readFileBytes(path).contains("pin"));
    QVERIFY(!readFileBytes(path).contains("1234"));
}

void TestDeviceConfigFile::writeOnlyParameterDoesNotBlock()
{
    auto device = readDevice(true);
    // No read command delivers it, so reading all data could never help.
    device->writeOnly->setInitialized(false);
    QList<HParameter *> all;
    QList<HParameter *> unread;
    QVERIFY(collectDeviceParameters(device.get(), all, unread));
    // The parameter is collected, but being uninitialized does not put it on the unread list, so
    // the save goes through.
    QVERIFY(unread.isEmpty());
    QVERIFY(saveDeviceConfigFile(device.get(), m_dir->filePath("writeonly.pelconf")));
}

void TestDeviceConfigFile::unreadParameterBlocksSaveAndLoad()
{
    auto device = readDevice();
    const QString path = m_dir->filePath("unread.pelconf");
    // Saved while everything is still read, so the file is good. The load below can then fail only
    // because of the descriptor marked unread afterwards.
    QVERIFY(saveDeviceConfigFile(device.get(), path));
    device->descriptor->setInitialized(false);

    QList<HParameter *> all;
    QList<HParameter *> unread;
    QVERIFY(collectDeviceParameters(device.get(), all, unread));
    QCOMPARE(unread, QList<HParameter *>{device->descriptor});

    QVERIFY(!saveDeviceConfigFile(device.get(), m_dir->filePath("other.pelconf")));
    QVERIFY(!QFile::exists(m_dir->filePath("other.pelconf")));
    QVERIFY(!loadDeviceConfigFile(device.get(), path));
    // Two entries, one from the refused save and one from the refused load. The advice to read all
    // data is logged just as often.
    QCOMPARE(m_log->count(unreadText), 2);
    QCOMPARE(m_log->count(QStringLiteral(
                 "Требуется включить опрос устройства, выполнить «Действия» > «Считать все данные»")),
             2);
    QCOMPARE(m_log->withText(unreadText).first().level, 0);
}

void TestDeviceConfigFile::loadPutsValuesIntoDeviceObject()
{
    auto device = readDevice();
    const QString path = m_dir->filePath("device.pelconf");
    QVERIFY(saveDeviceConfigFile(device.get(), path));

    auto other = readDevice();
    // Both devices have the same serial number, so the file counts as this device's own and the
    // tag may be replaced. The new values are committed, so a change seen later comes from the
    // load.
    other->tag->setText(QStringLiteral("OTHER"));
    other->tag->commit();
    other->finalAssembly->setValue(7);
    other->finalAssembly->commit();
    QVERIFY(loadDeviceConfigFile(other.get(), path));
    QCOMPARE(other->tag->value(), QStringLiteral("TAG1"));
    QCOMPARE(other->finalAssembly->value(), 4242);
    // Taken like a user's input: changed until written, and the rules that follow the tag ran.
    QVERIFY(other->tag->isChanged());
    QVERIFY(other->finalAssembly->isChanged());
    // The descriptor in the file equals the one in the device, so loading it does not mark it as
    // changed.
    QVERIFY(!other->descriptor->isChanged());
    QCOMPARE(other->tagRuleRuns, 1);
    QVERIFY(m_log->entries().isEmpty());
}

void TestDeviceConfigFile::loadKeepsOwnValuesOfAnotherDevice_data()
{
    QTest::addColumn<QByteArray>("idLine");
    // One more than the device's own 1193046; type and maker still match, so the file is accepted.
    QTest::newRow("another device of the type") << QByteArray("infoCommon.info_serial_number=1193047\n");
    // Files saved before they named their device.
    QTest::newRow("file without a device id") << QByteArray();
}

// What names the instrument (here tag, descriptor and date) stays; the settings come in.
void TestDeviceConfigFile::loadKeepsOwnValuesOfAnotherDevice()
{
    QFETCH(QByteArray, idLine);
    const QString path = m_dir->filePath("other.pelconf");
    QVERIFY(writeFileBytes(path, "[DEVICE]\ninfoCommon.info_device_type=60172\n"
                                 "infoCommon.info_manufacture_id=27707\n" +
                                     idLine +
                                     "infoCommon.info_message=OTHER MESSAGE\n"
                                     "infoCommon.info_tag=OTHER\n"
                                     "infoCommon.info_descriptor=OTHER DESCR\n"
                                     "infoCommon.info_date=2020-01-02\n"
                                     "infoCommon.info_asm_number=17\n\n"));
    auto device = readDevice();
    QVERIFY(loadDeviceConfigFile(device.get(), path));
    // Message and assembly number count as settings and are taken from the file. An id that
    // differs and an id that is absent lead to the same result, and neither is logged.
    QCOMPARE(device->message->value(), QStringLiteral("OTHER MESSAGE"));
    QCOMPARE(device->finalAssembly->value(), 17);
    QCOMPARE(device->tag->value(), QStringLiteral("TAG1"));
    QCOMPARE(device->descriptor->value(), QStringLiteral("DESCRIPTOR"));
    QCOMPARE(device->date->value(), QDate(2024, 3, 5));
    QVERIFY(!device->tag->isChanged() && !device->descriptor->isChanged() && !device->date->isChanged());
    QVERIFY(m_log->entries().isEmpty());
}

void TestDeviceConfigFile::loadRefusesOtherFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("present");
    // 60161 is another type than the device's 60172, while the maker is right. The next row does
    // the reverse, so each half of the identity is checked alone.
    QTest::newRow("other device type") << QByteArray("[DEVICE]\ninfoCommon.info_device_type=60161\n"
                                                     "infoCommon.info_manufacture_id=27707\n"
                                                     "infoCommon.info_tag=FOREIGN\n\n")
                                       << true;
    QTest::newRow("other maker") << QByteArray("[DEVICE]\ninfoCommon.info_device_type=60172\n"
                                               "infoCommon.info_manufacture_id=38\n"
                                               "infoCommon.info_tag=FOREIGN\n\n")
                                 << true;
    QTest::newRow("no identity") << QByteArray("[DEVICE]\ninfoCommon.info_tag=FOREIGN\n\n") << true;
    // EB0C is the right type, but in hex. The identity is read as a decimal number, so this is no
    // match.
    QTest::newRow("identity not a number") << QByteArray("[DEVICE]\ninfoCommon.info_device_type=EB0C\n"
                                                         "infoCommon.info_manufacture_id=27707\n"
                                                         "infoCommon.info_tag=FOREIGN\n\n")
                                           << true;
    // The identity lines are right but stand under another group name, where they do not count.
    QTest::newRow("other group") << QByteArray("[SETTINGS]\ninfoCommon.info_device_type=60172\n"
                                               "infoCommon.info_manufacture_id=27707\n"
                                               "infoCommon.info_tag=FOREIGN\n\n")
                                 << true;
    // No file is written for this row. The log must then name the path, since the message about a
    // foreign file would be wrong.
    QTest::newRow("no file") << QByteArray() << false;
}

void TestDeviceConfigFile::loadRefusesOtherFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, present);
    const QString path = m_dir->filePath("foreign.pelconf");
    if (present)
        QVERIFY(writeFileBytes(path, text));

    auto device = readDevice();
    QVERIFY(!loadDeviceConfigFile(device.get(), path));
    QCOMPARE(device->tag->value(), QStringLiteral("TAG1"));
    QVERIFY(!device->tag->isChanged());
    // Counts the runs of the rule that follows the tag. Zero shows that the tag was not set even
    // for a moment.
    QCOMPARE(device->tagRuleRuns, 0);
    QCOMPARE(m_log->entries().size(), 1);
    QCOMPARE(m_log->entries().first().level, 0);
    if (present)
        QCOMPARE(m_log->entries().first().text, foreignText);
    else
        QVERIFY(m_log->entries().first().text.contains(path));
}

void TestDeviceConfigFile::loadRefusesDamagedFileWhole_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("logged");
    const QString damaged = QStringLiteral("Файл повреждён");
    const QString unmatched = QStringLiteral("Строка файла не прочитана");
    // The number is refused as a whole; its leading 12 is not taken.
    QTest::newRow("number") << QByteArray("infoCommon.info_asm_number=12x4") << damaged;
    // The form is right, but month 13 and day 45 do not exist.
    QTest::newRow("date") << QByteArray("infoCommon.info_date=2024-13-45") << damaged;
    // Read as no number, it made the file another device's and the load went on.
    QTest::newRow("device id") << QByteArray("infoCommon.info_serial_number=1.2.3x") << damaged;
    // The store matches a key only with "=" right after it: these were passed over in silence.
    QTest::newRow("blanks around =") << QByteArray("infoCommon.info_asm_number = 8") << unmatched;
    QTest::newRow("blank before =") << QByteArray("infoCommon.info_asm_number =8") << unmatched;
    QTest::newRow("leading blank") << QByteArray(" infoCommon.info_asm_number=8") << unmatched;
    QTest::newRow("no =") << QByteArray("infoCommon.info_asm_number 8") << unmatched;
}

void TestDeviceConfigFile::loadRefusesDamagedFileWhole()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, logged);
    const QString path = m_dir->filePath("damaged.pelconf");
    // The identity fits and the tag line is good, so only the added line can cause the refusal. It
    // comes after the tag, which shows that the lines are checked before the first value is set.
    QVERIFY(writeFileBytes(path, "[DEVICE]\ninfoCommon.info_device_type=60172\n"
                                 "infoCommon.info_manufacture_id=27707\n"
                                 "infoCommon.info_tag=NEWTAG\n" +
                                     line + "\n\n"));
    auto device = readDevice();
    QVERIFY(!loadDeviceConfigFile(device.get(), path));
    // The good value before the damaged one is not taken either.
    QCOMPARE(device->tag->value(), QStringLiteral("TAG1"));
    // Still 4242, not 8 or 12: the damaged line has not changed the value it names either.
    QCOMPARE(device->finalAssembly->value(), 4242);
    QCOMPARE(device->date->value(), QDate(2024, 3, 5));
    QCOMPARE(m_log->entries().size(), 1);
    QCOMPARE(m_log->entries().first().level, 0);
    const QString text = m_log->entries().first().text;
    // The line is named as it stands.
    QVERIFY2(text.startsWith(logged) && text.contains(QString::fromUtf8(line.trimmed())), qPrintable(text));
}

void TestDeviceConfigFile::loadOfPartialFileChangesOnlyItsKeys()
{
    const QString path = m_dir->filePath("partial.pelconf");
    // The serial number matches, so the descriptor may be taken. The unknown key stands before it,
    // which shows that the load continues past a key it cannot place.
    QVERIFY(writeFileBytes(path, "[DEVICE]\ninfoCommon.info_device_type=60172\n"
                                 "infoCommon.info_manufacture_id=27707\n"
                                 "infoCommon.info_serial_number=1193046\n"
                                 "other.key_of_another_firmware=1\n"
                                 "infoCommon.info_descriptor=NEW DESCR   \n\n"));
    auto device = readDevice();
    QVERIFY(loadDeviceConfigFile(device.get(), path));
    // Blanks at the end of a value belong to the text and are kept, unlike blanks around the key,
    // which make a line unreadable.
    QCOMPARE(device->descriptor->value(), QStringLiteral("NEW DESCR   "));
    QCOMPARE(device->tag->value(), QStringLiteral("TAG1"));
    QCOMPARE(device->message->value(), QStringLiteral("MESSAGE ONE"));
    QCOMPARE(device->finalAssembly->value(), 4242);
    // The key the device's file does not hold is named, and that its value was not taken.
    QCOMPARE(m_log->entries().size(), 1);
    const QString text = m_log->entries().first().text;
    QVERIFY2(text.startsWith(QStringLiteral("Значения файла не взяты")) &&
                 text.contains(QStringLiteral("другой версии программы")) &&
                 text.endsWith(QStringLiteral("«other.key_of_another_firmware=1»")),
             qPrintable(text));
}

void TestDeviceConfigFile::copyParameterValue()
{
    const QString caption = QStringLiteral("copy");
    ParameterFloat floatValue(&caption, NAN, NAN, HParameter::AccessReadWrite);
    ParameterDouble doubleValue(&caption, NAN, NAN, HParameter::AccessReadWrite);
    floatValue.setValue(1.5f);
    // The two classes must match: a float is not converted to a double, and the refused target
    // stays uninitialized.
    QVERIFY(!HartPortActions::copyParameterValue(&doubleValue, &floatValue));
    QVERIFY(!doubleValue.isInitialized());

    QList<ListItem> items{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
    ParameterEnum source(&caption, &items, HParameter::AccessReadWrite);
    ParameterEnum target(&caption, &items, HParameter::AccessReadWrite);
    // 77 is not in the list of choices, and the copy must still carry it over unchanged. The
    // source is not committed, so the copy takes its current value.
    source.setValue(77);
    target.setValue(1);
    // Committing 1 gives differs() something to compare with: after the copy the target holds 77
    // over a committed 1.
    target.commit();
    QVERIFY(HartPortActions::copyParameterValue(&target, &source));
    QCOMPARE(int(target.value()), 77);
    QVERIFY(target.isInitialized());
    QVERIFY(target.differs());

    // The target's own limits apply.
    ParameterInt wide(&caption, 0, 1000, HParameter::AccessReadWrite);
    ParameterInt narrow(&caption, 0, 10, HParameter::AccessReadWrite);
    wide.setValue(500);
    QVERIFY(HartPortActions::copyParameterValue(&narrow, &wide));
    // 500 is within the source's range of 0 to 1000 but above the target's limit, so the copy
    // succeeds with 10.
    QCOMPARE(narrow.value(), 10);

    ParameterString text(&caption, 4, HParameter::AccessReadWrite);
    ParameterString longText(&caption, 16, HParameter::AccessReadWrite);
    longText.setText(QStringLiteral("ABCDEFGH"));
    QVERIFY(HartPortActions::copyParameterValue(&text, &longText));
    // A text is cut to the target's capacity of four characters, and the copy still reports
    // success.
    QCOMPARE(text.value(), QStringLiteral("ABCD"));

    ParameterDateTime stamp(&caption, HParameter::AccessReadWrite);
    ParameterDateTime stampCopy(&caption, HParameter::AccessReadWrite);
    // Matching classes alone are not enough: this pair of date-time parameters is refused.
    QVERIFY(!HartPortActions::copyParameterValue(&stampCopy, &stamp));
}

// Runs without a GUI application. The moc output for the test class follows because the class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestDeviceConfigFile)
#include "tst_deviceconfigfile.moc"
