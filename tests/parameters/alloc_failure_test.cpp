// Runs the model's allocating operations with the n-th allocation failing, for every n until
// the operation succeeds. Global operator new is replaced in this test binary only.

#include "plugin/parameters/DemoDelay_Parameters.h"
#include "tests/parameters/ChunkRecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

// Budget shared by the replaced operators and FailAfter. A positive value counts the allocations
// that may still succeed; at 0 each further one fails. It is atomic because operator new may be
// entered from several threads at once.
std::atomic<long> gAllocationsLeft{-1}; // -1: never fail

// Takes one from the budget for each successful allocation. With 2 allowed the counter runs 2, 1,
// 0 and the third call gets null; it then stays at 0, so later calls fail too until the guard
// ends.
void* Allocate(std::size_t size)
{
    long left = gAllocationsLeft.load();
    while (left >= 0)
    {
        if (left == 0)
            return nullptr;
        // A failed exchange reloads `left`, so both tests above run again on the fresh value. The
        // counter therefore never steps from 0 to -1, which would switch failing off.
        if (gAllocationsLeft.compare_exchange_weak(left, left - 1))
            break;
    }
    // malloc(0) may answer null, which operator new would report as a failure, so one byte is
    // requested instead.
    return std::malloc(size ? size : 1);
}

// Fails the allocation after `allowed` successful ones, until the guard ends.
class FailAfter
{
public:
    explicit FailAfter(long allowed) { gAllocationsLeft = allowed; }
    ~FailAfter() { gAllocationsLeft = -1; }
    // Also true when the last allowed allocation has just succeeded and none was refused. A run
    // counts as free of failures only with budget left over.
    bool Failed() const { return gAllocationsLeft.load() == 0; }
};

} // namespace

// The replacements below pair malloc with free; GCC cannot see that through inlining.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{

struct ReleaseModel
{
    void operator()(AAX_CEffectParameters* model) const { model->Release(); }
};
using ModelPtr = std::unique_ptr<AAX_CEffectParameters, ReleaseModel>;

TEST(AllocationFailure, CreateAnswersNull)
{
    AAX_CEffectParameters* model = nullptr;
    {
        // The inner block ends the guard before the expectation runs, since the test framework
        // allocates as well.
        FailAfter guard(0);
        model = DemoDelay_Parameters::Create();
    }
    EXPECT_EQ(model, nullptr);
}

TEST(AllocationFailure, InitializeEitherBuildsAllOrLeavesAnEmptyModel)
{
    bool succeeded = false;
    long failures = 0;
    // The bound only stops a loop that would never succeed; `succeeded` then stays false and fails
    // the test.
    for (long allowed = 0; allowed < 10000 && !succeeded; ++allowed)
    {
        // A fresh model each round, made before the guard starts, so the budget is spent by
        // Initialize alone.
        ModelPtr model(DemoDelay_Parameters::Create());
        ASSERT_NE(model, nullptr);
        AAX_Result result;
        {
            FailAfter guard(allowed);
            result = model->Initialize(nullptr, nullptr);
        }
        int32_t count = -1;
        ASSERT_EQ(model->GetNumberOfParameters(&count), 0);
        if (result == AAX_SUCCESS)
        {
            succeeded = true;
            EXPECT_EQ(count, 46);
            // One fewer than the parameters, because the bypass has no registration.
            EXPECT_EQ(model->PacketDispatcher().Registrations().size(), 45u);
        }
        else
        {
            ++failures;
            EXPECT_EQ(result, AAX_ERROR_NULL_OBJECT) << allowed;
            EXPECT_EQ(count, 0) << allowed;
            EXPECT_TRUE(model->PacketDispatcher().Registrations().empty()) << allowed;
            // The host may try again once memory is back.
            EXPECT_EQ(model->Initialize(nullptr, nullptr), AAX_SUCCESS);
            ASSERT_EQ(model->GetNumberOfParameters(&count), 0);
            EXPECT_EQ(count, 46);
        }
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GE(failures, 46); // at least one failure for every parameter made
}

TEST(AllocationFailure, ChunkOperationsFailCleanly)
{
    ModelPtr model(DemoDelay_Parameters::Create());
    ASSERT_EQ(model->Initialize(nullptr, nullptr), 0);
    model->SetParameterNormalizedValue("Par5", 1.0);
    Record saved = Record::Save(*model);
    // Moves Par5 away from the saved 1.0, so a restore in the loop can be told from no restore.
    model->SetParameterNormalizedValue("Par5", 0.0);

    bool done = false;
    for (long allowed = 0; allowed < 10000 && !done; ++allowed)
    {
        AAX_Result sizeResult, chunkResult, setResult;
        uint32_t size = 0;
        // 56 header bytes and 728 data bytes, allocated before the guard so the buffer does not
        // use up the budget.
        std::vector<unsigned char> bytes(56 + 728, 0);
        {
            FailAfter guard(allowed);
            sizeResult = model->GetChunkSize(kAAX_ControlsChunkID, &size);
            chunkResult = model->GetChunk(kAAX_ControlsChunkID,
                                          reinterpret_cast<AAX_SPlugInChunk*>(bytes.data()));
            // Restoring has to succeed at every budget, unlike the two calls before it.
            setResult = model->SetChunk(kAAX_ControlsChunkID, saved.get());
            done = !guard.Failed();
        }
        EXPECT_TRUE(sizeResult == AAX_SUCCESS || sizeResult == AAX_ERROR_NULL_OBJECT);
        // The wrong-size answer is allowed because GetChunk depends on an earlier successful
        // GetChunkSize, which may have failed under the same guard.
        EXPECT_TRUE(chunkResult == AAX_SUCCESS || chunkResult == AAX_ERROR_NULL_OBJECT ||
                    chunkResult == AAX_ERROR_INCORRECT_CHUNK_SIZE);
        EXPECT_EQ(setResult, AAX_SUCCESS);
        double value = -1.0;
        model->GetParameterNormalizedValue("Par5", &value);
        EXPECT_TRUE(value == 0.0 || value == 1.0);
        // Back to 0.0, so that a 1.0 seen in the next round comes from that round's restore.
        model->SetParameterNormalizedValue("Par5", 0.0);
    }
    EXPECT_TRUE(done);
}

} // namespace
