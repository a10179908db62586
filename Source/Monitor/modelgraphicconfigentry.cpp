/*
 * Packs one drawing into fixed-width hexadecimal text and reads it back, byte for byte in the same
 * order. fromText() checks only the form of the text, so a well-formed entry can still hold
 * numbers beyond their ranges; defaultOutOfRange() is the separate step that mends those.
 */
#include "modelgraphicconfigentry.h"

#include <QByteArray>
#include <QCoreApplication>
#include <cctype>

namespace {
constexpr int textBytes = 7;
} // namespace

QString ModelGraphicConfigEntry::toText() const
{
    QByteArray bytes(textBytes, '\0');
    bytes[0] = char(graph);
    bytes[1] = char(width);
    // The colour little-endian: blue first, alpha last.
    for (int i = 0; i < 4; ++i)
        bytes[2 + i] = char((color >> (8 * i)) & 0xFF);
    bytes[6] = char(format);
    // The default entry (graph 1, width 2, opaque green, format 7) gives "010200ff00ff07".
    return QString::fromLatin1(bytes.toHex());
}

bool ModelGraphicConfigEntry::fromText(const QString &text)
{
    // A cut-off text would read its missing bytes as 0: a format of no decimals rounds the value.
    if (text.size() != 2 * textBytes)
        return false;
    for (const QChar c : text) {
        // fromHex() skips characters that are not hexadecimal, which would shift the later bytes.
        // A non-ASCII character becomes 'x' and so fails here.
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'x'))
            return false;
    }
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    graph = quint8(bytes[0]);
    width = quint8(bytes[1]);
    color = 0;
    for (int i = 0; i < 4; ++i)
        color |= QRgb(quint8(bytes[2 + i])) << (8 * i);
    format = quint8(bytes[6]);
    return true;
}

QVector<ModelGraphicConfigEntry::Mended> ModelGraphicConfigEntry::defaultOutOfRange()
{
    const ModelGraphicConfigEntry defaults;
    QVector<Mended> mended;
    auto mend = [&mended](quint8 &value, quint8 max, quint8 fallback, const char *field) {
        // The values are unsigned, so the upper bound is enough.
        if (value <= max)
            return;
        mended.append({QCoreApplication::translate("ModelGraphic", field), value, fallback});
        value = fallback;
    };
    mend(graph, maxGraph, defaults.graph, "номер графика");
    mend(width, maxWidth, defaults.width, "толщина линии");
    mend(format, maxFormat, defaults.format, "число знаков");
    return mended;
}
