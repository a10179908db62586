/*
 * Maps log levels to status icons and forwards colour and font requests to the shared appearance
 * objects, which must exist before the first call.
 */
#include "applogstyle.h"

#include "appfonts.h"
#include "appicons.h"
#include "appstyle.h"

QIcon AppLogStyle::levelIcon(quint8 level) const
{
    const AppIcons *icons = AppIcons::instance();
    switch (level) {
    case 1:
    case 2:
        return icons->icon(AppIcons::iconSuccess);
    case 3:
        return icons->icon(AppIcons::iconInfo);
    case 4:
        return icons->icon(AppIcons::iconWarning);
    // Level 0 and levels from 5 up end here, so an unlisted level shows as an error.
    default:
        return icons->icon(AppIcons::iconError);
    }
}

QColor AppLogStyle::errorColor() const
{
    return AppStyle::instance()->color(10);
}

QColor AppLogStyle::successColor() const
{
    return AppStyle::instance()->color(11);
}

QFont AppLogStyle::mainFont() const
{
    return AppFonts::instance()->mainFont();
}

QFont AppLogStyle::emphasisFont() const
{
    return AppFonts::instance()->boldFont();
}
