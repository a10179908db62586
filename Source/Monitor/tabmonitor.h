#pragma once

#include "tab.h"

// The monitor page of the polled values. For now its title only.
class TabMonitor : public Tab
{
    Q_OBJECT

public:
    explicit TabMonitor(QWidget *parent);
};
