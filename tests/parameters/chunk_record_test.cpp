// Records from outside that are cut, oversized, marker-less, unterminated or garbage. Every
// record is allocated with exactly 56 + size bytes, so the sanitizer build catches any read
// past it.

#include "plugin/protocol/ParameterIds.h"
#include "tests/parameters/ChunkRecord.h"
#include "tests/parameters/ParametersFixture.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// Gives each saved parameter two known values, one in the record and one set afterwards, so that
// after a restore every parameter shows whether its entry was read.
class ChunkRecordTest : public ParametersTest
{
protected:
    void SetUp() override
    {
        ParametersTest::SetUp();
        // Starts at 1 because index 0 is the bypass, which is not part of the record. Position n
        // in `ids` is therefore list index n + 1.
        for (int32_t i = 1; i <= 45; ++i)
            ids.push_back(IdAt(i));
        for (size_t n = 0; n < ids.size(); ++n)
            Set(ids[n].c_str(), Saved(n));
        saved = Record::Save(*model).data();
    }

    std::string IdAt(int32_t index) const
    {
        AAX_CString id;
        EXPECT_EQ(model->GetParameterIDFromIndex(index, &id), 0);
        return id.StdString();
    }

    // Runs from 0.02 for n = 0 to 0.90 for n = 44. The cast to float gives exactly what the model
    // holds, so values can be compared with ==.
    static double Saved(size_t n) { return static_cast<float>(0.02 * static_cast<double>(n + 1)); }
    // Runs from 1.0 down to 0.56. It never meets Saved(n): the two lines cross between n = 32
    // (0.66 and 0.68) and n = 33 (0.68 and 0.67). Changing either formula needs this checked
    // again, or Restore can no longer tell the two apart.
    static double Changed(size_t n)
    {
        return static_cast<float>(1.0 - 0.01 * static_cast<double>(n));
    }

    void ChangeAll()
    {
        for (size_t n = 0; n < ids.size(); ++n)
            Set(ids[n].c_str(), Changed(n));
        // The record holds no bypass, so Restore can demand that this 1.0 survives whatever was
        // read.
        Set("MasterBypassID", 1.0);
    }

    // Restores `record` over changed values; answers which parameters came back.
    std::vector<bool> Restore(Record& record)
    {
        ChangeAll();
        // SetChunk answers success even for a damaged record; what it could not read shows only in
        // the values.
        EXPECT_EQ(model->SetChunk(kAAX_ControlsChunkID, record.get()), 0);
        std::vector<bool> restored;
        for (size_t n = 0; n < ids.size(); ++n)
        {
            const double value = Value(ids[n].c_str());
            // A third value would mean that bytes were taken from the wrong place or only partly.
            EXPECT_TRUE(value == Saved(n) || value == Changed(n)) << ids[n] << " " << value;
            restored.push_back(value == Saved(n));
        }
        EXPECT_EQ(Value("MasterBypassID"), 1.0);
        return restored;
    }

    void ExpectNothingRestored(Record& record, const std::string& what)
    {
        const std::vector<bool> restored = Restore(record);
        for (size_t n = 0; n < ids.size(); ++n)
            EXPECT_FALSE(restored[n]) << what << ": " << ids[n];
        // Neither 0 nor 1, so an answer that was never written would be noticed.
        AAX_CBoolean equal = 9;
        EXPECT_EQ(model->CompareActiveChunk(record.get(), &equal), 0);
        EXPECT_EQ(equal, 0) << what;
    }

    std::vector<std::string> ids;
    Bytes saved;
};

TEST_F(ChunkRecordTest, TruncatedRecordRestoresExactlyTheWholeEntries)
{
    ASSERT_EQ(saved.size(), 728u);
    // Tries every length from 0 to 728, so the cut falls on each byte of the marker, the names and
    // the values.
    for (size_t cut = 0; cut <= saved.size(); ++cut)
    {
        Record record(Bytes(saved.begin(), saved.begin() + static_cast<long>(cut)),
                      static_cast<int32_t>(cut));
        const std::vector<bool> restored = Restore(record);
        // `end` is where the current entry stops, starting after the 4 marker bytes. Par1 ends at
        // 20, so a cut of 19 restores nothing and a cut of 20 restores Par1 alone.
        size_t end = 4;
        for (size_t n = 0; n < ids.size(); ++n)
        {
            // Names are stored with a two-character tag and a NUL, padded to a multiple of 4, then
            // 8 value bytes. NTools needs 9 bytes, padded to 12, which makes 20; the other names
            // fit in 8 and make 16. In all 4 + 44 * 16 + 20 = 728.
            end += ids[n] == "NTools" ? 20 : 16;
            EXPECT_EQ(restored[n], end <= cut) << "cut " << cut << ": " << ids[n];
        }
        AAX_CBoolean equal = 9;
        EXPECT_EQ(model->CompareActiveChunk(record.get(), &equal), 0);
        // Compare needs every parameter present, so only the uncut record is equal.
        EXPECT_EQ(equal, cut == saved.size() ? 1 : 0) << cut;
    }
}

