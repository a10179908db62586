/*
 * Gives the shared DeviceZolt setup the model name ЗОЛТ-А.
 */
#include "devicezolta.h"

DeviceZoltA::DeviceZoltA()
{
    modelName = QStringLiteral("ЗОЛТ-А");
}
