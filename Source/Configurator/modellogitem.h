#pragma once

#include <QString>

// One event-log entry, kept by ModelLog in the GUI thread.
struct ModelLogItem
{
    quint8 level = 0;     // 0 error, 1 success, 2 quiet success, 3 detail, 4 notice
    int time = 0;         // milliseconds since midnight when the GUI thread added it
    int portIndex = -1;   // row in the port model, -1 for none
    int deviceIndex = -1; // polling address, -1 for none
    QString text;
};
