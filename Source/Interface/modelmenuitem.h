#pragma once

#include "htreemodelitem.h"

class HartMenu;

// A row of the device menu tree: one menu, numbered in depth-first order (the number is its key).
class ModelMenuItem : public HTreeModelItem
{
public:
    explicit ModelMenuItem(HTreeModelItem *parent) : HTreeModelItem(parent) {}

    int number = -1;
    HartMenu *menu = nullptr;
};
