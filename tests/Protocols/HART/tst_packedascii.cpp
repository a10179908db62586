/*
 * Checks the packing of text into 6-bit codes, four characters in three bytes, and the reversal of
 * bytes. Encoding and decoding are compared with fixed byte strings first and then run against
 * each other over the whole table, so an error made alike in both directions would still show.
 */
#include "hartprotocol.h"

#include <QtTest>

class TestPackedAscii : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void refusesCharactersWithoutCode_data();
    void refusesCharactersWithoutCode();
    void roundTripsWholeAlphabet();
    void reverseBytes();
};

void TestPackedAscii::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("outLength");
    QTest::addColumn<QByteArray>("expected");

    // The codes 1, 2, 3, 4 are 000001 000010 000011 000100 in bits, which regrouped by eight give
    // 04 20 C4.
    QTest::newRow("ABCD") << "ABCD" << 3 << QByteArray::fromHex("0420C4");
    // The field holds eight characters, so four spaces of code 32 follow the text and give 82 08
    // 20.
    QTest::newRow("TAG1 padded with spaces") << "TAG1" << 6 << QByteArray::fromHex("5011F1820820");
    QTest::newRow("cut to the field") << "ABCDEFGH" << 3 << QByteArray::fromHex("0420C4");
    QTest::newRow("empty is all spaces") << "" << 3 << QByteArray::fromHex("820820");
    // In a field that ends inside a group of three, the last byte is not written. The 00 here and
    // in the next row is the buffer's own fill from encode().
    QTest::newRow("one byte writes nothing") << "A" << 1 << QByteArray::fromHex("00");
    QTest::newRow("two bytes write the first") << "AB" << 2 << QByteArray::fromHex("0400");
    QTest::newRow("quote and apostrophe") << QString::fromUtf8("„’") << 3 << QByteArray::fromHex("8A7820");
}

void TestPackedAscii::encode()
{
    QFETCH(QString, text);
    QFETCH(int, outLength);
    QFETCH(QByteArray, expected);

    QByteArray out(outLength, '\0');
    QVERIFY(HartProtocol::encodePackedAscii(text, out.data(), out.size()));
    QCOMPARE(out.toHex(' '), expected.toHex(' '));
}

void TestPackedAscii::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("TAG1 without trailing spaces") << QByteArray::fromHex("5011F1820820") << "TAG1";
    QTest::newRow("zero bytes are @") << QByteArray(6, '\0') << "@@@@@@@@";
    // 32 bits hold five whole codes; the last two bits are dropped.
    QTest::newRow("four bytes give five characters") << QByteArray::fromHex("0420C404") << "ABCDA";
    QTest::newRow("leading spaces stay") << QByteArray::fromHex("820044") << "  AD";
    QTest::newRow("spaces only give an empty text") << QByteArray::fromHex("820820") << QString();
    QTest::newRow("quote and apostrophe") << QByteArray::fromHex("8A7820") << QString::fromUtf8("„’");
}

void TestPackedAscii::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    const QString text = HartProtocol::decodePackedAscii(bytes.constData(), bytes.size());
    QCOMPARE(text, expected);
    // QCOMPARE takes a null and an empty string as equal, so the null result for a text of spaces
    // needs its own check.
    QCOMPARE(text.isNull(), expected.isNull());
}

void TestPackedAscii::refusesCharactersWithoutCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("lower case") << "Tag";
    QTest::newRow("ASCII double quote") << "A\"B";
    // Codes 34 and 39 belong to the typographic marks „ and ’, so the plain ASCII ones have no
    // code.
    QTest::newRow("ASCII apostrophe") << "A'B";
    QTest::newRow("Cyrillic") << QString::fromUtf8("ДАТЧИК");
}

void TestPackedAscii::refusesCharactersWithoutCode()
{
    QFETCH(QString, text);
    QByteArray out(6, '\0');
    QVERIFY(!HartProtocol::encodePackedAscii(text, out.data(), out.size()));
}

void TestPackedAscii::roundTripsWholeAlphabet()
{
    const QString &table = HartProtocol::packedAsciiTable();
    QCOMPARE(table.size(), 64);
    // 64 characters fit 48 bytes; the trailing "?" keeps the space at code 32 from being trimmed.
    QByteArray out(48, '\0');
    QVERIFY(HartProtocol::encodePackedAscii(table, out.data(), out.size()));
    QCOMPARE(HartProtocol::decodePackedAscii(out.constData(), out.size()), table);
    QCOMPARE(table.at(34), QChar(0x201E));
    QCOMPARE(table.at(39), QChar(0x2019));
}

void TestPackedAscii::reverseBytes()
{
    QByteArray bytes = QByteArray::fromHex("01020304");
    HartProtocol::reverseBytes(bytes.data(), 4);
    QCOMPARE(bytes, QByteArray::fromHex("04030201"));
    // Only the first three bytes turn round, 04 03 02 to 02 03 04, and the fourth stays.
    HartProtocol::reverseBytes(bytes.data(), 3);
    QCOMPARE(bytes, QByteArray::fromHex("02030401"));
    HartProtocol::reverseBytes(bytes.data(), 0);
    QCOMPARE(bytes, QByteArray::fromHex("02030401"));
}

QTEST_GUILESS_MAIN(TestPackedAscii)
#include "tst_packedascii.moc"
