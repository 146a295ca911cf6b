// What a render refuses to touch, end to end (see HostEndToEnd.h): inputs and outputs named
// twice, outputs that are not regular files, files it cannot read or write; --in-place replaces
// the recording only with its processed audio; an output that fails late leaves none at all.

#include "host/audio/WavWriter.h"
#include "tests/host/HostEndToEnd.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;
using host::WavEncoding;

// Each case spoils one thing and expects exit code 1 with a message that names it.
TEST_F(HostEndToEnd, UnreadableInputOrUnwritableOutputExitsOneAndLeavesNothing)
{
    {
        // The inner braces close the stream, so the 500 bytes are on disk before the host is
        // started. The same holds for the chunk below.
        std::ofstream garbage(path("garbage.wav"), std::ios::binary);
        garbage << std::string(500, 'x');
    }
    WriteWav(path("in.wav"), MakeAudio(1, 100, 48000, 5), WavEncoding::Pcm16);
    {
        std::ofstream notAChunk(path("bad.chunk"), std::ios::binary);
        notAChunk << "short";
    }
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    // In the render cases with a bad output or state, in.wav is a valid recording, so the failure
    // can only come from the path the message must name. The state command is given that same
    // recording as something that is not a chunk.
    const std::vector<Case> cases = {
        {{"render", path("missing.wav"), path("out.wav")}, "missing.wav"},
        {{"render", path("garbage.wav"), path("out.wav")}, "garbage.wav"},
        {{"render", path("in.wav"), path("no-such-folder/out.wav")}, "no-such-folder"},
        {{"render", path("in.wav"), path("out.wav"), "--state", path("bad.chunk")}, "bad.chunk"},
        {{"render", path("in.wav"), path("out.wav"), "--state", path("none.chunk")}, "none.chunk"},
        {{"state", "show", path("in.wav")}, "is not a chunk record"},
        {{"--plugin", path("nowhere.aaxplugin"), "describe"}, "nowhere.aaxplugin"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args = c.args;
        // Only the render cases lack a plug-in. The describe case brings its own, which does not
        // exist, and the state command is run without one.
        if (args.front() == "render")
            args.insert(args.begin(), {"--plugin", kBundle});
        const RunResult result = host(args);
        EXPECT_EQ(result.exitCode, 1) << ::testing::PrintToString(args) << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // Looks at the folder after all the cases, so an out.wav or a half-written file from any of
    // them shows up here.
    EXPECT_EQ(strayFiles({"in.wav", "garbage.wav", "bad.chunk"}), std::vector<std::string>{});
}

// The test's folder as the current folder while it lives (children inherit it), so that
// relative paths can be given.
struct InFolder
{
    // The old folder is saved in the initialiser, before the body changes it. The current folder
    // belongs to the whole process, so two of these must not overlap in different threads.
    explicit InFolder(const fs::path& folder) : previous(fs::current_path())
    {
        fs::current_path(folder);
    }
    // Also runs when an ASSERT leaves the test early, so later tests do not start in this test's
    // folder.
    ~InFolder() { fs::current_path(previous); }
    fs::path previous;
};

// No output may land on an input or another output: the same file named twice (the same text,
// another spelling, a link to it) is a usage error naming both, and nothing is touched.
TEST_F(HostEndToEnd, TwoNamesForOneFileAreAUsageErrorAndTouchNothing)
{
    // Needs a name: an unnamed object would be destroyed at once, and the relative paths in the
    // cases would then point elsewhere.
    const InFolder here(mDir);
    WriteWav(path("take1.wav"), MakeAudio(1, 500, 48000, 51), WavEncoding::Pcm16);
    // The output exists beforehand with other contents, so a write to it would show as a change.
    WriteWav(path("out.wav"), MakeAudio(1, 50, 48000, 52), WavEncoding::Pcm16);
    // The folder has to exist for paths such as sub/../out.wav to resolve; it stays empty.
    fs::create_directory(path("sub"));
    const std::string take = ReadTextFile(path("take1.wav"));
    const std::string out = ReadTextFile(path("out.wav"));
    std::vector<std::string> expected = {"take1.wav", "out.wav", "sub"};
    if (!kWindows)
    {
        fs::create_symlink(path("take1.wav"), path("link.wav"));
        expected.push_back("link.wav");
    }
    struct Case
    {
        std::vector<std::string> args;
        std::string named; // what the message names
    };
    // The names are compared as files and not as text: s.chunk and ./s.chunk count as one although
    // neither exists yet. The message has its own fixed order, so the editor case names --png
    // first although --layout was given first. Naming the recording itself as OUT gets a hint to
    // use --in-place.
    std::vector<Case> cases = {
        {{"render", "take1.wav", "out.wav", "--report", "take1.wav"},
         "IN (take1.wav) and --report (take1.wav) name the same file"},
        {{"render", "take1.wav", "out.wav", "--report", path("sub/../out.wav")},
         "OUT (out.wav) and --report (" + path("sub/../out.wav") + ") name the same file"},
        {{"render", "take1.wav", "take1.wav"}, "use --in-place and no OUT"},
        {{"render", "take1.wav", "new.wav", "--save-state", "s.chunk", "--png", "./s.chunk"},
         "--save-state (s.chunk) and --png (./s.chunk) name the same file"},
        {{"editor", "--layout", "l.json", "--png", "sub/../l.json"},
         "--png (sub/../l.json) and --layout (l.json) name the same file"},
        {{"render", "--in-place", "take1.wav", "./take1.wav"},
         "render --in-place: take1.wav and ./take1.wav name the same file"},
    };
    // The link made above points at take1.wav, so writing to it would overwrite the input under
    // another name.
    if (!kWindows)
        cases.push_back({{"render", "take1.wav", "link.wav"},
                         "IN (take1.wav) and OUT (link.wav) name the same file"});
    for (const Case& c : cases)
    {
        const RunResult result = host(Join({"--plugin", kBundle}, c.args));
        // Exit code 2 marks a mistake in the command line. Outputs of an unsuitable kind, tested
        // below, give 1.
        EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(c.args) << "\n" << result.err;
        EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
        // Compared after each case and not once at the end, so a failure points to the command
        // that caused it.
        EXPECT_EQ(ReadTextFile(path("take1.wav")), take);
        EXPECT_EQ(ReadTextFile(path("out.wav")), out);
        EXPECT_EQ(strayFiles(expected), std::vector<std::string>{});
    }
}

// An output that exists and is not a regular file is refused and left as it is; nothing waits
// on a FIFO. A link as an output is refused too (its target is named instead).
TEST_F(HostEndToEnd, AnOutputThatIsNotARegularFileIsRefusedAndLeftAsItIs)
{
    const InFolder here(mDir);
    WriteWav(path("in.wav"), MakeAudio(1, 500, 48000, 53), WavEncoding::Pcm16);
    WriteWav(path("target.wav"), MakeAudio(1, 50, 48000, 54), WavEncoding::Pcm16);
    // Kept to prove that nothing is written through link.wav, which points at this file.
    const std::string target = ReadTextFile(path("target.wav"));
    fs::create_directory(path("folder.wav"));
    std::vector<std::string> expected = {"in.wav", "target.wav", "folder.wav"};
    struct Case
    {
        std::vector<std::string> args;
        std::string message;
    };
    // Both the audio and a side output are tried, since the message has to name the argument at
    // fault as well as the path.
    std::vector<Case> cases = {
        {{"render", "in.wav", "folder.wav"}, "cannot write OUT (folder.wav): it is a folder"},
        {{"render", "in.wav", "new.wav", "--png", "folder.wav"},
         "cannot write --png (folder.wav): it is a folder"},
    };
#ifndef _WIN32
    // Nothing reads from this FIFO, so opening it for writing would block. The host has to look at
    // the kind of file before it opens it.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_symlink(path("target.wav"), path("link.wav"));
    // The target does not exist, so a check that followed the link would take the name for a free
    // one.
    fs::create_symlink(path("missing.wav"), path("dangling.wav"));
    // The test made these entries itself, so they must be listed or strayFiles would count them as
    // leftovers.
    expected.insert(expected.end(), {"fifo", "link.wav", "dangling.wav"});
    cases.push_back({{"render", "in.wav", "fifo"}, "cannot write OUT (fifo): it is not a regular"});
    cases.push_back({{"render", "in.wav", "new.wav", "--report", "/dev/null"},
                     "cannot write --report (/dev/null): it is not a regular"});
    cases.push_back(
        {{"render", "in.wav", "link.wav"}, "cannot write OUT (link.wav): it is a symbolic link"});
    cases.push_back({{"render", "in.wav", "new.wav", "--save-state", "dangling.wav"},
                     "cannot write --save-state (dangling.wav): it is a symbolic link"});
#endif
    // The cases share one folder, so the target, the folder and the list of files are checked
    // after each one.
    for (const Case& c : cases)
    {
        const RunResult result = host(Join({"--plugin", kBundle}, c.args));
        EXPECT_EQ(result.exitCode, 1) << ::testing::PrintToString(c.args) << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message + ""), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("it was left as it is"), std::string::npos) << result.err;
        EXPECT_EQ(ReadTextFile(path("target.wav")), target);
        EXPECT_TRUE(fs::is_directory(path("folder.wav")));
        EXPECT_EQ(strayFiles(expected), std::vector<std::string>{});
    }
#ifndef _WIN32
    // The entries must still be what they were. A regular file put in their place would keep the
    // name and pass the checks in the loop.
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_TRUE(fs::is_symlink(path("link.wav")));
#endif
}