TEST_F(ChunkRecordTest, SizeFieldsThatHoldNoListRestoreNothing)
{
    // Negative sizes, sizes too short for the marker, and 4, which holds the marker but no entry.
    for (int32_t size : {std::numeric_limits<int32_t>::min(), -728, -1, 0, 1, 3, 4})
    {
        Record record(saved, size);
        ExpectNothingRestored(record, "size " + std::to_string(size));
    }
}

TEST_F(ChunkRecordTest, OversizedRecordReadsOnlyWhatItsSizeHolds)
{
    struct Tail
    {
        const char* what;
        Bytes bytes;
    };
    // The last tail repeats the name of Par1 with one of its eight value bytes. The complete entry
    // earlier in the record has to stand.
    const Tail tails[] = {
        {"zeros", Bytes(3000, 0)},
        {"0xFF", Bytes(3000, 0xFF)},
        {"name without end", Bytes(3000, 'd')},
        {"half an entry", {'d', '_', 'P', 'a', 'r', '1', 0, 0, 0x3F}},
    };
    for (const Tail& tail : tails)
    {
        Bytes data = saved;
        data.insert(data.end(), tail.bytes.begin(), tail.bytes.end());
        // The size field covers the tail as well, so the walk does reach it after the last good
        // entry.
        Record record(data, static_cast<int32_t>(data.size()));
        const std::vector<bool> restored = Restore(record);
        for (size_t n = 0; n < ids.size(); ++n)
            EXPECT_TRUE(restored[n]) << tail.what << ": " << ids[n];
    }
}

TEST_F(ChunkRecordTest, RecordWithoutMarkerRestoresNothing)
{
    for (size_t at = 0; at < 4; ++at)
    {
        Bytes data = saved;
        // The marker is four bytes of 1. Spoiling one position at a time shows that each of them
        // is checked.
        data[at] = at == 0 ? 0 : 2;
        Record record(data, 728);
        ExpectNothingRestored(record, "marker byte " + std::to_string(at));
    }
    // Starts right at the first entry, so the entries themselves are intact and only the marker is
    // gone.
    Record shifted(Bytes(saved.begin() + 4, saved.end()), 724);
    ExpectNothingRestored(shifted, "no marker at all");
}

TEST_F(ChunkRecordTest, UnterminatedOrOverlongNamesEndTheWalk)
{
    // A name running to the end of the data.
    Bytes data(saved.begin(), saved.begin() + 20); // marker and the "Par1" entry
    for (char c : std::string("d_Par2"))
        data.push_back(static_cast<unsigned char>(c));
    Record open(data, static_cast<int32_t>(data.size()));
    std::vector<bool> restored = Restore(open);
    EXPECT_TRUE(restored[0]);
    for (size_t n = 1; n < ids.size(); ++n)
        EXPECT_FALSE(restored[n]) << ids[n];

    // A 300-byte name before otherwise good entries: nothing after it can be found.
    DataBuilder builder;
    // Entry takes the name with its tag already in it, so 2 + 298 makes the 300 bytes.
    builder.Entry("d_" + std::string(298, 'x'), Bytes(8, 0));
    builder.Raw(Bytes(saved.begin() + 4, saved.end()));
    Record overlong = builder.record();
    ExpectNothingRestored(overlong, "300-byte name");

    // 253 name bytes with the tag are still one entry.
    DataBuilder longest;
    // Double adds the tag itself: 253 + 2 gives a stored name of 255 characters, which the walk
    // still steps over to reach the entries behind it.
    longest.Double(std::string(253, 'y'), 0.5).Raw(Bytes(saved.begin() + 4, saved.end()));
    Record fits = longest.record();
    restored = Restore(fits);
    for (size_t n = 0; n < ids.size(); ++n)
        EXPECT_TRUE(restored[n]) << ids[n];

    // A text value without its NUL.
    DataBuilder text;
    text.Raw(Bytes(saved.begin() + 4, saved.begin() + 20)).Entry("r_note", {'a', 'b', 'c'});
    Record openText = text.record();
    restored = Restore(openText);
    EXPECT_TRUE(restored[0]);
    EXPECT_FALSE(restored[1]);
}

