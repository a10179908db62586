#pragma once

#include <QColor>
#include <QString>
#include <QVector>
#include <array>

// The stored drawing of one graph variable: one "m" (and "i") entry of graphic.ini.
struct ModelGraphicConfigEntry
{
    // The ranges the graph model can show: "не отображать" and five graphs, the widths the
    // editor offers (0 draws a hairline), 0 to 9 decimals.
    static constexpr quint8 maxGraph = 5;
    static constexpr quint8 maxWidth = 5;
    static constexpr quint8 maxFormat = 9;

    quint8 graph = 1;
    QRgb color = QColor(Qt::green).rgba();
    quint8 width = 2;
    quint8 format = 7;
    QString description;
    // False when the file held no drawing that could be read for the variable: it keeps its own.
    bool stored = true;

    // Seven bytes as 14 lower-case hexadecimal characters: graph, width, the colour's blue, green,
    // red and alpha, format. The description is stored apart.
    QString toText() const;
    // Only 14 hexadecimal characters are a drawing; false for any other text, which changes
    // nothing. The description is left alone.
    bool fromText(const QString &text);
    // A field put back to its default.
    struct Mended
    {
        QString field;
        int stored;
        int taken;
    };
    // Puts a graph, width or format outside its range back to its default, and says which.
    QVector<Mended> defaultOutOfRange();

    bool operator==(const ModelGraphicConfigEntry &other) const
    {
        return graph == other.graph && color == other.color && width == other.width &&
               format == other.format && description == other.description;
    }
};

// One device's five variables, by kind: loop current, PV, SV, TV, QV.
using ModelGraphicConfigRow = std::array<ModelGraphicConfigEntry, 5>;
