#pragma once

// The resolve step both socket layers share: ask the system's getaddrinfo with the hints and
// copy each result into an Address, keeping the system's list for freeaddrinfo. A template
// over the system's addrinfo type, so that this header needs no platform header.

#include "platform/net/SocketApi.h"

#include <cstring>
#include <new>

namespace calvento::net
{

// `resolveNative` calls getaddrinfo, `freeNative` freeaddrinfo; `outOfMemory` is the
// platform's code for a list that cannot be made. Returns 0 with `*list` set, or the code.
template <typename Info, typename Resolve, typename Free>
int ResolveAddresses(const char* host, const char* service, const ResolveHints& hints,
                     AddressList** list, Resolve resolveNative, Free freeNative, int outOfMemory)
{
    *list = nullptr;
    Info wanted{};
    wanted.ai_family = hints.family;
    wanted.ai_socktype = hints.socketType;
    wanted.ai_protocol = hints.protocol;
    wanted.ai_flags = hints.flags;
    Info* found = nullptr;
    const int result = resolveNative(host, service, &wanted, &found);
    if (result != 0)
        return result;

    AddressList* made = new (std::nothrow) AddressList;
    if (made == nullptr)
    {
        freeNative(found);
        return outOfMemory;
    }
    made->native = found;
    try
    {
        for (const Info* entry = found; entry != nullptr; entry = entry->ai_next)
        {
            Address address;
            address.family = entry->ai_family;
            address.socketType = entry->ai_socktype;
            address.protocol = entry->ai_protocol;
            address.length = entry->ai_addrlen <= Address::kMaxBytes ? entry->ai_addrlen : 0;
            if (entry->ai_addr != nullptr)
                std::memcpy(address.bytes, entry->ai_addr, address.length);
            made->addresses.push_back(address);
        }
    }
    catch (const std::bad_alloc&)
    {
        freeNative(found);
        delete made;
        return outOfMemory;
    }
    *list = made;
    return 0;
}

} // namespace calvento::net
