#pragma once

#include "tab.h"

// The page of the program settings and the port list. For now its title only.
class TabSettings : public Tab
{
    Q_OBJECT

public:
    explicit TabSettings(QWidget *parent);
};
