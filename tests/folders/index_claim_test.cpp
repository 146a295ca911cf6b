#include "platform/folders/IndexClaim.h"
#include "tests/support/CreateProcessPatiently.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;
using namespace calvento;

namespace
{

const char kStem[] = "Calvento_interface_";

fs::path OwnFolder()
{
#ifdef _WIN32
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
#else
    return fs::read_symlink("/proc/self/exe").parent_path();
#endif
}

// Runs claim_helper with the folder and mode; returns its exit code (-1 when it did not run).
int RunHelper(const fs::path& folder, const char* mode)
{
#ifdef _WIN32
    const std::string program = (OwnFolder() / "claim_helper.exe").string();
    std::string command = "\"" + program + "\" \"" + folder.string() + "\" " + kStem + " " + mode;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!calvento::test::CreateProcessPatiently(program.c_str(), command.data(), nullptr, nullptr,
                                                FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
#else
    const std::string program = (OwnFolder() / "claim_helper").string();
    const std::string folderText = folder.string();
    std::vector<char*> args = {const_cast<char*>(program.c_str()),
                               const_cast<char*>(folderText.c_str()), const_cast<char*>(kStem),
                               const_cast<char*>(mode), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
#endif
}

class IndexClaimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("calvento_claim_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

} // namespace

TEST_F(IndexClaimTest, LoneClaimGetsIndexZeroAndLeavesNothingBehind)
{
    {
        IndexClaim claim;
        ASSERT_TRUE(claim.Claim(folder.string(), kStem));
        EXPECT_TRUE(claim.Held());
        EXPECT_EQ(claim.Index(), 0);
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(IndexClaimTest, ClaimsInOneProcessGetTheLowestFreeIndex)
{
    IndexClaim first, second, third;
    ASSERT_TRUE(first.Claim(folder.string(), kStem));
    ASSERT_TRUE(second.Claim(folder.string(), kStem));
    EXPECT_EQ(first.Index(), 0);
    EXPECT_EQ(second.Index(), 1);

    first.Release();
    EXPECT_FALSE(first.Held());
    EXPECT_EQ(first.Index(), -1);
    ASSERT_TRUE(third.Claim(folder.string(), kStem));
    EXPECT_EQ(third.Index(), 0) << "a released index is free again";

    ASSERT_TRUE(second.Claim(folder.string(), kStem));
    EXPECT_EQ(second.Index(), 1) << "claiming again gives up the old index first";
}

TEST_F(IndexClaimTest, ClaimsFromManyThreadsAreAllDifferent)
{
    constexpr int kThreads = 8;
    std::vector<IndexClaim> claims(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { claims[t].Claim(folder.string(), kStem); });
    for (auto& thread : threads)
        thread.join();

    std::vector<bool> seen(kThreads, false);
    for (const auto& claim : claims)
    {
        ASSERT_TRUE(claim.Held());
        ASSERT_GE(claim.Index(), 0);
        ASSERT_LT(claim.Index(), kThreads);
        EXPECT_FALSE(seen[claim.Index()]) << "index " << claim.Index() << " claimed twice";
        seen[claim.Index()] = true;
    }
}

TEST_F(IndexClaimTest, AnotherProcessSkipsAHeldIndex)
{
    IndexClaim held;
    ASSERT_TRUE(held.Claim(folder.string(), kStem));
    ASSERT_EQ(held.Index(), 0);
    EXPECT_EQ(RunHelper(folder, "release"), 1);
    held.Release();
    EXPECT_EQ(RunHelper(folder, "release"), 0);
}

TEST_F(IndexClaimTest, AProcessThatEndsWithoutReleasingLeavesNoClaim)
{
    ASSERT_EQ(RunHelper(folder, "vanish"), 0);
    IndexClaim claim;
    ASSERT_TRUE(claim.Claim(folder.string(), kStem));
    EXPECT_EQ(claim.Index(), 0);
}

TEST_F(IndexClaimTest, MissingFolderClaimsNothing)
{
    IndexClaim claim;
    EXPECT_FALSE(claim.Claim((folder / "missing").string(), kStem));
    EXPECT_FALSE(claim.Held());
    EXPECT_EQ(claim.Index(), -1);
}

TEST_F(IndexClaimTest, AllIndicesTakenClaimsNothing)
{
    std::vector<IndexClaim> claims(IndexClaim::kMaxIndex);
    for (auto& claim : claims)
        ASSERT_TRUE(claim.Claim(folder.string(), kStem));
    IndexClaim extra;
    EXPECT_FALSE(extra.Claim(folder.string(), kStem));
}

// The index of a job whose data file another program may still write stays out of use, also
// after its process died, until the file is settled or the job old; released claims leave
// no data file behind.
TEST_F(IndexClaimTest, AnAbandonedJobKeepsItsIndexUntilSettledOrOld)
{
    const fs::path data0 = folder / (std::string(kStem) + "0.wav");
    const fs::path mark0 = folder / (std::string(kStem) + "0.pending");
    const fs::path data1 = folder / (std::string(kStem) + "1.wav");
    auto touch = [](const fs::path& file, std::chrono::seconds ago)
    {
        if (!fs::exists(file))
            std::ofstream(file) << "x";
        fs::last_write_time(file, fs::file_time_type::clock::now() - ago);
    };
    auto claimIndex = [this]
    {
        IndexClaim claim;
        EXPECT_TRUE(claim.Claim(folder.string(), kStem, ".wav"));
        return claim.Index();
    };

    // A claim's data file goes with the claim, unless it was in flight.
    {
        IndexClaim claim;
        ASSERT_TRUE(claim.Claim(folder.string(), kStem, ".wav"));
        touch(data0, std::chrono::seconds(0));
        claim.MarkInFlight();
        claim.MarkSettled();
    }
    EXPECT_TRUE(fs::is_empty(folder));

    // A process killed while its job was in flight: the index is passed over.
    ASSERT_EQ(RunHelper(folder, "vanish-in-flight"), 0);
    ASSERT_TRUE(fs::exists(mark0));
    touch(data0, std::chrono::seconds(600)); // written before the mark, as the holder did
    EXPECT_EQ(claimIndex(), 1);
    EXPECT_TRUE(fs::exists(mark0));
    EXPECT_TRUE(fs::exists(data0));

    struct Case
    {
        std::chrono::seconds markAgo;
        std::chrono::seconds dataAgo; // 0: no data file
        bool freed;
        const char* what;
    };
    const std::vector<Case> cases = {
        {std::chrono::seconds(120), std::chrono::seconds(5), false, "rewritten, not yet quiet"},
        {std::chrono::seconds(120), std::chrono::seconds(0), false, "no data file"},
        {std::chrono::seconds(120), std::chrono::seconds(300), false, "not rewritten since"},
        {std::chrono::seconds(120), std::chrono::seconds(60), true, "rewritten and quiet"},
        {std::chrono::seconds(7200), std::chrono::seconds(9000), true, "old"},
        // A clock set back: a mark dated ahead of it counts as old beyond a small margin.
        {std::chrono::seconds(-30), std::chrono::seconds(0), false, "a little ahead of now"},
        {std::chrono::seconds(-7200), std::chrono::seconds(0), true, "two hours ahead of now"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove(data0);
        touch(mark0, c.markAgo);
        if (c.dataAgo.count() > 0)
            touch(data0, c.dataAgo);
        EXPECT_EQ(claimIndex(), c.freed ? 0 : 1);
        EXPECT_EQ(fs::exists(mark0), !c.freed);
        if (c.freed)
        {
            EXPECT_FALSE(fs::exists(data0));
        }
    }

    // A settled job at another index is cleared by any claim.
    IndexClaim first;
    ASSERT_TRUE(first.Claim(folder.string(), kStem, ".wav"));
    ASSERT_EQ(first.Index(), 0);
    touch(folder / (std::string(kStem) + "1.pending"), std::chrono::seconds(7200));
    touch(data1, std::chrono::seconds(7200));
    IndexClaim second;
    ASSERT_TRUE(second.Claim(folder.string(), kStem, ".wav"));
    EXPECT_EQ(second.Index(), 1);
    second.Release();
    touch(folder / (std::string(kStem) + "5.pending"), std::chrono::seconds(7200));
    touch(folder / (std::string(kStem) + "5.wav"), std::chrono::seconds(7200));
    ASSERT_TRUE(second.Claim(folder.string(), kStem, ".wav"));
    EXPECT_FALSE(fs::exists(folder / (std::string(kStem) + "5.pending")));
    EXPECT_FALSE(fs::exists(folder / (std::string(kStem) + "5.wav")));
}

#ifndef _WIN32
// The folder is opened once and its lock files are made and removed in it, never through a
// link that replaced it meanwhile.
TEST_F(IndexClaimTest, AFolderSwappedForALinkAfterTheClaimIsNotFollowed)
{
    const fs::path work = folder / "Calvento DX";
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(work);
    fs::create_directories(elsewhere);
    IndexClaim claim;
    ASSERT_TRUE(claim.Claim(work.string(), kStem, ".wav"));
    files::File data;
    ASSERT_TRUE(claim.Folder().OpenFile(claim.DataName(), files::Access::CreateForWriting, data));
    data.Close();
    fs::rename(work, folder / "moved");
    fs::create_directory_symlink(elsewhere, work);
    claim.MarkInFlight();
    claim.MarkSettled();
    claim.Release();
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::is_empty(folder / "moved"));

    // A claim refuses a folder that is a link.
    EXPECT_FALSE(claim.Claim(work.string(), kStem, ".wav"));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}
#endif

// What a render that found no index is told: how many are held, how many are in flight, since
// when, and when the first of those counts as old.
TEST_F(IndexClaimTest, LookCountsTheIndicesTakenWithoutTakingAny)
{
    std::vector<IndexClaim> held(3);
    for (IndexClaim& claim : held)
        ASSERT_TRUE(claim.Claim(folder.string(), kStem, ".wav"));
    const auto now = fs::file_time_type::clock::now();
    const struct
    {
        int index;
        std::chrono::seconds ago;
    } marks[] = {{3, std::chrono::seconds(600)},
                 {4, std::chrono::seconds(1200)},
                 {5, std::chrono::seconds(7200)},
                 {6, std::chrono::seconds(-7200)},
                 {7, std::chrono::seconds(5)}};
    for (const auto& mark : marks)
    {
        const fs::path file =
            folder / (std::string(kStem) + std::to_string(mark.index) + ".pending");
        std::ofstream(file) << "1";
        fs::last_write_time(file, now - mark.ago);
    }
    bool ok = false;
    const IndexClaim::Survey survey = IndexClaim::Look(folder.string(), kStem, ".wav", ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(survey.held, 3);
    EXPECT_EQ(survey.inFlight, 3); // the old one and the one dated ahead do not count
    EXPECT_NEAR(static_cast<double>(survey.oldestSeconds), 1200, 5);
    EXPECT_NEAR(static_cast<double>(survey.firstFreeSeconds), 3600 - 1200, 5);
    // Nothing was taken or removed: the marks are there and the next claim gets index 5.
    for (const auto& mark : marks)
        EXPECT_TRUE(
            fs::exists(folder / (std::string(kStem) + std::to_string(mark.index) + ".pending")));
    IndexClaim next;
    ASSERT_TRUE(next.Claim(folder.string(), kStem, ".wav"));
    EXPECT_EQ(next.Index(), 5);
}
