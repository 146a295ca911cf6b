#pragma once

// Reads the companion application's answer to the parameters query, for example
//   {"version":"2.1","tools":["A","B"],"presets":[["a1","a2"],["b1"]],"rangeMax":20000}
// into AppCapabilities. The answer is not read as JSON: the reader looks for fixed byte
// sequences, each key at its first occurrence in the answer, so keys may come in any order and
// no blank may stand inside a key or a separator. Names have no escapes and cannot hold the
// separators.
//
//   "version":"  the version, up to the next "
//   "tools":["   tool names separated by ",", the list ending at the first "] after the key
//   "presets":[[ preset groups separated by ],[, the list ending at the first ]] after the
//                key; group i belongs to tool i. In a group the names start after its first ",
//                are separated by "," and the last one ends at the next "; a group without
//                any " has no names
//   "rangeMax":  a number up to the next }, read like strtod in the "C" locale whatever
//                locale the host has set (leading blanks skipped, reading stops where the
//                number cannot go on, no number gives 0), then rounded to float
//
// What an incomplete or oversized answer gives (the record keeps what was found; a reply
// never fails the query):
// - A key that is missing leaves its field empty: no version, no tools, no presets. A missing
//   "rangeMax": (or its }) keeps the record's rangeMax, still limited to half the sample rate.
// - A value whose end is missing is dropped, never guessed from the answer's end: a version
//   without its closing " stays empty; a list without its end keeps the items closed by a
//   separator and drops the open last one (a tools list without "] keeps the names followed
//   by ","; a presets list without ]] keeps the groups followed by ],[ and gives the open
//   last group no names at all, not even those followed by ","); the last name of a group
//   without its closing " is dropped.
// - The first kMaxTools tools and groups and the first kMaxPresets names of a group are kept;
//   the rest is skipped. A group's length in bytes is not limited otherwise.
// - A name longer than kNameSize - 1 bytes, or a version longer than kVersionSize - 1, is cut
//   to fit, back to the start of a UTF-8 character so that no character is split.
// - A rangeMax that reads as NaN counts as no number (0); above half the sample rate it is
//   half the sample rate (computed in single precision).

#include "plugin/link/AppCapabilities.h"

#include <cstddef>

namespace calvento
{

// [any thread] Fills `record` from the `length` bytes at `answer` (no NUL needed; a NUL byte is
// an ordinary byte). Clears toolCount, every presetCounts entry and version first; tool and
// preset name slots at or beyond the counts keep whatever they held. queryOk and status are
// left as they are. Reads nothing outside the answer and writes nothing outside the slots.
void ParseCapabilitiesAnswer(const char* answer, std::size_t length, float sampleRate,
                             AppCapabilities& record);

// The number at the start of [first, last), read like strtod in the "C" locale.
double ReadAnswerNumber(const char* first, const char* last);

} // namespace calvento
