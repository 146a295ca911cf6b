#pragma once

// Memory for the pieces of samples a render moves between its files and the plug-in: a few
// buffers of some hundred KiB each (the input's bytes and floats, the output's floats and
// bytes), every byte of which a long render touches. Fresh memory costs a page fault for each
// 4 KiB page the first time it is touched, and on a virtual machine a fault is dear (about
// 12 us on the machines this was measured on: some 190 faults, over 2 ms, for a mono render's
// pieces). Natively the pieces of 64 KiB and more therefore come from regions of 2 MiB that the
// system is asked to back with huge pages, one fault per region; a region left empty is kept
// for the next render of the process. Smaller pieces (a short file's) come from the heap: a
// huge page is 2 MiB to clear. Where the system has no huge pages the regions are plain memory, and
// on Windows the pieces come from the C++ heap.

#include <cstddef>

namespace calvento::host
{

// One piece's memory: uninitialised, 64-byte aligned, moved but not copied. [any thread]
class PieceBuffer
{
public:
    PieceBuffer() = default;
    // At least `bytes` bytes; std::bad_alloc when they cannot be had.
    explicit PieceBuffer(std::size_t bytes);
    ~PieceBuffer();
    PieceBuffer(PieceBuffer&& other) noexcept;
    PieceBuffer& operator=(PieceBuffer&& other) noexcept;
    PieceBuffer(const PieceBuffer&) = delete;
    PieceBuffer& operator=(const PieceBuffer&) = delete;

    // Makes room for `bytes` bytes; what the buffer held is not kept when it grows.
    void reserve(std::size_t bytes);

    void* data() const { return mData; }
    std::size_t size() const { return mSize; }
    template <typename T> T* as() const { return static_cast<T*>(mData); }

private:
    void release();

    void* mData = nullptr;
    std::size_t mSize = 0;
};

} // namespace calvento::host
