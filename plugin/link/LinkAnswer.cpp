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

void LinkAnswer::append(const char* piece, std::size_t length)
{
    received_ += length;
    const std::size_t room = kMaxStored - stored_;
    const std::size_t kept = length < room ? length : room;
    if (kept == 0 || !reserve(stored_ + kept + 1))
        return;
    std::memcpy(buffer_.get() + stored_, piece, kept);
    stored_ += kept;
    buffer_[stored_] = '\0';
}

void LinkAnswer::clear()
{
    buffer_.reset();
    capacity_ = 0;
    stored_ = 0;
    received_ = 0;
}

bool LinkAnswer::reserve(std::size_t needed)
{
    if (needed <= capacity_)
        return true;
    std::size_t grown = capacity_ == 0 ? kFirstCapacity : capacity_;
    while (grown < needed)
        grown *= 2;
    if (grown > kLargestCapacity)
        grown = kLargestCapacity;
    std::unique_ptr<char[]> bigger(new (std::nothrow) char[grown]);
    if (!bigger)
        return false;
    if (stored_ > 0)
        std::memcpy(bigger.get(), buffer_.get(), stored_);
    bigger[stored_] = '\0';
    buffer_ = std::move(bigger);
    capacity_ = grown;
    return true;
}

} // namespace calvento