TEST_F(ChunkRecordTest, ValuesThatAreNoNumbersKeepTheParameterAndHugeOnesAreClamped)
{
    struct Case
    {
        double stored;
        double expected; // NaN: the changed value stays
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Infinities and huge values are clamped like any number outside the range; only NaN leaves
    // the parameter alone. The smallest denormal becomes 0.0 when narrowed to single precision.
    const Case cases[] = {
        {nan, nan},
        {std::numeric_limits<double>::infinity(), 1.0},
        {-1e300, 0.0},
        {1e300, 1.0},
        {2.0, 1.0},
        {-0.5, 0.0},
        {std::numeric_limits<double>::denorm_min(), 0.0},
    };
    for (const Case& c : cases)
    {
        Record record = DataBuilder().Double("Par1", c.stored).record();
        ChangeAll();
        ASSERT_EQ(model->SetChunk(kAAX_ControlsChunkID, record.get()), 0);
        const double value = Value("Par1");
        // NaN compares unequal to everything, itself included, so the marker value in the table
        // has to be tested with isnan.
        if (std::isnan(c.expected))
            EXPECT_EQ(value, Changed(0));
        else
            EXPECT_EQ(value, c.expected) << c.stored;
        AAX_CBoolean equal = 9;
        EXPECT_EQ(model->CompareActiveChunk(record.get(), &equal), 0);
        EXPECT_EQ(equal, 0); // the record holds only Par1
    }
}

TEST_F(ChunkRecordTest, GarbageNeverBreaksTheModel)
{
    // A fixed seed makes each run produce the same records, so a failing round can be repeated.
    std::mt19937 random(2113);
    for (int round = 0; round < 3000; ++round)
    {
        const size_t length = random() % 1200;
        Bytes data(length);
        // Every third round draws from pieces of tags and names, NULs and the marker byte, which
        // form near-valid entries far more often than random bytes do.
        const bool words = round % 3 == 0;
        const char alphabet[] = "d_fl_s_r_Par1Men20chkfrNToolsComm\0\0\0\x01";
        // Subtracting 1 leaves out only the terminator that the compiler adds; the NULs written
        // inside the literal stay in the draw.
        for (auto& b : data)
            b = words ? static_cast<unsigned char>(alphabet[random() % (sizeof alphabet - 1)])
                      : static_cast<unsigned char>(random());
        // Without a good marker the walk would stop at once, so even rounds get one and reach the
        // entry parsing.
        if (round % 2 == 0 && length >= 4)
            std::fill_n(data.begin(), 4, 1);
        // Every fifth round states a size from 0 to `length`, so that the size field can be
        // smaller than the data supplied.
        const int32_t size = round % 5 == 0 ? static_cast<int32_t>(random() % (length + 1))
                                            : static_cast<int32_t>(length);
        Record record(data, size);

        ChangeAll();
        ASSERT_EQ(model->SetChunk(kAAX_ControlsChunkID, record.get()), 0);
        AAX_CBoolean equal = 9;
        ASSERT_EQ(model->CompareActiveChunk(record.get(), &equal), 0);
        EXPECT_TRUE(equal == 0 || equal == 1);
        for (const std::string& id : ids)
        {
            const double value = Value(id.c_str());
            // Garbage may by chance form a valid entry, so any value within the range is accepted
            // here.
            ASSERT_TRUE(value >= 0.0 && value <= 1.0) << id << " " << value;
        }
        ASSERT_EQ(Value("MasterBypassID"), 1.0);
    }
    // The model still saves and restores soundly afterwards.
    Record good(saved, 728);
    const std::vector<bool> restored = Restore(good);
    for (size_t n = 0; n < ids.size(); ++n)
        EXPECT_TRUE(restored[n]) << ids[n];
}

TEST_F(ChunkRecordTest, NullRecordIsRefused)
{
    EXPECT_EQ(model->SetChunk(kAAX_ControlsChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(model->GetChunk(kAAX_ControlsChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(model->GetChunkSize(kAAX_ControlsChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
}

} // namespace
