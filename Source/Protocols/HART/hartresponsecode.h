#pragma once

#include <QList>
#include <QString>

// One response-code text: what a device's answer code means and whether the command failed.
struct HartResponseCode
{
    enum Kind : quint8
    {
        Success = 0,
        Error = 1,
        Warning = 2
    };

    quint8 code = 0;
    quint8 kind = Success;
    QString text;
};

// Every response-code list derives the kind from the code alone: 0 succeeds, 8, 14 and 30
// are warnings, any other code is an error.
quint8 hartResponseCodeKind(quint8 code);

// The application-wide fallback list. Filled once in the GUI thread before any port thread
// starts; afterwards the port threads read it without a lock, so nothing may change it.
const QList<HartResponseCode> &defaultResponseCodes();
void initDefaultResponseCodes();
void fillDefaultResponseCodes(QList<HartResponseCode> &list);

// Lists for the universal and the common-practice commands, keyed by the full 16-bit command
// number (commands above 255 travel inside command 31 and have lists of their own). Every call
// builds a new list from constant data, so port threads may call them at the same time.
// An empty list means the table has nothing for that command.
QList<HartResponseCode> universalResponseCodeList(quint16 command);
QList<HartResponseCode> commonPracticeResponseCodeList(quint16 command);
