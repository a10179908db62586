#pragma once

#include "htreemodelitem.h"

// One row of the port list.
class ModelPortsItem : public HTreeModelItem
{
public:
    explicit ModelPortsItem(HTreeModelItem *parent) : HTreeModelItem(parent) {}

    bool check = false;
    QString portName;
    // Description, one blank, serial number.
    QString details;
    // The user's name of the port, else its port name.
    QString displayName;
};
