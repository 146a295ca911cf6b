#include "tests/support/PortCheck.h"

#include "platform/net/Listener.h"

namespace calvento::test
{

std::string PortInUseMessage(std::uint16_t port)
{
    const PortOwner owner = FindPortOwner(port);
    bool taken = owner.listening;
    if (!taken)
    {
        // Where the system's tables say nothing (or there are none), trying to listen as the
        // companion does is the test.
        net::Listener probe;
        taken = !probe.open(port, false);
    }
    if (!taken)
        return std::string();
    std::string line = "port " + std::to_string(port) + " is already in use";
    if (!owner.program.empty())
        line += " by " + owner.program;
    if (owner.process != 0)
        line += " (process " + std::to_string(owner.process) + ")";
    return line + ": stop it before running these tests";
}

} // namespace calvento::test
