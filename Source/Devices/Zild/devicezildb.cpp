/*
 * Gives a DeviceZild its model and maker names, nothing else.
 */
#include "devicezildb.h"

DeviceZildB::DeviceZildB()
{
    modelName = QStringLiteral("ЗИЛД Б-H");
    makerName = QStringLiteral("КАВТОН");
}
