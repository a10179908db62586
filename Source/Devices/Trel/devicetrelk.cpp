/*
 * Gives a DeviceTrelAX its own model and maker names.
 */
#include "devicetrelk.h"

DeviceTrelK::DeviceTrelK()
{
    modelName = QStringLiteral("ТРЕЛ К");
    makerName = QStringLiteral("КАВТОН");
}
