/*
 * Gives the shared DeviceZolt setup the model name ЗОЛТ-Б.
 */
#include "devicezoltb.h"

DeviceZoltB::DeviceZoltB()
{
    modelName = QStringLiteral("ЗОЛТ-Б");
}
