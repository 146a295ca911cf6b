/*
 * Shares out numbered data files in a folder: Claim takes the first index that it can lock and
 * that no unfinished job still needs. MarkInFlight leaves a mark file that Release does not
 * remove, so a job's data can outlast the claim; MarkSettled takes the mark away again. Without a
 * mark in flight, Release deletes the data file. Leftovers of other jobs are cleared by later
 * claims, once their mark is old or their data was written after it and has been quiet for a
 * while. Look judges the indexes by the same times but removes no data or marks.
 */
#include "platform/folders/IndexClaim.h"

#include <algorithm>

namespace calvento
{
namespace
{

const char kLockSuffix[] = ".lock";
const char kMarkSuffix[] = ".pending";
constexpr std::int64_t kNanoseconds = 1000000000;

// An hour old, or dated ahead of the clock by more than a small margin: a clock set back
// would otherwise keep the mark young for as long as it was set back.
bool MarkIsOld(std::int64_t marked, std::int64_t now)
{
    return now - marked >= IndexClaim::kAbandonedSeconds * kNanoseconds ||
           marked - now > IndexClaim::kFutureMarginSeconds * kNanoseconds;
}

} // namespace

IndexClaim::Survey IndexClaim::Look(const std::string& folder, const std::string& stem,
                                    const std::string& dataSuffix, bool& ok)
{
    Survey survey;
    IndexClaim probe;
    ok = files::Folder::Open(folder, probe.mFolder);
    if (!ok)
        return survey;
    probe.mStem = stem;
    const std::int64_t now = files::FileClockNow();
    for (int index = 0; index < kMaxIndex; ++index)
    {
        probe.mLockName = LockName(stem, index);
        // An index that cannot be locked counts as held, and its files are not looked at.
        if (!probe.TryLock(probe.mLockName))
        {
            ++survey.held;
            continue;
        }
        std::int64_t marked = 0;
        std::int64_t written = 0;
        const bool settled = probe.mFolder.ModifiedTime(probe.Name(index, dataSuffix), written) &&
                             now - written >= kSettleQuietSeconds * kNanoseconds;
        // The mark's time must be read before it is compared, so the order of these terms matters.
        // Data older than the mark does not settle the job, however quiet it is.
        const bool inFlight = probe.mFolder.ModifiedTime(probe.Name(index, kMarkSuffix), marked) &&
                              !MarkIsOld(marked, now) && !(settled && written > marked);
        probe.DropLock();
        if (!inFlight)
            continue;
        ++survey.inFlight;
        // A mark dated slightly ahead of the clock would give a negative age; it counts as 0.
        const std::int64_t age = std::max<std::int64_t>(0, (now - marked) / kNanoseconds);
        survey.oldestSeconds = std::max(survey.oldestSeconds, age);
        // At least 1 here, since a mark of kAbandonedSeconds or more is old and was skipped; a
        // negative firstFreeSeconds can therefore stand for none found yet.
        const std::int64_t left = kAbandonedSeconds - age;
        survey.firstFreeSeconds =
            survey.firstFreeSeconds < 0 ? left : std::min(survey.firstFreeSeconds, left);
    }
    probe.mFolder.Close();
    return survey;
}

IndexClaim::~IndexClaim()
{
    Release();
}

std::string IndexClaim::LockName(const std::string& stem, int index)
{
    return stem + std::to_string(index) + kLockSuffix;
}

std::string IndexClaim::Name(int index, const std::string& suffix) const
{
    return mStem + std::to_string(index) + suffix;
}

std::string IndexClaim::DataName() const
{
    return Held() ? Name(mIndex, mDataSuffix) : std::string();
}

bool IndexClaim::Claim(const std::string& folder, const std::string& stem,
                       const std::string& dataSuffix)
{
    Release();
    if (!files::Folder::Open(folder, mFolder))
        return false;
    mStem = stem;
    mDataSuffix = dataSuffix;
    for (int index = 0; index < kMaxIndex; ++index)
    {
        const std::string lockName = LockName(mStem, index);
        if (!TryLock(lockName))
            continue;
        mLockName = lockName;
        if (StillAbandoned(index))
        {
            DropLock();
            continue;
        }
        mIndex = index;
        SweepAbandoned();
        return true;
    }
    mFolder.Close();
    return false;
}

// True when the index must be left alone: its mark is young and its data unsettled, or a leftover
// could not be removed. False when there was no mark, or when data and mark are both gone. Called
// with the index's lock taken.
bool IndexClaim::StillAbandoned(int index)
{
    const std::string mark = Name(index, kMarkSuffix);
    std::int64_t marked = 0;
    if (!mFolder.ModifiedTime(mark, marked))
        return false;
    const std::string data = Name(index, mDataSuffix);
    const std::int64_t now = files::FileClockNow();
    std::int64_t written = 0;
    const bool settled = mFolder.ModifiedTime(data, written) && written > marked &&
                         now - written >= kSettleQuietSeconds * kNanoseconds;
    const bool old = MarkIsOld(marked, now);
    if (!settled && !old)
        return true;
    // The data file first: while the mark stands, nobody uses the index.
    return !mFolder.Remove(data) || !mFolder.Remove(mark);
}

void IndexClaim::SweepAbandoned()
{
    // The loop reuses these members for other indexes' locks. They are put back at the end, or
    // mLockName would name another index than the one claimed.
    const std::intptr_t ownHandle = mHandle;
    const std::string ownLock = mLockName;
    for (int index = 0; index < kMaxIndex; ++index)
    {
        std::int64_t marked = 0;
        if (index == mIndex || !mFolder.ModifiedTime(Name(index, kMarkSuffix), marked))
            continue;
        mLockName = LockName(mStem, index);
        if (TryLock(mLockName))
        {
            // The result does not matter: the index is only cleaned, not taken.
            StillAbandoned(index);
            DropLock();
        }
    }
    mHandle = ownHandle;
    mLockName = ownLock;
}

void IndexClaim::Release()
{
    if (mIndex >= 0)
    {
        // Removed while the lock is still held and the folder open; after DropLock another
        // claimant could already be using this name.
        if (!mInFlight)
            mFolder.Remove(Name(mIndex, mDataSuffix));
        DropLock();
    }
    mIndex = -1;
    mInFlight = false;
    mFolder.Close();
}

bool IndexClaim::MarkInFlight()
{
    if (!Held())
        return false;
    files::File mark;
    if (!mFolder.OpenFile(Name(mIndex, kMarkSuffix), files::Access::CreateForWriting, mark))
        return false;
    // The mark's time is when the job began; written so that it changes even when the mark
    // was there already.
    const bool written = mark.Write("1", 1) && mark.Close();
    mInFlight = written;
    return written;
}

void IndexClaim::MarkSettled()
{
    // When the mark cannot be removed, mInFlight stays true and Release keeps the data file.
    if (Held() && mInFlight && mFolder.Remove(Name(mIndex, kMarkSuffix)))
        mInFlight = false;
}

} // namespace calvento
