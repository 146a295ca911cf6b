#include "host/audio/PieceMemory.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

// Natively the pool below; not under AddressSanitizer, which watches heap memory only: there
// the pieces come from the heap, so that a piece overrun is still caught.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CALVENTO_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(CALVENTO_ADDRESS_SANITIZER)
#define CALVENTO_PIECE_POOL 1
#include <sys/mman.h>
#endif

namespace calvento::host
{
namespace
{

constexpr std::size_t kAlignment = 64;

std::size_t RoundUp(std::size_t value, std::size_t step)
{
    return (value + step - 1) / step * step;
}

#if defined(CALVENTO_PIECE_POOL)

constexpr std::size_t kRegionBytes = std::size_t{2} << 20; // one huge page

// Whole huge pages, aligned to one, which the system is asked to back with huge pages (a hint:
// without them the mapping is plain memory). Null when the system gives no memory.
char* MapRegion(std::size_t bytes)
{
    const std::size_t span = bytes + kRegionBytes;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = RoundUp(start, kRegionBytes);
    const std::uintptr_t end = aligned + bytes;
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (start + span > end)
        munmap(reinterpret_cast<void*>(end), start + span - end);
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

// The process's regions and the pieces taken from them, first fit. A region that empties is
// kept when it is the only empty one (the next render takes its pieces from it again).
class PiecePool
{
public:
    // Never destroyed: a piece may be given back while static objects are destroyed.
    static PiecePool& Instance()
    {
        static PiecePool* pool = new PiecePool;
        return *pool;
    }

    // `bytes` (a multiple of kAlignment) from a region; null when no region can be had.
    void* take(std::size_t bytes)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (bytes <= kRegionBytes)
        {
            for (Region& region : mRegions)
            {
                if (void* piece = region.take(bytes))
                    return piece;
            }
        }
        Region region;
        region.bytes = RoundUp(bytes, kRegionBytes);
        region.base = MapRegion(region.bytes);
        if (region.base == nullptr)
            return nullptr;
        mRegions.push_back(std::move(region));
        return mRegions.back().take(bytes);
    }

    // Gives `piece` back; false when it came from no region.
    bool give(void* piece)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (std::size_t i = 0; i < mRegions.size(); ++i)
        {
            Region& region = mRegions[i];
            if (!region.give(static_cast<char*>(piece)))
                continue;
            if (region.used.empty() && (region.bytes > kRegionBytes || emptyRegions() > 1))
            {
                munmap(region.base, region.bytes);
                mRegions.erase(mRegions.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return true;
        }
        return false;
    }

private:
    struct Region
    {
        char* base = nullptr;
        std::size_t bytes = 0;
        std::vector<std::pair<std::size_t, std::size_t>> used; // [begin, end), by begin

        void* take(std::size_t size)
        {
            std::size_t free = 0;
            auto at = used.begin();
            for (; at != used.end() && at->first - free < size; ++at)
                free = at->second;
            if (bytes - free < size)
                return nullptr;
            used.insert(at, {free, free + size});
            return base + free;
        }
        bool give(char* piece)
        {
            if (piece < base || piece >= base + bytes)
                return false;
            const auto offset = static_cast<std::size_t>(piece - base);
            for (auto at = used.begin(); at != used.end(); ++at)
            {
                if (at->first == offset)
                {
                    used.erase(at);
                    return true;
                }
            }
            return false;
        }
    };

    std::size_t emptyRegions() const
    {
        std::size_t empty = 0;
        for (const Region& region : mRegions)
            empty += region.used.empty() ? 1 : 0;
        return empty;
    }

    std::mutex mMutex;
    std::vector<Region> mRegions;
};

// A smaller piece (a short file's) is not worth a region: a huge page is 2 MiB to clear.
constexpr std::size_t kSmallestPooled = 64 * 1024;

void* TakePiece(std::size_t bytes)
{
    return bytes < kSmallestPooled ? nullptr : PiecePool::Instance().take(bytes);
}

bool GivePiece(void* piece)
{
    return PiecePool::Instance().give(piece);
}

#else

void* TakePiece(std::size_t)
{
    return nullptr;
}

bool GivePiece(void*)
{
    return false;
}

#endif

} // namespace

PieceBuffer::PieceBuffer(std::size_t bytes)
{
    reserve(bytes);
}

PieceBuffer::~PieceBuffer()
{
    release();
}

PieceBuffer::PieceBuffer(PieceBuffer&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)), mSize(std::exchange(other.mSize, 0))
{
}

PieceBuffer& PieceBuffer::operator=(PieceBuffer&& other) noexcept
{
    if (this != &other)
    {
        release();
        mData = std::exchange(other.mData, nullptr);
        mSize = std::exchange(other.mSize, 0);
    }
    return *this;
}

void PieceBuffer::reserve(std::size_t bytes)
{
    if (bytes <= mSize)
        return;
    release();
    if (bytes > std::numeric_limits<std::size_t>::max() / 2)
        throw std::bad_alloc();
    const std::size_t size = RoundUp(bytes, kAlignment);
    void* piece = TakePiece(size);
    if (piece == nullptr)
        piece = ::operator new (size, std::align_val_t{kAlignment});
    mData = piece;
    mSize = size;
}

void PieceBuffer::release()
{
    if (mData != nullptr && !GivePiece(mData))
        ::operator delete (mData, std::align_val_t{kAlignment});
    mData = nullptr;
    mSize = 0;
}

} // namespace calvento::host