// --in-place replaces the recording with its processed audio, and only then.
TEST_F(HostEndToEnd, InPlaceReplacesTheRecordingWithItsProcessedAudio)
{
    const InFolder here(mDir);
    startCompanion();
    const Audio input = MakeAudio(2, 3000, 48000, 55);
    // The expected audio is computed from input in memory, because the render replaces this file.
    WriteWav(path("take.wav"), input, WavEncoding::Float32);
    const RunResult result = host(
        Join({"--plugin", kBundle, "render", "--in-place", "take.wav", "--report", "report.json"},
             kToolSettings));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Audio out = ReadWav(path("take.wav"));
    ASSERT_EQ(out.channels, 2);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(out.channel(c), CompanionResult(input.channel(c), 48000, kToolsOn, kPresets));
    // Any temporary or backup file used for the replacement has to be gone by the end of a
    // successful run.
    EXPECT_EQ(strayFiles({"take.wav", "report.json"}), std::vector<std::string>{});

    // Interrupted or failing, the recording stays whole: here the report cannot be written.
    const std::string before = ReadTextFile(path("take.wav"));
    // This run starts from the recording the first run already processed, so the contents to
    // preserve are those read just above and not the original input.
    const RunResult failed = host(Join({"--plugin", kBundle, "render", "--in-place", "take.wav",
                                        "--report", path("no-such-folder/r.json")},
                                       kToolSettings));
    EXPECT_EQ(failed.exitCode, 1) << failed.err;
    // A byte comparison, so even a second processing of the same audio would be noticed.
    EXPECT_EQ(ReadTextFile(path("take.wav")), before);
    EXPECT_EQ(strayFiles({"take.wav", "report.json"}), std::vector<std::string>{});
}

