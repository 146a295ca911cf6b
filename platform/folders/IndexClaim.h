#pragma once

// An exclusive claim on the lowest free index of a family of files in one folder, so that
// renders running at the same time (in one process or in several) each work on their own
// exchange file. The claim is an OS lock on a lock file "<folder>/<stem><index>.lock": it
// lasts until Release, destruction or the end of the process (a crashed process leaves no
// claim behind). Not thread-safe itself: one claim object belongs to one render processor.

#include <cstdint>
#include <string>

namespace calvento
{

class IndexClaim
{
public:
    // Indices tried by Claim: 0 to kMaxIndex - 1.
    static constexpr int kMaxIndex = 64;

    IndexClaim() = default;
    ~IndexClaim();
    IndexClaim(const IndexClaim&) = delete;
    IndexClaim& operator=(const IndexClaim&) = delete;

    // Releases any claim held, then claims the lowest index whose lock is free. Returns false
    // when no index below kMaxIndex could be claimed (all taken, or the folder is not
    // writable); nothing is held then.
    bool Claim(const std::string& folder, const std::string& stem);

    // Gives up the claim (its lock file is removed). Does nothing when nothing is held.
    void Release();

    bool Held() const { return mIndex >= 0; }
    // The claimed index, or -1 when nothing is held.
    int Index() const { return mIndex; }

private:
    bool TryIndex(const std::string& lockPath);

    std::intptr_t mHandle = -1;
    std::string mLockPath;
    int mIndex = -1;
};

} // namespace calvento
