#pragma once

// The parameters query: asks the companion application what it offers and fills
// AppCapabilities from its answer.

#include "plugin/link/AppCapabilities.h"
#include "plugin/link/CompanionLink.h"

#include <chrono>

namespace calvento
{

// The query as it crosses the socket, line feed included.
constexpr const char kParametersRequest[] = "{request:\"parameters\"}\n";

// [host UI thread, blocking until the companion closes the connection or `answerWait`, a
// deadline on the whole exchange, has passed] Sets queryOk and status (kStatusQueryRunning),
// clears toolCount, the preset counts and the version, and exchanges kParametersRequest through
// `link`, stopping on a socket failure. When the exchange fails, status becomes the failed
// step's code (kStatusQueryStartup to kStatusQueryReceive), queryOk false, nothing else changes
// and the result is false. Otherwise the answer is read with ParseCapabilitiesAnswer at
// `sampleRate` (the host's, in Hz) and the result is true: an answer that arrived never fails
// the query.
bool QueryCapabilities(const CompanionLink& link, float sampleRate, AppCapabilities& record,
                       std::chrono::milliseconds answerWait = CompanionLink::kQueryAnswerWait);

} // namespace calvento
