#pragma once

#include <QList>

class HParameter;

// Parameters that go with a key parameter: read with it while unread (ensure-init) or read back
// after it is written (ensure-read-on-write).
struct HartEnsureEntry
{
    HParameter *parameter = nullptr;
    QList<HParameter *> parameters;
};