// No output may land on an input or on another output.
TEST_F(HostEndToEnd, SeveralFilesNeverWriteOverAnInputOrEachOther)
{
    const Audio mono = MakeAudio(1, 1000, 48000, 23);
    WriteWav(path("a.wav"), mono, WavEncoding::Pcm16);
    fs::create_directories(mDir / "sub");
    WriteWav(path("sub/a.wav"), mono, WavEncoding::Pcm16);
    // The time is kept instead of the contents, because rewriting the file with the same bytes
    // would leave the contents equal.
    const auto before = fs::last_write_time(path("a.wav"));
    struct Case
    {
        std::vector<std::string> args;
        std::string says;
    };
    // Both inputs are called a.wav, so they would meet at out/a.wav. The next two aim at the
    // input's own folder, once directly and once as sub/.. with an empty suffix. The suffix case
    // names a b.wav that was never made and must still be refused for its options.
    const std::vector<Case> cases = {
        {{"--out-dir", path("out"), path("a.wav"), path("sub/a.wav")}, "would both be written"},
        {{"--out-dir", mDir.string(), path("a.wav")}, "would replace the input"},
        {{"--out-dir", path("sub/.."), path("a.wav"), "--suffix", ""}, "would replace the input"},
        {{"--suffix", "x", path("a.wav"), path("b.wav")}, "--suffix applies only with --out-dir"},
        {{"--out-dir", path("out"), path("a.wav"), "--report", path("a.wav")},
         "would replace the input"},
    };
    fs::create_directories(mDir / "out");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.says);
        const RunResult result = host(Join({"--plugin", kBundle, "render"}, c.args));
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
    EXPECT_EQ(fs::last_write_time(path("a.wav")), before);
    // The folder was made before the loop, so an empty one shows that no case wrote its first file
    // before noticing the clash.
    EXPECT_TRUE(fs::is_empty(mDir / "out"));

    // An output name taken by a folder (and natively by a FIFO or a link) is left as it is:
    // the run is refused before anything is read or written, and nothing waits on the FIFO.
    fs::create_directories(mDir / "out" / "a.wav");
    // Each entry is an output folder in which the name the render would use is already taken.
    std::vector<std::string> taken = {"out"};
#ifndef _WIN32
    fs::create_directories(mDir / "fifo");
    ASSERT_EQ(mkfifo(path("fifo/a.wav").c_str(), 0600), 0);
    fs::create_directories(mDir / "link");
    // The link is called a-x.wav because the run for this folder adds the suffix -x to a.wav. Its
    // target does not exist.
    fs::create_symlink(mDir / "elsewhere.wav", mDir / "link" / "a-x.wav");
    taken.push_back("fifo");
    taken.push_back("link");
