/*
 * Sets only the model and maker names; the base does the rest.
 */
#include "devicetrela.h"

DeviceTrelA::DeviceTrelA()
{
    modelName = QStringLiteral("ТРЕЛ А-H");
    makerName = QStringLiteral("КАВТОН");
}
