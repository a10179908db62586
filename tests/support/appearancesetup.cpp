/*
 * Creates the shared objects one after another and rebuilds the style last, when fonts and icons
 * exist.
 */
#include "appearancesetup.h"

#include "appfonts.h"
#include "appicons.h"
#include "appstyle.h"
#include "commontexts.h"
#include "settings.h"

void setupAppearance()
{
    CommonTexts::create();
    Settings::create();
    AppStyle::create();
    AppFonts::create();
    AppIcons::create();
    AppStyle::instance()->rebuildStyle();
}
