/*
 * Gives a DeviceZild its model and maker names, nothing else.
 */
#include "devicezilda.h"

DeviceZildA::DeviceZildA()
{
    modelName = QStringLiteral("ЗИЛД А-H");
    makerName = QStringLiteral("КАВТОН");
}
