#pragma once

#include "hartresponsecode.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>
#include <initializer_list>

// The response-code texts of a device model's own commands, as the models list them: a table of
// texts shared by many commands, and per command a row of entries, each a bare code (taking the
// shared text), a code with a text of its own, or a code with its own kind and text. The kind of an
// entry with a text but no kind follows from the code (hartResponseCodeKind); an explicit kind lets
// one model log a code as a notice where the code range would make it an error (code 33 to the
// factory save and restore needs none: HartDeviceCommon makes it a notice on every model).
// A model builds its table once and answers HartDevice::deviceResponseCodes from it:
//
//     static const DeviceResponseTable table = [] {
//         DeviceResponseTable t({{2, 1, "Invalid Selection"}, {16, 1, "Доступ ограничен"}});
//         t.add({128, 130}, {2, 16, {9, "Incorrect Alarm Mask"}});
//         t.add({190}, {{33, HartResponseCode::Warning, "Delayed Response Initiated"}});
//         return t;
//     }();
class DeviceResponseTable
{
public:
    struct Entry
    {
        Entry(int code) : code(quint8(code)) {}
        Entry(int code, const char *text)
            : code(quint8(code)), kind(hartResponseCodeKind(quint8(code))), text(QString::fromUtf8(text))
        {
        }
        Entry(int code, HartResponseCode::Kind kind, const char *text)
            : code(quint8(code)), kind(kind), text(QString::fromUtf8(text))
        {
        }

        quint8 code;
        quint8 kind = HartResponseCode::Error;
        QString text; // empty: the shared text of the code
    };

    explicit DeviceResponseTable(const QList<HartResponseCode> &shared = {});

    // Gives every listed command the same row; a command added twice keeps the later row.
    void add(std::initializer_list<quint16> commands, const QVector<Entry> &entries);
    // The entries of the command in row order; empty for a command the table does not know. A bare
    // code the shared table lacks is left out (with a warning on the debug output).
    QList<HartResponseCode> codes(quint16 command) const;

private:
    QList<HartResponseCode> m_shared;
    QHash<quint16, QList<HartResponseCode>> m_rows;
};
