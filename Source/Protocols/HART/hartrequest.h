#pragma once

#include "hartpackage.h"

// Request data written by a command's items, then the whole frame once the protocol wrapped it.
class HartRequest : public HartPackage
{
public:
    ~HartRequest() override = default;
};
