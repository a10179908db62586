/*
 * Sets the transmitter's names; everything else comes from DeviceOstraB.
 */
#include "deviceostrab2.h"

DeviceOstraB2::DeviceOstraB2()
{
    modelName = QStringLiteral("ОСТРА-Б2");
    makerName = QStringLiteral("КАВТОН");
}
