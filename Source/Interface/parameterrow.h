#pragma once

#include <QByteArray>
#include <QString>

class HParameter;
class QObject;

// One row of a parameter table: a value, or a text, caption or button the table makes itself.
struct ParameterRow
{
    enum Kind : quint8
    {
        KindParameter = 0,
        KindRebuild = 1,   // a change asks the view to rebuild
        KindReported = 2,  // a change is reported at once (user-change rules, procedure inputs)
        KindText = 3,      // owned read-only caption and text
        KindCaption = 4,   // owned group caption
        KindNote = 5,      // owned caption and text on their own background
        KindHighlighted = 6,
        KindButton = 7     // owned text on a push button in the value column
    };

    // Rows of these kinds own their parameter.
    static bool ownsParameter(quint8 kind)
    {
        return kind == KindText || kind == KindCaption || kind == KindNote || kind == KindButton;
    }

    quint8 kind = KindParameter;
    quint8 mark = 0;
    // Bit 0: the name cell is drawn and works as a button.
    quint8 markBits = 0;
    int key = -1;
    int menuPosition = -1;
    bool ticked = false;
    HParameter *parameter = nullptr;
    QObject *receiver = nullptr;
    QByteArray slot;
    QString captionText;
    QString valueText;
};
