#pragma once

// What a search tries. Taken from the settings where they live (the GUI thread) when the search is
// asked for, and handed to the port thread with the request, so the port thread never reads
// settings the GUI thread may be assigning.
struct HartSearchOptions
{
    // The settings' current choice; only in the thread that assigns them, or while it waits.
    static HartSearchOptions fromSettings();

    int addressLimit = 0; // the highest polling address probed, 0 to 63
    bool singleDevice = true; // stop at the first device found
};
