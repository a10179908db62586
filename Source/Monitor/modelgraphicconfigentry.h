#pragma once

#include <QColor>
#include <QString>
#include <array>

// The stored drawing of one graph variable: one "m" (and "i") entry of graphic.ini.
struct ModelGraphicConfigEntry
{
    quint8 graph = 1;
    QRgb color = QColor(Qt::green).rgba();
    quint8 width = 2;
    quint8 format = 7;
    QString description;

    // Seven bytes as 14 lower-case hexadecimal characters: graph, width, the colour's blue, green,
    // red and alpha, format. The description is stored apart.
    QString toText() const;
    // A text too short for a byte reads that byte as 0; the description is left alone.
    void fromText(const QString &text);

    bool operator==(const ModelGraphicConfigEntry &other) const
    {
        return graph == other.graph && color == other.color && width == other.width &&
               format == other.format && description == other.description;
    }
};

// One device's five variables, by kind: loop current, PV, SV, TV, QV.
using ModelGraphicConfigRow = std::array<ModelGraphicConfigEntry, 5>;
