/*
 * Holds the table of render settings and puts a case into words for failure messages. The table is
 * built once and handed out by reference, so callers share the same cases and can refer to them
 * without copying.
 */
#include "host/validate/RenderCases.h"

namespace calvento::host::validate
{

// The first case of the table reads "6 tool(s) with plain names offered, tool 1 preset 0, band
// off, 1 channel(s), blocks of 1000, separate buffers".
std::string RenderCase::describe() const
{
    std::string text = DescribeOffer(offeredTools, offerKind) + " offered, ";
    if (on.empty())
        text += "none on";
    for (size_t i = 0; i < on.size(); ++i)
        text += (i == 0 ? "tool " : ", tool ") + std::to_string(on[i].tool) + " preset " +
                std::to_string(on[i].preset);
    text += band ? ", band " + std::to_string(low) + " to " + std::to_string(high) + " Hz"
                 : ", band off";
    text += ", " + std::to_string(channels) + " channel(s), blocks of";
    for (const int size : blocks.sizes)
        text += " " + std::to_string(size);
    text += blocks.inPlace ? ", in place" : ", separate buffers";
    return text;
}

// Position matters: the render check takes the first case as the base of its renders without a
// companion and the second for its repeated ones. Tools must lie within the offer and presets
// within the tool's count. The first case's 2123 frames in blocks of 1000 end in a block of 123.
const std::vector<RenderCase>& RenderCases()
{
    // Preset counts (PeerOffer.cpp): plain tool t has 1 + t % 4; non-ASCII tool t has 0, 100,
    // 12, 1, 100 or 37 for t % 6 = 0 to 5.
    static const std::vector<RenderCase> kCases = {
        {6, OfferKind::Plain, {{1, 0}}, false, 0, 0, 1, {{1000}, false}, 2123},
        {6,
         OfferKind::Plain,
         {{2, 2}, {6, 2}},
         true,
         100,
         12000,
         2,
         {{512, 700, 64, 1000}, true},
         2050},
        {20,
         OfferKind::Foreign,
         {{7, 57}, {13, 99}, {19, 10}, {20, 11}},
         false,
         0,
         0,
         3,
         {{4096}, false},
         4097},
        {12,
         OfferKind::Long,
         {{11, 3}, {12, 0}},
         true,
         1234,
         15000,
         4,
         {{1, 2, 3, 1000, 33}, true},
         1500},
        {20,
         OfferKind::Foreign,
         {{1, 99}, {2, 11},  {3, 0},   {4, 99},  {5, 36},  {6, 0},   {7, 99},
          {8, 11}, {9, 0},   {10, 99}, {11, 36}, {12, 0},  {13, 99}, {14, 11},
          {15, 0}, {16, 99}, {17, 36}, {18, 0},  {19, 99}, {20, 11}},
         true,
         20,
         23000,
         5,
         {{256}, false},
         1800},
        {1, OfferKind::Plain, {{1, 1}}, false, 0, 0, 6, {{999, 1001}, true}, 2500},
        {6,
         OfferKind::Foreign,
         {{5, 36}, {6, 0}, {2, 11}},
         true,
         40,
         96000,
         7,
         {{2048, 17}, false},
         2100},
        {0, OfferKind::Plain, {}, false, 0, 0, 8, {{4096, 100}, true}, 1000},
    };
    return kCases;
}

} // namespace calvento::host::validate
