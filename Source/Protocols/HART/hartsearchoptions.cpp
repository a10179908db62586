/*
 * Copies the search settings into a plain value; without a settings object, address 0 and a single
 * device remain.
 */
#include "hartsearchoptions.h"

#include "settings.h"

HartSearchOptions HartSearchOptions::fromSettings()
{
    HartSearchOptions options;
    if (const Settings *settings = Settings::instance()) {
        options.addressLimit = settings->searchAddressLimit();
        options.singleDevice = settings->isSearchSingleDevice();
    }
    return options;
}
