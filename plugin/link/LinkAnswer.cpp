/*
 * Accumulates the pieces of one answer in a growing buffer that stays NUL-terminated. Append
 * counts, caps and copies; Reserve supplies the room for it; Clear returns to the empty state with
 * no memory held.
 */
#include "plugin/link/LinkAnswer.h"

#include <cstring>
#include <new>

namespace calvento
{
namespace
{

constexpr std::size_t kFirstCapacity = 4 * 1024;
constexpr std::size_t kLargestCapacity = LinkAnswer::kMaxStored + 1;

} // namespace

void LinkAnswer::Append(const char* piece, std::size_t length)
{
    // Counted before the limit is applied, so Truncated() can tell when bytes were dropped.
    mReceived += length;
    const std::size_t room = kMaxStored - mStored;
    const std::size_t kept = length < room ? length : room;
    if (kept == 0 || !Reserve(mStored + kept + 1))
        return;
    std::memcpy(mBuffer.get() + mStored, piece, kept);
    mStored += kept;
    mBuffer[mStored] = '\0';
}

void LinkAnswer::Clear()
{
    mBuffer.reset();
    mCapacity = 0;
    mStored = 0;
    mReceived = 0;
    mClosedByPeer = false;
}

bool LinkAnswer::Reserve(std::size_t needed)
{
    if (needed <= mCapacity)
        return true;
    std::size_t grown = mCapacity == 0 ? kFirstCapacity : mCapacity;
    while (grown < needed)
        grown *= 2;
    // Never cuts below `needed`, which Append limits to kMaxStored + 1. Asked for 262145 bytes,
    // doubling reaches 524288 and this brings it back to 262145.
    if (grown > kLargestCapacity)
        grown = kLargestCapacity;
    std::unique_ptr<char[]> bigger(new (std::nothrow) char[grown]);
    if (!bigger)
        return false;
    if (mStored > 0)
        std::memcpy(bigger.get(), mBuffer.get(), mStored);
    bigger[mStored] = '\0';
    mBuffer = std::move(bigger);
    mCapacity = grown;
    return true;
}

} // namespace calvento
