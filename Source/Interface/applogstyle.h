#pragma once

#include "logstyle.h"

// The event log's look taken from the program's appearance: scheme colours, scaled fonts and
// the status icons. Reads the appearance objects at every call, so it follows scheme and font
// changes.
class AppLogStyle : public LogStyle
{
public:
    QIcon levelIcon(quint8 level) const override;
    QColor errorColor() const override;
    QColor successColor() const override;
    QFont mainFont() const override;
    QFont emphasisFont() const override;
};
