/*
 * Puts WSAStartup and WSACleanup behind one mutex, made on first use, so that two threads using
 * these functions never run them at once.
 */
#include "platform/net/WinsockLibrary.h"

#include <mutex>

#include <winsock2.h>

namespace calvento::net
{
namespace
{

std::mutex& LibraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

int StartWinsock(std::uint16_t version)
{
    std::lock_guard<std::mutex> lock(LibraryMutex());
    WSADATA data;
    return ::WSAStartup(version, &data);
}

void StopWinsock()
{
    std::lock_guard<std::mutex> lock(LibraryMutex());
    ::WSACleanup();
}

} // namespace calvento::net
