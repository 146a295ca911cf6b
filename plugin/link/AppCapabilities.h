#pragma once

// What the companion application offers, as its answer to the parameters query reports it,
// plus the editor's link status. A plain record of fixed-size slots: names are NUL-terminated
// byte strings cut to the slot, counts never exceed the slots. A new record has no tools and
// no presets; the name slots are not cleared (a value-initialized record, `AppCapabilities{}`,
// has them zeroed), since only the slots below the counts are ever read. It takes about 200 KB:
// keep it in an object, not on a stack.

#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"

#include <cstddef>

namespace calvento
{

struct AppCapabilities
{
    static constexpr int kMaxTools = kToolCount;          // tool slots (and preset groups kept)
    static constexpr int kMaxPresets = 100;               // preset slots per tool
    static constexpr std::size_t kVersionSize = 20;       // bytes, the NUL included
    static constexpr std::size_t kNameSize = 100;         // bytes per name slot, the NUL included
    static constexpr float kUnqueriedRangeMax = 96000.0f; // Hz, before a query has answered

    char version[kVersionSize] = {};
    int toolCount = 0;                    // 0 to kMaxTools
    char toolNames[kMaxTools][kNameSize]; // meaningful below toolCount
    int presetCounts[kMaxTools] = {};     // each 0 to kMaxPresets; meaningful below toolCount
    char presetNames[kMaxTools][kMaxPresets][kNameSize]; // below presetCounts
    float rangeMax = kUnqueriedRangeMax; // Hz; at most half the sample rate after a query
                                         // that reached the companion
    bool queryOk = false;                // true while the query has not failed
    int status = kStatusQueryRunning;    // kStatusQueryRunning, or the failed step's code
};

} // namespace calvento
