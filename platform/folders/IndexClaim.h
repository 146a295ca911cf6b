#pragma once

// An exclusive claim on the lowest free index of a family of files in one folder, so that
// renders running at the same time (in one process or in several) each work on their own
// exchange file. The claim is an OS lock on a lock file "<folder>/<stem><index>.lock": it
// lasts until Release, destruction or the end of the process (a crashed process leaves no
// lock behind). The folder is opened once, not through a link, and held for the claim's
// life: the lock file, the in-flight mark and the index's data file "<stem><index><suffix>"
// are created and removed relative to it (files::Folder).
//
// Abandoned jobs. While another program may still be writing the data file (a request has
// been sent and not yet answered), the holder marks the index in flight: a mark file
// "<stem><index>.pending" that outlives the process, unlike the lock. A claim passes over an
// index whose mark is still there, unless the job is known settled or old:
// - settled: the data file was modified after the mark was made, and has not changed for
//   kSettleQuietSeconds since (the other program wrote its answer and is done with it);
// - old: the mark is kAbandonedSeconds old, or dated more than kFutureMarginSeconds ahead of
//   the clock (the clock was set back since the mark was made).
// A claim that takes such an index removes its stale data file and mark first; it also
// removes the stale files of every other free index whose mark is settled or old. The data
// file of an index that is not in flight is removed on Release: it is scratch once its
// holder has read it back.
//
// Not thread-safe itself: one claim object belongs to one render processor.

#include "platform/files/Files.h"

#include <cstdint>
#include <string>

namespace calvento
{

class IndexClaim
{
public:
    // Indices tried by Claim: 0 to kMaxIndex - 1.
    // The lock file's name for index `index` of the files named from `stem`:
    // "<stem><index>.lock". A host that must remove the locks its process holds finds them
    // by this name.
    static std::string LockName(const std::string& stem, int index);

    static constexpr int kMaxIndex = 64;
    // How long the data file of an abandoned job must have stayed unchanged after the other
    // program wrote it, and how old its mark must be to be taken as given up in any case.
    static constexpr std::int64_t kSettleQuietSeconds = 30;
    static constexpr std::int64_t kAbandonedSeconds = 3600;
    static constexpr std::int64_t kFutureMarginSeconds = 60;

    // The indices of a family that renders cannot claim now, for a message when Claim found
    // none: those held by a claim, and those still marked in flight by an abandoned job.
    struct Survey
    {
        int held = 0;     // locked by a claim (in this process or another)
        int inFlight = 0; // not locked, but marked in flight, and neither settled nor old
        // For the marks counted in inFlight: how long ago the oldest was made, and how long
        // until the first counts as old (seconds; -1 when inFlight is 0).
        std::int64_t oldestSeconds = -1;
        std::int64_t firstFreeSeconds = -1;
    };
    // Looks at the files of the family without taking or removing anything. `ok` false when
    // the folder cannot be opened.
    static Survey Look(const std::string& folder, const std::string& stem,
                       const std::string& dataSuffix, bool& ok);

    IndexClaim() = default;
    ~IndexClaim();
    IndexClaim(const IndexClaim&) = delete;
    IndexClaim& operator=(const IndexClaim&) = delete;

    // Releases any claim held, opens `folder` (refused when it is a link or no folder), then
    // claims the lowest index whose lock is free and that is not held by an abandoned job
    // (see above). `dataSuffix` completes the data file's name. Returns false when no index
    // below kMaxIndex could be claimed (all taken, or the folder is not usable); nothing is
    // held then.
    bool Claim(const std::string& folder, const std::string& stem,
               const std::string& dataSuffix = "");

    // Gives up the claim: unless the index is in flight, its data file is removed (whoever
    // wrote or read it must have closed it), then the lock file. Does nothing when nothing is
    // held.
    void Release();

    // Marks the index in flight (creates its mark file). False when the mark cannot be made;
    // the caller must then not hand the data file to another program.
    bool MarkInFlight();
    // The job on the data file is over (answered, or never delivered): removes the mark.
    void MarkSettled();
    bool InFlight() const { return mInFlight; }

    bool Held() const { return mIndex >= 0; }
    // The claimed index, or -1 when nothing is held.
    int Index() const { return mIndex; }
    // The folder held with the claim (closed when nothing is held).
    const files::Folder& Folder() const { return mFolder; }
    // "<stem><index><suffix>"; empty when nothing is held.
    std::string DataName() const;

private:
    // The platform's lock: takes the lock file `name` in mFolder without waiting. True with
    // mHandle set when it is now held.
    bool TryLock(const std::string& name);
    // Gives the lock up (the lock file goes with it).
    void DropLock();
    // With the lock of `index` held: true when an abandoned job still holds the index; a
    // settled or old one is cleared here (its data file and mark removed).
    bool StillAbandoned(int index);
    // Clears the settled or old abandoned jobs of the other free indices.
    void SweepAbandoned();
    std::string Name(int index, const std::string& suffix) const;

    files::Folder mFolder;
    std::string mStem;
    std::string mDataSuffix;
    std::intptr_t mHandle = -1;
    std::string mLockName;
    int mIndex = -1;
    bool mInFlight = false;
};

} // namespace calvento
