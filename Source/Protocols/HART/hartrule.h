#pragma once

#include <functional>

class HParameter;

// A reference or user-change rule of a device: what to do when the parameter was read or edited.
struct HartRule
{
    HParameter *parameter = nullptr; // not owned; a null parameter never matches
    std::function<void()> function;  // a rule without a function is skipped
};
