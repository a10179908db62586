#include "simzild.h"

SimulatedDevice SimZild::device(int pollingAddress, quint16 deviceType, quint32 deviceId)
{
    return SimSingleInput::device(pollingAddress, deviceType, deviceId);
}

QHash<int, SimHandler> SimZild::handlers()
{
    return SimSingleInput::handlers();
}
