// The listener on a port from Linux's /proc: /proc/net/tcp and tcp6 give the listening
// socket's inode, a process's /proc/<pid>/fd entry "socket:[inode]" gives its owner. Other
// systems (no /proc/net) report nothing, and the port check tries to listen instead.

#include "tests/support/PortCheck.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace calvento::test
{
namespace
{

constexpr const char* kListenState = "0A";

// Adds the inodes of the sockets that listen on `port` in one of /proc/net's tables.
void listeningInodes(const char* table, std::uint16_t port, std::vector<std::string>& inodes)
{
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // the column titles
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode))
            continue;
        const std::size_t colon = local.rfind(':');
        if (colon == std::string::npos || state != kListenState)
            continue;
        if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port)
            inodes.push_back(inode);
    }
}

std::string readLink(const std::string& path)
{
    char target[256];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// The program's name: its first argument without the folder, else the kernel's short name.
std::string programName(const std::string& process)
{
    std::ifstream cmdline("/proc/" + process + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(cmdline, first, '\0');
    if (first.empty())
    {
        std::ifstream comm("/proc/" + process + "/comm");
        std::getline(comm, first);
        return first;
    }
    const std::size_t slash = first.rfind('/');
    return slash == std::string::npos ? first : first.substr(slash + 1);
}

bool isNumber(const char* text)
{
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text)
    {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// Finds the process holding one of the sockets; false when none that may be looked at does.
bool findHolder(const std::vector<std::string>& inodes, PortOwner& owner)
{
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr)
        return false;
    bool found = false;
    while (!found)
    {
        const dirent* process = ::readdir(processes);
        if (process == nullptr)
            break;
        if (!isNumber(process->d_name))
            continue;
        const std::string fdFolder = std::string("/proc/") + process->d_name + "/fd";
        DIR* descriptors = ::opendir(fdFolder.c_str());
        if (descriptors == nullptr)
            continue; // another user's process
        while (!found)
        {
            const dirent* descriptor = ::readdir(descriptors);
            if (descriptor == nullptr)
                break;
            const std::string target = readLink(fdFolder + "/" + descriptor->d_name);
            for (const std::string& inode : inodes)
            {
                if (target == "socket:[" + inode + "]")
                {
                    owner.program = programName(process->d_name);
                    owner.process = std::strtol(process->d_name, nullptr, 10);
                    found = true;
                }
            }
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
    return found;
}

} // namespace

PortOwner FindPortOwner(std::uint16_t port)
{
    PortOwner owner;
    std::vector<std::string> inodes;
    listeningInodes("/proc/net/tcp", port, inodes);
    listeningInodes("/proc/net/tcp6", port, inodes);
    owner.listening = !inodes.empty();
    if (owner.listening)
        findHolder(inodes, owner);
    return owner;
}

} // namespace calvento::test
