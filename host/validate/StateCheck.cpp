// The state check: the chunk's size against the saved parameters; its entries against the
// values; random states round-trip byte for byte into another instance; every cut of a chunk
// restores exactly the whole entries before the cut and leaves the rest as it was; a sample of
// corruptions (marker, size, chunk identifier, an entry's name or tag, a NaN value) restores
// nothing of what they touch; and the chunk comparison agrees with the bytes.

#include "host/driver/ChunkRecord.h"
#include "host/driver/PluginInstance.h"
#include "host/driver/PluginSession.h"
#include "host/validate/Check.h"
#include "host/validate/ChunkLayout.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace calvento::host::validate
{
namespace
{

// Nine significant digits tell any two different single-precision values apart, so a mismatch
// found by the float comparisons below never prints as two equal numbers. The longest result, such
// as "-1.23456789e-308", is 16 characters and fits the buffer.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Holds two instances of one plug-in: random states are set on the first and their chunks restored
// into the second. The calls run open, run, close, with close also due after a failed open.
// mSaved, mSteps and, once checkSize has passed, mEntries share one index per saved parameter.
class StateProbe
{
public:
    StateProbe(CheckContext& context, CheckResult& result) : mContext(context), mResult(result) {}

    bool open(std::string& error);
    void close();
    void run();

private:
    bool takeRecord(PluginInstance& instance, ChunkRecord& record, const std::string& where);
    std::vector<double> values(PluginInstance& instance);
    void setRandomState(PluginInstance& instance);
    void checkSize();
    void checkRoundTrips();
    void checkCuts(const ChunkRecord& state, const ChunkRecord& prior);
    void checkCorruptions(const ChunkRecord& state, const ChunkRecord& prior);
    // Restores `prior`, then hands `record` to SetChunk and compares every saved value with
    // what the layout says: entry i's value where `restored[i]`, the prior value elsewhere.
    void expectRestore(const ChunkRecord& prior, const ChunkRecord& record,
                       const std::vector<bool>& restored, const std::string& what,
                       bool expectRefusal = false);

    CheckContext& mContext;
    CheckResult& mResult;
    // Declared before the instances made from it, so that destruction in reverse order also
    // releases them first.
    std::unique_ptr<PluginSession> mSession;
    std::unique_ptr<PluginInstance> mFirst;
    // Takes every SetChunk and CompareActiveChunk call, so a value it shows must have come through
    // a chunk and not from setRandomState.
    std::unique_ptr<PluginInstance> mSecond;
    std::vector<std::string> mSaved; // identifiers of the saved parameters, in list order
    std::vector<int32_t> mSteps;
    AAX_CTypeID mChunkID = 0;
    std::vector<Entry> mEntries; // of the last state taken
};

// On failure returns false with whatever was made so far still held; the caller then runs close(),
// which copes with a half-opened probe.
bool StateProbe::open(std::string& error)
{
    mSession = PluginSession::open(mContext.pluginPath, error);
    if (mSession == nullptr)
        return false;
    // The second instance is tried only if the first was made, so `error` keeps the reason for the
    // first failure.
    mFirst = PluginInstance::create(*mSession, 48000.0f, false, error);
    mSecond =
        mFirst != nullptr ? PluginInstance::create(*mSession, 48000.0f, false, error) : nullptr;
    std::vector<ParameterInfo> list;
    if (mSecond == nullptr || !mFirst->listParameters(list, error))
        return false;
    // The master bypass parameter is left out of mSaved: the check expects no chunk entry for it,
    // and one that did appear would be reported by checkSize as a surplus or misplaced entry.
    AAX_CString bypass;
    mFirst->parameters().GetMasterBypassParameter(&bypass);
    for (const ParameterInfo& info : list)
    {
        if (info.id != bypass.StdString())
        {
            mSaved.push_back(info.id);
            mSteps.push_back(info.steps);
        }
    }
    // Only the chunk at index 0 is examined; its identifier is used for every later chunk call.
    int32_t chunks = 0;
    if (mFirst->parameters().GetNumberOfChunks(&chunks) != AAX_SUCCESS || chunks < 1 ||
        mFirst->parameters().GetChunkIDFromIndex(0, &mChunkID) != AAX_SUCCESS)
    {
        error = "the plug-in names no chunk";
        return false;
    }
    return true;
}

// The instances go before the session they were created from. Null members are passed over, so
// this also works after open() stopped early. An error on closing the session counts as a failure
// of the check.
void StateProbe::close()
{
    mFirst.reset();
    mSecond.reset();
    std::string error;
    if (mSession != nullptr && !mSession->close(error))
        mResult.fail(error);
}

// Asks the instance for its data size, fetches the chunk into a record of that size, then parses
// the data after the header into mEntries. Each call thus replaces the entries that the other
// methods index, so a caller must finish with the old ones first. Failures are reported here under
// `where`; callers only need to return.
bool StateProbe::takeRecord(PluginInstance& instance, ChunkRecord& record, const std::string& where)
{
    uint32_t size = 0;
    AAX_Result result = instance.parameters().GetChunkSize(mChunkID, &size);
    if (result == AAX_SUCCESS)
    {
        record = ChunkRecord(size);
        // The identifier goes into the header before GetChunk is called with the record.
        record.setField(kAAX_ChunkIDOffset, mChunkID);
        result = instance.parameters().GetChunk(mChunkID, record.record());
    }
    if (result != AAX_SUCCESS)
    {
        mResult.fail(where + ": GetChunkSize/GetChunk failed with " + std::to_string(result));
        return false;
    }
    std::string reason;
    if (!WalkEntries(record.bytes() + kAAX_ChunkHeaderSize, static_cast<size_t>(size), mEntries,
                     reason))
    {
        mResult.fail(where + ": " + reason);
        return false;
    }
    return true;
}

std::vector<double> StateProbe::values(PluginInstance& instance)
{
    std::vector<double> out;
    for (const std::string& id : mSaved)
    {
        // NaN compares unequal to everything, itself included, so a read that leaves the value
        // untouched shows up as a mismatch in the callers' comparisons instead of passing as some
        // plausible number.
        double value = std::numeric_limits<double>::quiet_NaN();
        instance.parameters().GetParameterNormalizedValue(id.c_str(), &value);
        out.push_back(value);
    }
    return out;
}

// Random values, often on a step and now and then at an end, set through the host.
void StateProbe::setRandomState(PluginInstance& instance)
{
    std::uniform_real_distribution<float> any(0.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 9);
    for (size_t i = 0; i < mSaved.size(); ++i)
    {
        // Of ten equally likely kinds, 0 gives the lower end, 1 the upper end, 2 to 5 a step, and
        // 6 to 9 keep the uniform value. A parameter with fewer than two steps keeps the uniform
        // value for 2 to 5 as well, which also avoids dividing by zero. With 5 steps the draw is 0
        // to 4 over 4, giving 0, 0.25, 0.5, 0.75 or 1.
        const int k = kind(mContext.random);
        double value = any(mContext.random);
        if (k == 0)
            value = 0.0;
        else if (k == 1)
            value = 1.0;
        else if (k < 6 && mSteps[i] > 1)
            value = std::uniform_int_distribution<int>(0, mSteps[i] - 1)(mContext.random) /
                    static_cast<double>(mSteps[i] - 1);
        instance.setParameter(mSaved[i], value);
    }
}

// Compares the announced size with one computed from the identifiers alone, then the parsed
// entries with the parameter list. A pass establishes that mEntries[i] belongs to mSaved[i], which
// the later checks rely on.
void StateProbe::checkSize()
{
    // Every saved parameter of a single-precision value takes a "d_" entry: the tag, the
    // identifier and its NUL padded to four bytes, then eight value bytes.
    size_t expected = kMarkerSize;
    // For the identifier "Gain", the tag, name and NUL take 2 + 4 + 1 = 7 bytes, padded to 8, and
    // the value follows.
    for (const std::string& id : mSaved)
        expected += RoundUp4(2 + id.size() + 1) + kDoubleEntryValue;
    uint32_t size = 0;
    mFirst->parameters().GetChunkSize(mChunkID, &size);
    mResult.figure("chunkBytes", size);
    if (size != expected)
        mResult.fail("GetChunkSize answers " + std::to_string(size) + " data bytes; the " +
                     std::to_string(mSaved.size()) + " saved parameters take " +
                     std::to_string(expected));
    ChunkRecord record;
    if (!takeRecord(*mFirst, record, "a new instance's chunk"))
        return;
    // The entries: each saved parameter once, in list order, with its value.
    const std::vector<double> current = values(*mFirst);
    for (size_t i = 0; i < mSaved.size(); ++i)
    {
        // A short chunk gets one failure for each parameter without an entry, rather than stopping
        // at the first.
        if (i >= mEntries.size())
        {
            mResult.fail("the chunk holds no entry for \"" + mSaved[i] + "\"");
            continue;
        }
        // Values are compared in single precision, so a difference that only a double can hold is
        // not a failure.
        if (mEntries[i].name != mSaved[i])
            mResult.fail("entry " + std::to_string(i + 1) + " of the chunk is \"" +
                         mEntries[i].name + "\", not \"" + mSaved[i] + "\"");
        else if (static_cast<float>(mEntries[i].value) != static_cast<float>(current[i]))
            mResult.fail("the chunk holds " + Number(mEntries[i].value) + " for \"" + mSaved[i] +
                         "\", which reads " + Number(current[i]));
    }
    // The loop above stops at the last saved parameter and would not notice surplus entries.
    if (mEntries.size() > mSaved.size())
        mResult.fail("the chunk holds " + std::to_string(mEntries.size()) + " entries for " +
                     std::to_string(mSaved.size()) + " saved parameters");
}

// Each round sets a state on the first instance, restores its chunk into the second, and compares
// first values, then bytes, then the plug-in's own comparison. The second instance still holds the
// previous round's state when SetChunk is called, so a restore that did nothing would show. Most
// failures end the whole method, and the cuts and corruptions are then not tried.
void StateProbe::checkRoundTrips()
{
    const int states = 10 * mContext.strictness;
    ChunkRecord prior;
    ChunkRecord state;
    for (int n = 1; n <= states; ++n)
    {
        const std::string where = "random state " + std::to_string(n);
        setRandomState(*mFirst);
        // The values are read back after setting, so the restored ones are measured against what
        // the plug-in reports, not against the numbers drawn.
        const std::vector<double> set = values(*mFirst);
        if (!takeRecord(*mFirst, state, where))
            return;
        if (mSecond->parameters().SetChunk(mChunkID, state.record()) != AAX_SUCCESS)
        {
            mResult.fail(where + ": SetChunk refused the plug-in's own chunk");
            return;
        }
        const std::vector<double> restored = values(*mSecond);
        for (size_t i = 0; i < mSaved.size(); ++i)
        {
            if (static_cast<float>(restored[i]) != static_cast<float>(set[i]))
            {
                mResult.fail(where + ": \"" + mSaved[i] + "\" comes back as " +
                             Number(restored[i]) + ", not " + Number(set[i]));
                return;
            }
        }
        ChunkRecord again;
        if (!takeRecord(*mSecond, again, where + " restored"))
            return;
        const size_t data = kAAX_ChunkHeaderSize + static_cast<size_t>(state.dataSize());
        // The record sizes are compared first, which keeps the memcmp calls within both buffers.
        // Of the header, only its first 8 bytes and the name field must match; the data must match
        // in full.
        if (again.size() != state.size() ||
            std::memcmp(again.bytes() + kAAX_ChunkHeaderSize, state.bytes() + kAAX_ChunkHeaderSize,
                        data - kAAX_ChunkHeaderSize) != 0 ||
            std::memcmp(again.bytes(), state.bytes(), 8) != 0 ||
            std::memcmp(again.bytes() + kAAX_ChunkNameOffset, state.bytes() + kAAX_ChunkNameOffset,
                        kAAX_ChunkNameSize) != 0)
        {
            mResult.fail(where + ": the restored instance's chunk differs from the bytes restored");
            return;
        }
        // The comparison: equal to the bytes it holds, unequal once one value differs.
        AAX_CBoolean equal = 0;
        mSecond->parameters().CompareActiveChunk(state.record(), &equal);
        if (equal == 0)
            mResult.fail(where + ": CompareActiveChunk calls the instance's own chunk unequal");
        // mEntries now describes `again`, whose data was just found identical to that of `state`,
        // so its offsets also hold for this copy.
        ChunkRecord changed = state;
        std::uniform_int_distribution<size_t> pick(0, mEntries.size() - 1);
        const Entry& entry = mEntries[pick(mContext.random)];
        // The replacement is always at least 0.25 away from a normalized value: 0.3 becomes 0.75,
        // and 0.5 becomes 0.25. No rounding can make the two look equal.
        const double other =
            ReadBigEndianDouble(changed.bytes() + kAAX_ChunkHeaderSize + entry.valueOffset) < 0.5
                ? 0.75
                : 0.25;
        WriteBigEndianDouble(changed.bytes() + kAAX_ChunkHeaderSize + entry.valueOffset, other);
        mSecond->parameters().CompareActiveChunk(changed.record(), &equal);
        if (equal != 0)
            mResult.fail(where + ": CompareActiveChunk calls a chunk equal whose \"" + entry.name +
                         "\" holds another value");
        // Keeps the last state but one. With 10 states, `prior` is the ninth and `state` the
        // tenth, two independent draws, so restored and untouched values can be told apart.
        if (n == states - 1)
            prior = state;
    }
    mResult.figure("randomStates", states);
    // With fewer than two states `prior` would never have been filled.
    if (states >= 2)
    {
        checkCuts(state, prior);
        checkCorruptions(state, prior);
    }
}

// Needs mEntries to describe the chunk that `record` was made from, with one element of `restored`
// for each saved parameter. Stops at the first wrong value, so a call reports at most one failure.
void StateProbe::expectRestore(const ChunkRecord& prior, const ChunkRecord& record,
                               const std::vector<bool>& restored, const std::string& what,
                               bool expectRefusal)
{
    AAX_IEffectParameters& model = mSecond->parameters();
    // Puts the second instance back to a known state, so that nothing carries over from the
    // preceding cut or corruption.
    model.SetChunk(mChunkID, prior.record());
    const std::vector<double> before = values(*mSecond);
    // The identifier comes from the record's own header, so a corrupted one reaches the plug-in
    // both as the argument and in the chunk.
    const AAX_Result result = model.SetChunk(record.field(kAAX_ChunkIDOffset), record.record());
    // Fails on a refusal that was not expected and equally on a success where a refusal was. The
    // values are checked after an expected refusal too, since it must leave them unchanged.
    if (expectRefusal != (result != AAX_SUCCESS))
    {
        mResult.fail(what + ": SetChunk answers " + std::to_string(result));
        return;
    }
    const std::vector<double> after = values(*mSecond);
    for (size_t i = 0; i < mSaved.size(); ++i)
    {
        const double wanted = restored[i] ? mEntries[i].value : before[i];
        if (static_cast<float>(after[i]) != static_cast<float>(wanted))
        {
            mResult.fail(what + ": \"" + mSaved[i] + "\" reads " + Number(after[i]) + ", not " +
                         Number(wanted) + (restored[i] ? " (its entry is whole)" : " (unchanged)"));
            return;
        }
    }
}

void StateProbe::checkCuts(const ChunkRecord& state, const ChunkRecord& prior)
{
    // mEntries describe `state`, the last chunk taken.
    const size_t size = static_cast<size_t>(state.dataSize());
    // Every length from 0 to size - 1 is tried; the full chunk was already covered by the round
    // trips.
    for (size_t cut = 0; cut < size; ++cut)
    {
        // The record is made for just the bytes kept, not a full-size buffer with a smaller number
        // in its header.
        ChunkRecord record(static_cast<uint32_t>(cut));
        std::memcpy(record.bytes(), state.bytes(), kAAX_ChunkHeaderSize + cut);
        // Must follow the copy, which brings over the header of `state` with the full size in it.
        record.setField(kAAX_ChunkSizeOffset, static_cast<uint32_t>(cut));
        std::vector<bool> restored;
        // An entry counts as whole once the cut reaches its end: one ending at byte 40 is expected
        // back at a cut of 40, while at 39 its parameter keeps the prior value.
        for (const Entry& entry : mEntries)
            restored.push_back(cut > kMarkerSize && entry.end <= cut);
        expectRestore(prior, record, restored,
                      "the chunk cut to " + std::to_string(cut) + " of " + std::to_string(size) +
                          " bytes");
    }
    mResult.figure("cuts", static_cast<double>(size));
}

void StateProbe::checkCorruptions(const ChunkRecord& state, const ChunkRecord& prior)
{
    const int corruptions = 8 * mContext.strictness;
    std::uniform_int_distribution<int> kinds(0, 5);
    std::uniform_int_distribution<size_t> pick(0, mEntries.size() - 1);
    for (int n = 0; n < corruptions; ++n)
    {
        ChunkRecord record = state;
        unsigned char* bytes = record.bytes() + kAAX_ChunkHeaderSize;
        // Starts with every entry expected back; each case then clears the victim alone or, where
        // the damage concerns the chunk as a whole, all of them.
        std::vector<bool> restored(mEntries.size(), true);
        const size_t victim = pick(mContext.random);
        const Entry& entry = mEntries[victim];
        std::string what;
        // Only the foreign identifier must make SetChunk return an error. The other corruptions
        // must be answered with success while what they touch stays unchanged.
        bool refused = false;
        switch (kinds(mContext.random))
        {
        case 0:
            // Flipping a bit always changes the byte, whichever one of the marker is picked.
            bytes[std::uniform_int_distribution<size_t>(0, kMarkerSize - 1)(mContext.random)] ^=
                0x10;
            restored.assign(restored.size(), false);
            what = "the chunk with a broken marker";
            break;
        case 1:
        {
            // Only the header field changes; the data stays complete behind it. A negative size is
            // stored as its unsigned bit pattern, so -1 becomes 0xFFFFFFFF.
            const int32_t size = std::uniform_int_distribution<int32_t>(-1000, 4)(mContext.random);
            record.setField(kAAX_ChunkSizeOffset, static_cast<uint32_t>(size));
            restored.assign(restored.size(), false);
            what = "the chunk with the size field " + std::to_string(size);
            break;
        }
        case 2:
            // Flips one bit in each of the four bytes, so the result always differs from the real
            // identifier.
            record.setField(kAAX_ChunkIDOffset, record.field(kAAX_ChunkIDOffset) ^ 0x20202020u);
            restored.assign(restored.size(), false);
            refused = true;
            what = "the chunk under another chunk identifier";
            break;
        case 3:
        {
            // Steps back from the value to the start of the entry, past the 2-byte tag, then to a
            // random character of the name. For "Gain" the entry starts 8 bytes before the value,
            // so the name occupies the bytes 6 to 3 before it. The NUL and padding are never hit.
            const size_t at =
                entry.valueOffset - RoundUp4(2 + entry.name.size() + 1) + 2 +
                std::uniform_int_distribution<size_t>(0, entry.name.size() - 1)(mContext.random);
            bytes[at] = '#';
            restored[victim] = false;
            what = "the chunk with the name of \"" + entry.name + "\" damaged";
            break;
        }
        case 4:
            // Overwrites the second byte of the tag, turning "d_" into "d#". The name and value
            // stay intact, so only the tag can tell that the entry is not to be used.
            bytes[entry.valueOffset - RoundUp4(2 + entry.name.size() + 1) + 1] = '#';
            restored[victim] = false;
            what = "the chunk with the tag of \"" + entry.name + "\" damaged";
            break;
        default:
            // The entry is well formed here; only its value is unusable, and the parameter must
            // keep its prior one.
            WriteBigEndianDouble(bytes + entry.valueOffset,
                                 std::numeric_limits<double>::quiet_NaN());
            restored[victim] = false;
            what = "the chunk with NaN for \"" + entry.name + "\"";
            break;
        }
        expectRestore(prior, record, restored, what, refused);
    }
    mResult.figure("corruptions", corruptions);
}

void StateProbe::run()
{
    checkSize();
    // The later checks look entries up by parameter index, so they run only once checkSize has
    // shown the two lists to line up.
    if (mResult.passed())
        checkRoundTrips();
}

} // namespace

void RunStateCheck(CheckContext& context, CheckResult& result)
{
    StateProbe probe(context, result);
    std::string error;
    if (!probe.open(error))
    {
        result.fail("an instance cannot be made: " + error);
        // open() may have failed with a session or an instance already made, so closing is needed
        // here as well.
        probe.close();
        return;
    }
    probe.run();
    probe.close();
}

} // namespace calvento::host::validate