#endif
    for (const std::string& folder : taken)
    {
        SCOPED_TRACE(folder);
        // With the suffix -x the output is a-x.wav, which meets the link. The other folders use an
        // empty suffix and meet a.wav.
        const RunResult result = host({"--plugin", kBundle, "render", "--out-dir", path(folder),
                                       path("a.wav"), "--suffix", folder == "link" ? "-x" : ""});
        // The command line is in order here and the clash lies in what is on disk, hence 1 and not
        // the 2 of the cases above.
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("it was left as it is and nothing was written"),
                  std::string::npos)
            << result.err;
    }
    EXPECT_TRUE(fs::is_directory(mDir / "out" / "a.wav"));
#ifndef _WIN32
    EXPECT_TRUE(fs::is_fifo(mDir / "fifo" / "a.wav"));
    EXPECT_TRUE(fs::is_symlink(mDir / "link" / "a-x.wav"));
#endif
    EXPECT_EQ(fs::last_write_time(path("a.wav")), before);
}

// Covers a failure known from the paths given and then one that appears only while the render is
// running. In both, the outputs stand or fall together.
TEST_F(HostEndToEnd, AFailedOutputLeavesNoOutputAtAll)
{
    WriteWav(path("in.wav"), MakeAudio(2, 3000, 48000, 7), WavEncoding::Pcm16);
    struct Case
    {
        std::vector<std::string> options;
        std::string message;
    };
    // In each case one output has a missing folder while the others could be written. The good
    // ones must not be kept either.
    const std::vector<Case> cases = {
        {{"--report", path("no-such-folder/r.json"), "--save-state", path("s.chunk"), "--png",
          path("editor.png")},
         "cannot write " + path("no-such-folder/r.json") + ": the folder " +
             path("no-such-folder") + " does not exist"},
        {{"--save-state", path("no-such-folder/s.chunk"), "--report", path("r.json")},
         "cannot write " + path("no-such-folder/s.chunk")},
    };
    for (const Case& c : cases)
    {
        const RunResult result =
            host(Join({"--plugin", kBundle, "render", path("in.wav"), path("out.wav")}, c.options));
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The list allows only the input, so out.wav has to be absent too, although its own path
        // was fine.
        EXPECT_EQ(strayFiles({"in.wav"}), std::vector<std::string>{});
    }

    // The report's move fails last (a folder took its name during the render, after the
    // outputs were checked): the audio it would have replaced is put back and the new saved
    // state removed.
    WriteWav(path("out.wav"), MakeAudio(1, 10, 48000, 8), WavEncoding::Pcm16);
    // The previous audio, which has to come back byte for byte after the failure.
    const std::string before = ReadTextFile(path("out.wav"));
    // The pause holds up the companion's job, which leaves time to put the folder in place before
    // the render finishes.
    startCompanion({"--job-pause", "1500"});
    // Started as a child and not through host(), because the test has to act while the render is
    // still running.
    ChildProcess render;
    ASSERT_TRUE(
        render.start(kHostProgram,
                     Join({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"),
                           "--save-state", path("s.chunk"), "--report", path("report.json")},
                          kToolSettings),
                     mEnvironment, OutputFiles{path("run.out"), path("run.err")}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The pending file shows that the render has handed its request over, so the check of the
    // outputs is already past. A folder made earlier would be refused by that check, and the late
    // failure would never be reached.
    while (!fs::exists(mExchangeFolder / "Calvento_interface_0.pending"))
    {
        // A render that ends early would never make the file. This stops the wait at once and
        // shows what it printed.
        ASSERT_TRUE(render.running()) << ReadTextFile(path("run.err"));
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // From here on the report's name belongs to a folder, so the finished report cannot be moved
    // to it.
    fs::create_directory(path("report.json"));
    // With a file inside, the folder cannot be deleted by a plain remove, which takes only empty
    // folders.
    std::ofstream(path("report.json/inside")) << "x";
    RunResult result;
    // Filled in by hand from the child and its error file, so that the checks below read like
    // those of the other tests.
    result.exitCode = render.wait(std::chrono::seconds(60));
    result.err = ReadTextFile(path("run.err"));
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // The message has to list both steps of the undoing: the new state is removed, and the audio
    // that existed before is put back.
    EXPECT_NE(result.err.find("undone: removed " + path("s.chunk") + ", put the previous " +
                              path("out.wav") + " back"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadTextFile(path("out.wav")), before);
    // The folder report.json is the test's own and stays. The saved state and any copy of the old
    // audio must be gone.
    EXPECT_EQ(strayFiles({"in.wav", "out.wav", "report.json"}), std::vector<std::string>{});
}

} // namespace
} // namespace calvento::test
