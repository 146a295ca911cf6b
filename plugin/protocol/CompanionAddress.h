#pragma once

// Where the companion application listens: a TCP port on the local machine, fixed by the
// product.

#include <cstdint>

namespace calvento
{

constexpr std::uint16_t kCompanionPort = 51121;
// The same port as the service name that address resolution takes.
constexpr const char kCompanionService[] = "51121";
constexpr const char kCompanionHost[] = "localhost";

namespace detail
{
constexpr std::uint32_t PortOfService(const char* text, std::uint32_t value = 0)
{
    return *text == '\0' ? value : PortOfService(text + 1, value * 10 + (*text - '0'));
}
} // namespace detail
static_assert(detail::PortOfService(kCompanionService) == kCompanionPort,
              "the service name spells the port");

} // namespace calvento
