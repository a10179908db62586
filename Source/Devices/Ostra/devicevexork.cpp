/*
 * Sets the two identity strings after the base constructor has run.
 */
#include "devicevexork.h"

DeviceVexorK::DeviceVexorK()
{
    modelName = QStringLiteral("КВЕНТ-К");
    makerName = QStringLiteral("КАВТОН");
}
