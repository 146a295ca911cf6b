// Windows has no table of listeners that the tests read: the port check tries to listen.

#include "tests/support/PortCheck.h"

namespace calvento::test
{

PortOwner FindPortOwner(std::uint16_t)
{
    return PortOwner();
}

} // namespace calvento::test
