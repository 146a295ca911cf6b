/*
 * Checks the saved chunk byte by byte and the way back from it: size query, save, restore and
 * compare. A chunk is a 56-byte header followed by a marker and one tagged, named entry per
 * parameter, with the bypass left out. Record takes such a chunk from a model or wraps given
 * bytes, and DataBuilder writes entries by hand, so expected and altered data can be set against
 * the model. Restoring goes by name and type, so order, gaps and foreign entries are tested too. A
 * small model of its own covers a saved bool and a double.
 */
#include "plugin/protocol/ParameterIds.h"
#include "tests/parameters/ChunkRecord.h"
#include "tests/parameters/ParametersFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// Identifiers of the saved parameters, in list order (all but the bypass).
std::vector<std::string> SavedIds()
{
    // Position n here is also the position of the entry in a saved record, which the offsets in
    // the tests below rely on.
    std::vector<std::string> ids;
    for (const char* id : calvento::kToolParameterIds)
        ids.push_back(id);
    for (const char* id : {"chkfr", "minfr", "maxfr", "NTools", "Comm"})
        ids.push_back(id);
    return ids;
}

// A distinct value for the n-th saved parameter, other than its default.
double Distinct(size_t n)
{
    // Runs from 0.03 for n = 0 to 0.47 for n = 44, so it meets none of the defaults 0.0, 0.5 and
    // 1.0.
    return 0.01 * static_cast<double>(n + 3);
}

Bytes Slice(const Bytes& bytes, size_t offset, size_t length)
{
    return Bytes(bytes.begin() + static_cast<long>(offset),
                 bytes.begin() + static_cast<long>(offset + length));
}

class SavedStateTest : public ParametersTest
{
protected:
    // Sets 1.0 - Distinct(n), from 0.97 down to 0.53. These differ from both the starting values
    // and Distinct(n), so a restore of either is visible.
    void ChangeEverything()
    {
        const std::vector<std::string> ids = SavedIds();
        for (size_t n = 0; n < ids.size(); ++n)
            Set(ids[n].c_str(), 1.0 - Distinct(n));
        Set("MasterBypassID", 1.0);
    }
};

TEST_F(SavedStateTest, NewInstanceChunkLayout)
{
    Record record = Record::Save(*model);
    const Bytes& bytes = record.bytes();
    ASSERT_EQ(bytes.size(), 56u + 728u);

    int32_t size = 0, version = 0;
    std::memcpy(&size, bytes.data(), 4);
    std::memcpy(&version, bytes.data() + 4, 4);
    // The header's size field counts only the data, not the 56 header bytes before it.
    EXPECT_EQ(size, 728);
    EXPECT_EQ(version, -1);
    EXPECT_EQ(Slice(bytes, 8, 12), Bytes(12, 0xEE)); // the host's fields stay as they were
    char name[32];
    std::memcpy(name, bytes.data() + 24, 32);
    EXPECT_STREQ(name, "Complete Controls State");
    // The name has 23 characters; the rest of its 32-byte field has to be zero, not left over from
    // the buffer.
    EXPECT_EQ(Slice(bytes, 24 + 23, 9), Bytes(9, 0));

    const Bytes data = record.data();
    EXPECT_EQ(Slice(data, 0, 4), (Bytes{1, 1, 1, 1}));
    EXPECT_EQ(Slice(data, 4, 16), (Bytes{0x64, 0x5F, 0x50, 0x61, 0x72, 0x31, 0x00, 0x00, //
                                         0, 0, 0, 0, 0, 0, 0, 0}));
    // Offset 676 is 4 + 42 * 16, the entry of maxfr. Its default of 0.5 shows that values are
    // stored with the high byte first.
    EXPECT_EQ(Slice(data, 676, 16), (Bytes{0x64, 0x5F, 0x6D, 0x61, 0x78, 0x66, 0x72, 0x00, //
                                           0x3F, 0xE0, 0, 0, 0, 0, 0, 0}));
    // NTools follows at 676 + 16 = 692 and takes 20 bytes, as its longer name needs 4 more. Comm
    // then fills 712 to 728.
    EXPECT_EQ(Slice(data, 692, 20), (Bytes{0x64, 0x5F, 0x4E, 0x54, 0x6F, 0x6F, 0x6C, 0x73, 0, 0,
                                           0,    0,    0,    0,    0,    0,    0,    0,    0, 0}));
}

