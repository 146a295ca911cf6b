#pragma once

// Why a channel's audio passed through, where the status code alone does not say enough: all
// exchange files in use (kStatusCreateFile), a selection too long for one exchange file
// (kStatusFinishFile), no answer (kStatusProcessReceive: the deadline ran out, or the
// connection ended early).

#include <cstdint>
#include <string>

namespace calvento::host
{

// The frames of one channel an exchange file holds at most: its 32-bit sizes count the
// 36 header bytes after the first 8 and 4 bytes per frame.
constexpr int64_t kMaxExchangeFrames = (int64_t{0xFFFFFFFF} - 36) / 4;

// A sentence that follows the status's meaning, or empty when there is nothing to add.
// `frames` and `sampleRate` describe the channel's selection; `waitedMs` and `deadlineMs` the
// wait on the companion's answer (-1 unknown).
std::string PassThroughReason(int statusCode, int64_t frames, int sampleRate, int64_t waitedMs = -1,
                              int64_t deadlineMs = -1);

// Whether PassThroughReason's sentence says all the status's meaning says, and more: it then
// stands in its place.
bool ReasonReplacesMeaning(int statusCode);

// "6 h 12 min", "45 min", "30 s": a duration in words.
std::string DurationWords(int64_t seconds);

} // namespace calvento::host
