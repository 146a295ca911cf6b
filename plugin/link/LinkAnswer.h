#pragma once

// The answer of one companion exchange: the received pieces in arrival order, one directly
// after the other, always followed by a NUL, and the count of every byte received.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace calvento
{

class LinkAnswer
{
public:
    // Most answer bytes kept. The largest parameters answer (20 tools with 100 presets of 99
    // characters each) takes about 210 KB. Bytes beyond this are counted, not stored.
    static constexpr std::size_t kMaxStored = 256 * 1024;

    LinkAnswer() = default;
    LinkAnswer(const LinkAnswer&) = delete;
    LinkAnswer& operator=(const LinkAnswer&) = delete;

    // The stored answer, NUL-terminated; "" before anything arrived. Valid until the next
    // Append() or Clear().
    const char* Text() const { return mBuffer ? mBuffer.get() : ""; }
    std::size_t Stored() const { return mStored; }
    // Every byte received, stored or not.
    std::uint64_t Received() const { return mReceived; }
    bool Truncated() const { return mReceived > mStored; }
    // True when the exchange's receiving ended with the companion closing the connection in
    // order (not with an error or a time-out), whether or not a byte arrived.
    bool ClosedByPeer() const { return mClosedByPeer; }
    void SetClosedByPeer(bool closed) { mClosedByPeer = closed; }

    // Counts `length` bytes and stores as many of them as fit. Memory grows with the answer,
    // up to kMaxStored + 1 bytes; when it cannot grow, the rest is counted only.
    void Append(const char* piece, std::size_t length);
    // Forgets the answer and frees its memory.
    void Clear();

private:
    bool Reserve(std::size_t needed);

    std::unique_ptr<char[]> mBuffer;
    std::size_t mCapacity = 0; // bytes of mBuffer, the NUL included
    std::size_t mStored = 0;
    std::uint64_t mReceived = 0;
    bool mClosedByPeer = false;
};

} // namespace calvento
