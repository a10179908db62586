/*
 * Resolves each row of response codes when it is added, so that a later lookup just returns the
 * finished row.
 */
#include "deviceresponsetable.h"

#include <QtGlobal>

DeviceResponseTable::DeviceResponseTable(const QList<HartResponseCode> &shared) : m_shared(shared) {}

void DeviceResponseTable::add(std::initializer_list<quint16> commands, const QVector<Entry> &entries)
{
    QList<HartResponseCode> row;
    for (const Entry &entry : entries) {
        // An entry with text is taken as it stands, even when the shared table has its code; a
        // bare code takes the first shared match.
        if (!entry.text.isEmpty()) {
            row.append({entry.code, entry.kind, entry.text});
            continue;
        }
        bool found = false;
        for (const HartResponseCode &shared : m_shared) {
            if (shared.code == entry.code) {
                row.append(shared);
                found = true;
                break;
            }
        }
        if (!found)
            qWarning("DeviceResponseTable: no shared text for response code %d", entry.code);
    }
    for (quint16 command : commands)
        m_rows.insert(command, row);
}

QList<HartResponseCode> DeviceResponseTable::codes(quint16 command) const
{
    return m_rows.value(command);
}
