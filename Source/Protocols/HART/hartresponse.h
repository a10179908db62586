#pragma once

#include "hartpackage.h"

// The received bytes from the delimiter on, and the data field of the last accepted reply.
class HartResponse : public HartPackage
{
public:
    ~HartResponse() override = default;

    QByteArray payload;
};
