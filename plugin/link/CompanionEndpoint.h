#pragma once

// Where a link finds the companion application: the product's fixed endpoint on the local
// machine unless a test names another.

#include "plugin/protocol/CompanionAddress.h"

#include <string>

namespace calvento
{

struct CompanionEndpoint
{
    std::string host = kCompanionHost;
    std::string service = kCompanionService; // a port number or service name
};

} // namespace calvento