TEST_F(SavedStateTest, EveryEntryHoldsItsValueWidenedToDouble)
{
    const std::vector<std::string> ids = SavedIds();
    for (size_t n = 0; n < ids.size(); ++n)
        Set(ids[n].c_str(), Distinct(n));

    DataBuilder expected;
    // The model holds floats, so 0.03 is saved as the nearest float widened to double, not as the
    // double 0.03. The expected bytes need the same narrowing.
    for (size_t n = 0; n < ids.size(); ++n)
        expected.Double(ids[n], static_cast<double>(static_cast<float>(Distinct(n))));
    EXPECT_EQ(Record::Save(*model).data(), expected.data());
}

TEST_F(SavedStateTest, OnlyTheOneChunkIsAnswered)
{
    int32_t count = 0;
    EXPECT_EQ(model->GetNumberOfChunks(&count), 0);
    EXPECT_EQ(count, 1);
    AAX_CTypeID id = 7;
    EXPECT_EQ(model->GetChunkIDFromIndex(0, &id), 0);
    EXPECT_EQ(id, AAX_FourCC("elck"));
    // A bad index clears the identifier to 0 instead of leaving the 7.
    for (int32_t index : {1, -1, 2})
    {
        id = 7;
        EXPECT_EQ(model->GetChunkIDFromIndex(index, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
        EXPECT_EQ(id, 0u);
    }

    // Differs from the known identifier only in the case of its last letter.
    const AAX_CTypeID other = AAX_FourCC("elcK");
    uint32_t size = 99;
    EXPECT_EQ(model->GetChunkSize(other, &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(size, 0u);
    Record saved = Record::Save(*model);
    EXPECT_EQ(model->GetChunk(other, saved.get()), AAX_ERROR_INVALID_CHUNK_ID);
    // Moved away from the saved value, so a restore under the wrong identifier would be seen.
    Set("Par2", 1.0);
    EXPECT_EQ(model->SetChunk(other, saved.get()), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(Value("Par2"), 1.0);
}

TEST(SavedState, GetChunkNeedsTheSizeFirst)
{
    ModelPtr model(DemoDelay_Parameters::Create());
    ASSERT_EQ(model->Initialize(nullptr, nullptr), 0);
    std::vector<unsigned char> bytes(56 + 728, 0);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(bytes.data());
    // Refused because the model has not been asked for the size yet; the buffer has to stay all
    // zero.
    EXPECT_EQ(model->GetChunk(kAAX_ControlsChunkID, chunk), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    EXPECT_EQ(bytes, std::vector<unsigned char>(56 + 728, 0));

    uint32_t size = 0;
    ASSERT_EQ(model->GetChunkSize(kAAX_ControlsChunkID, &size), 0);
    // The same unchanged buffer is accepted now, so it is the GetChunkSize call on this model that
    // matters. Hosts have to keep that order.
    EXPECT_EQ(model->GetChunk(kAAX_ControlsChunkID, chunk), 0);
}

TEST_F(SavedStateTest, RestoreBringsBackEveryValueButNotTheBypass)
{
    Record saved = Record::Save(*model);
    ChangeEverything();
    ASSERT_EQ(model->SetChunk(kAAX_ControlsChunkID, saved.get()), 0);

    // The record was taken from a new instance, so each value returns to its starting value, and
    // maxfr is the only one that is not zero.
    for (const std::string& id : SavedIds())
        EXPECT_EQ(Value(id.c_str()), id == "maxfr" ? 0.5 : 0.0) << id;
    EXPECT_EQ(Value("MasterBypassID"), 1.0);
}

TEST_F(SavedStateTest, RestoreIntoANewInstance)
{
    ChangeEverything();
    Record saved = Record::Save(*model);

    ModelPtr other(DemoDelay_Parameters::Create());
    ASSERT_EQ(other->Initialize(nullptr, nullptr), 0);
    ASSERT_EQ(other->SetChunk(kAAX_ControlsChunkID, saved.get()), 0);
    for (const std::string& id : SavedIds())
    {
        double restored = -1.0;
        ASSERT_EQ(other->GetParameterNormalizedValue(id.c_str(), &restored), 0);
        EXPECT_EQ(restored, Value(id.c_str())) << id;
    }
    double bypass = -1.0;
    ASSERT_EQ(other->GetParameterNormalizedValue("MasterBypassID", &bypass), 0);
    // The source model had its bypass at 1.0, but the new instance keeps its own 0.0.
    EXPECT_EQ(bypass, 0.0);
}

TEST_F(SavedStateTest, MissingEntryKeepsItsParameter)
{
    const Bytes data = Record::Save(*model).data();
    // The marker, then 22 entries of 16 bytes: Par1 to Par20, Men1 and Men2. The next line
    // confirms the offset 356 before the entry is cut out.
    const size_t men3 = 4 + 22 * 16;
    ASSERT_EQ(Slice(data, men3, 6), (Bytes{'d', '_', 'M', 'e', 'n', '3'}));
    Bytes without = Slice(data, 0, men3);
    without.insert(without.end(), data.begin() + static_cast<long>(men3 + 16), data.end());
    Record record(without, static_cast<int32_t>(without.size()));

    ChangeEverything();
    // The value set by ChangeEverything, about 0.75, has to survive because the record has no
    // entry for it.
    const double men3Before = Value("Men3");
    ASSERT_EQ(model->SetChunk(kAAX_ControlsChunkID, record.get()), 0);
    for (const std::string& id : SavedIds())
        EXPECT_EQ(Value(id.c_str()), id == "Men3" ? men3Before : id == "maxfr" ? 0.5 : 0.0) << id;
}

TEST_F(SavedStateTest, EntryOfTheWrongTypeIsNotRestored)
{
    DataBuilder builder;
    const std::vector<std::string> ids = SavedIds();
    for (size_t n = 0; n < ids.size(); ++n)
    {
        // The names are right but the type tags are not; each saved parameter of this model is
        // read only from a double entry.
        if (ids[n] == "Par2")
            builder.Float("Par2", 0.75f);
        else if (ids[n] == "Par3")
            builder.Int32("Par3", 1);
        else
            builder.Double(ids[n], Distinct(n));
    }
    // Differs from the 0.75 and the 1 in the record, so a value converted from the wrong type
    // would be noticed.
    Set("Par2", 0.5);
    Set("Par3", 0.5);
    Record record = builder.record();
    ASSERT_EQ(model->SetChunk(kAAX_ControlsChunkID, record.get()), 0);
    EXPECT_EQ(Value("Par2"), 0.5);
    EXPECT_EQ(Value("Par3"), 0.5);
    // The first and the last entry are still restored, so a wrong type skips one parameter and
    // does not end the reading.
    EXPECT_EQ(Value("Par1"), static_cast<double>(static_cast<float>(Distinct(0))));
    EXPECT_EQ(Value("Comm"), static_cast<double>(static_cast<float>(Distinct(44))));
}

TEST_F(SavedStateTest, EntriesInAnyOrderAmongOtherKindsAreFound)
{
    DataBuilder builder;
    // Entry writes the name as given, so these two have an unknown tag and an empty name, both
    // without a value. The reader has to step over them.
    builder.Text("note", "hello").Int16("short", -2).Entry("x_odd", {}).Entry("", {});
    const std::vector<std::string> ids = SavedIds();
    // Counts from 44 down to 0. Testing before decrementing avoids the wrap that an unsigned index
    // would suffer with n >= 0.
    for (size_t n = ids.size(); n-- > 0;)
    {
        builder.Double(ids[n], Distinct(n));
        if (n % 7 == 0)
            builder.Text("t", "abc").Int32("i", 5).Float("f", 1.0f);
    }
    Record record = builder.record();
    ASSERT_EQ(model->SetChunk(kAAX_ControlsChunkID, record.get()), 0);
    for (size_t n = 0; n < ids.size(); ++n)
        EXPECT_EQ(Value(ids[n].c_str()), static_cast<double>(static_cast<float>(Distinct(n))))
            << ids[n];
}

TEST_F(SavedStateTest, CompareIsEqualRightAfterSavingAndUnequalAfterAChange)
{
    Record saved = Record::Save(*model);
    AAX_CBoolean equal = 9;
    EXPECT_EQ(model->CompareActiveChunk(saved.get(), &equal), 0);
    EXPECT_EQ(equal, 1);

    Set("MasterBypassID", 1.0); // not saved, so not compared
    EXPECT_EQ(model->CompareActiveChunk(saved.get(), &equal), 0);
    EXPECT_EQ(equal, 1);

    // A single changed parameter is enough to make the whole comparison unequal.
    Set("Comm", 0.23);
    EXPECT_EQ(model->CompareActiveChunk(saved.get(), &equal), 0);
    EXPECT_EQ(equal, 0);

    ASSERT_EQ(model->SetChunk(kAAX_ControlsChunkID, saved.get()), 0);
    EXPECT_EQ(model->CompareActiveChunk(saved.get(), &equal), 0);
    EXPECT_EQ(equal, 1);
}

TEST_F(SavedStateTest, CompareWithOtherChunksAndBadRecords)
{
    const Bytes data = Record::Save(*model).data();
    AAX_CBoolean equal = 9;

    // Now the data no longer match the model, so an answer of equal can only come from the foreign
    // identifier.
    Set("Par1", 1.0);
    Record otherChunk(data, 728, AAX_FourCC("abcd"));
    EXPECT_EQ(model->CompareActiveChunk(otherChunk.get(), &equal), 0);
    EXPECT_EQ(equal, 1); // not ours to judge
    Set("Par1", 0.0);

    Bytes markerless = data;
    markerless[3] = 2;
    Record noMarker(markerless, 728);
    EXPECT_EQ(model->CompareActiveChunk(noMarker.get(), &equal), 0);
    EXPECT_EQ(equal, 0);

    // 728 - 16 = 712. The entries that remain all match, but a missing one counts as a difference.
    Bytes missing = Slice(data, 0, 712); // "Comm" cut off
    Record cut(missing, 712);
    EXPECT_EQ(model->CompareActiveChunk(cut.get(), &equal), 0);
    EXPECT_EQ(equal, 0);

    EXPECT_EQ(model->CompareActiveChunk(nullptr, &equal), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(model->CompareActiveChunk(cut.get(), nullptr), AAX_ERROR_NULL_OBJECT);

    // Without Initialize there are no parameters, so nothing can differ and even the record with
    // the bad marker counts as equal.
    ModelPtr empty(DemoDelay_Parameters::Create());
    EXPECT_EQ(empty->CompareActiveChunk(noMarker.get(), &equal), 0);
    EXPECT_EQ(equal, 1);
}

// A model with kinds of parameters that the plug-in does not use: a saved bool and a double.
class MixedParameters : public AAX_CEffectParameters
{
protected:
    // Initialize builds the list through this hook. Entries are saved in the order of the
    // AddParameter calls, so "flag" comes before "wide" in the expected bytes.
    AAX_Result EffectInit() override
    {
        mParameterManager.AddParameter(
            new AAX_CParameter<bool>("flag", "flag", false, AAX_CBinaryTaperDelegate<bool>(),
                                     AAX_CBinaryDisplayDelegate<bool>("no", "yes"), true));
        mParameterManager.AddParameter(new AAX_CParameter<double>(
            "wide", "wide", 0.25, AAX_CLinearTaperDelegate<double>(0.0, 1.0),
            AAX_CNumberDisplayDelegate<double>(), true));
        return AAX_SUCCESS;
    }
};

TEST(SavedState, BooleansTravelAsIntegersAndDoublesAsDoubles)
{
    MixedParameters model;
    ASSERT_EQ(model.Initialize(nullptr, nullptr), 0);
    ASSERT_EQ(model.SetParameterNormalizedValue("flag", 1.0), 0);
    const Bytes data = Record::Save(model).data();
    // The bool becomes a 32-bit integer entry, and the double keeps its type.
    EXPECT_EQ(data, DataBuilder().Int32("flag", 1).Double("wide", 0.25).data());

    Record restore = DataBuilder().Int32("flag", 0).Double("wide", 0.125).record();
    ASSERT_EQ(model.SetChunk(kAAX_ControlsChunkID, restore.get()), 0);
    double flag = -1.0, wide = -1.0;
    model.GetParameterNormalizedValue("flag", &flag);
    model.GetParameterNormalizedValue("wide", &wide);
    EXPECT_EQ(flag, 0.0);
    EXPECT_EQ(wide, 0.125);

    // Any nonzero integer restores as true, so -7 gives a normalized 1.0.
    Record nonZero = DataBuilder().Int32("flag", -7).Double("wide", 0.125).record();
    ASSERT_EQ(model.SetChunk(kAAX_ControlsChunkID, nonZero.get()), 0);
    model.GetParameterNormalizedValue("flag", &flag);
    EXPECT_EQ(flag, 1.0);
    AAX_CBoolean equal = 0;
    EXPECT_EQ(model.CompareActiveChunk(nonZero.get(), &equal), 0);
    // Compare goes by the value the entry would restore, so -7 equals the model's true although
    // saving would write 1.
    EXPECT_EQ(equal, 1);
}

} // namespace
