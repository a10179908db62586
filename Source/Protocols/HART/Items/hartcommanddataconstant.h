#pragma once

#include "hartcommanddata.h"

// A fixed byte: requests carry it, replies must repeat it.
class HartCommandDataConstant : public HartCommandData
{
public:
    HartCommandDataConstant(quint8 value, int bitOffset, int bitLength);
    explicit HartCommandDataConstant(const HartCommandData &record);

    bool write(HartRequest &request) override;
    bool read(const HartResponse &response, const HartCommand &command) override;
};
