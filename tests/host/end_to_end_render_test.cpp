// The render end to end (see HostEndToEnd.h): the companion's processing of every channel, side by
// side too, several files into a folder, the saved state restored by the next render, the
// input's container, format and metadata kept, an input cut short.

#include "host/audio/AudioFile.h"
#include "host/audio/WavWriter.h"
#include "tests/host/HostEndToEnd.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;
using host::WavEncoding;

// Renders a stereo second and compares each channel, sample for sample, with what CompanionResult
// makes of that channel alone. The comparison is exact, so the host may not round, shift or mix
// channels on the way through the exchange and the float file.
TEST_F(HostEndToEnd, WithTheCompanionTheOutputIsWhatItsProcessingMakes)
{
    startCompanion();
    const Audio input = MakeAudio(2, 48000, 48000, 2);
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    const RunResult result = host(Join({"--plugin", kBundle, "render", path("in.wav"),
                                        path("out.wav"), "--report", path("report.json")},
                                       kToolSettings));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // A render that succeeds must also be silent on stderr; a warning fails here even though the
    // exit code is 0.
    EXPECT_EQ(result.err, "");

    const Audio output = ReadWav(path("out.wav"));
    ASSERT_EQ(output.channels, 2);
    EXPECT_EQ(output.format, static_cast<int>(WavEncoding::Float32));
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE("channel " + std::to_string(c));
        const std::vector<float> expected =
            CompanionResult(input.channel(c), 48000, kToolsOn, kPresets);
        // Guards the next check: if the settings left the audio unchanged, a host that merely
        // passed the input through would satisfy the equality as well.
        EXPECT_NE(expected, input.channel(c));
        EXPECT_EQ(output.channel(c), expected);
    }
    const std::string report = ReadTextFile(path("report.json"));
    // Each count is 2 because the report repeats these entries for each of the two channels; the
    // mono render further down expects 1 for the same "comm" entry.
    EXPECT_EQ(Count(report, "\"comm\": 5,"), 2u) << report;
    EXPECT_EQ(Count(report, "\"processed\": true"), 2u);
    EXPECT_EQ(Count(report, "\"Men2\": 0.05,"), 2u);
    EXPECT_EQ(Count(report, "\"NTools\": 0.06,"), 2u);
}

// The channels of a file rendered side by side, each instance on its own exchange file, the
// companion working on several files at once.
TEST_F(HostEndToEnd, ChannelsRenderedSideBySideAreWhatTheCompanionMakesOfEach)
{
    startCompanion();
    // Eight channels on three jobs do not divide evenly, so instances have to take up further
    // channels after their first round. A result stored under the wrong channel shows up as a
    // mismatch in the loop below.
    const Audio input = MakeAudio(8, 20000, 48000, 11);
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    const RunResult result =
        host(Join({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"), "--jobs", "3"},
                  kToolSettings));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Audio output = ReadWav(path("out.wav"));
    ASSERT_EQ(output.channels, 8);
    for (int c = 0; c < 8; ++c)
    {
        SCOPED_TRACE("channel " + std::to_string(c));
        EXPECT_EQ(output.channel(c), CompanionResult(input.channel(c), 48000, kToolsOn, kPresets));
    }
    // Only the input and the output may remain in the test's folder; an exchange file left behind
    // by one of the instances would be listed here.
    EXPECT_EQ(strayFiles({"in.wav", "out.wav"}), std::vector<std::string>{});
}

// Several files with the same settings into one folder: each under its own name, one line
// each, a report of every file; one file that cannot be read does not stop the others.
TEST_F(HostEndToEnd, SeveralFilesAreRenderedIntoAFolder)
{
    startCompanion();
    const Audio stereo = MakeAudio(2, 24000, 48000, 21);
    // The second good file differs from the first in channel count, length and sample rate, so
    // anything carried over from one file to the next would spoil its result.
    const Audio mono = MakeAudio(1, 18000, 44100, 22);
    WriteWav(path("a.wav"), stereo, WavEncoding::Float32);
    WriteWav(path("b.wav"), mono, WavEncoding::Float32);
    {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the host opens the file.
        std::ofstream(path("bad.wav")) << "not audio";
    }
    fs::create_directories(mDir / "out");
    // The unreadable file stands between the two good ones, so b.wav is rendered only if the host
    // goes on after a failure.
    const RunResult result =
        host(Join({"--plugin", kBundle, "render", "--out-dir", path("out"), "--suffix", "-proc",
                   path("a.wav"), path("bad.wav"), path("b.wav"), "--report", path("report.json")},
                  kToolSettings));
    // One failed file makes the whole run exit with 1, although the other two were rendered.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // The failed file gets its line on stdout too, which makes three; the summary of failures goes
    // to stderr.
    EXPECT_EQ(Count(result.out, "\n"), 3u) << result.out;
    // The output's name is the input's stem, the suffix, then the extension: a.wav with -proc
    // becomes a-proc.wav.
    EXPECT_NE(result.out.find("a.wav -> " + path("out") + "/a-proc.wav: processed with "),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("bad.wav -> " + path("out") + "/bad-proc.wav: failed: cannot read"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("1 of 3 files could not be rendered"), std::string::npos)
        << result.err;
    const Audio a = ReadWav(path("out/a-proc.wav"));
    ASSERT_EQ(a.channels, 2);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(a.channel(c), CompanionResult(stereo.channel(c), 48000, kToolsOn, kPresets));
    const Audio b = ReadWav(path("out/b-proc.wav"));
    EXPECT_EQ(b.sampleRate, 44100);
    // The expected result is computed at 44100, the file's own rate, not at the 48000 of the file
    // rendered before it.
    EXPECT_EQ(b.samples, CompanionResult(mono.samples, 44100, kToolsOn, kPresets));
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(mDir / "out"))
        written.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before the comparison. The
    // exact list also shows that the failed input left no bad-proc.wav.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"a-proc.wav", "b-proc.wav"}));
    const std::string report = ReadTextFile(path("report.json"));
    // The three totals are matched as one piece of text, so their order and indentation in the
    // report are fixed as well: 2 processed, 0 passed through and 1 failed account for the three
    // inputs.
    EXPECT_NE(report.find("\"processed\": 2,\n  \"passedThrough\": 0,\n  \"failed\": 1,"),
              std::string::npos)
        << report;
    EXPECT_EQ(Count(report, "\"status\": \"processed\""), 2u);
    EXPECT_EQ(Count(report, "\"status\": \"failed\""), 1u);

    // Without a companion every file passes its audio through: 3.
    mCompanion.stop();
    // Without --suffix the outputs keep the inputs' names, and only the folder keeps them apart
    // from the sources.
    const RunResult through = host({"--plugin", kBundle, "render", "--out-dir", path("out"),
                                    path("a.wav"), path("b.wav"), "--allow-pass-through"});
    EXPECT_EQ(through.exitCode, 3) << through.err;
    // Two matches for two files: the stereo file also has just one, since the searched text runs
    // from the status straight into channel 1.
    EXPECT_EQ(Count(through.out, ": passed through: channel 1: the audio passed through"), 2u)
        << through.out;
    // Passed-through audio must equal the input exactly, with no tolerance.
    EXPECT_EQ(ReadWav(path("out/a.wav")).samples, stereo.samples);
}

// Follows one set of settings through a saved file: the first render writes it, "state show"
// prints it, a second render uses it alone and a third overrides one value of it.
TEST_F(HostEndToEnd, StateSavedByOneRenderIsRestoredByTheNext)
{
    startCompanion();
    const Audio input = MakeAudio(1, 20000, 48000, 3);
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    RunResult result = host(Join({"--plugin", kBundle, "render", path("in.wav"), path("first.wav"),
                                  "--save-state", path("saved.chunk")},
                                 kToolSettings));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The saved file is 784 bytes: the 728 that "dataSize" reports below, and 56 around them.
    EXPECT_EQ(fs::file_size(path("saved.chunk")), 56u + 728u);

    result = host({"state", "show", path("saved.chunk")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Each piece is looked up separately, so this checks names and values but not their order. The
    // trailing commas matter: without one, "Par2": 1 would also match a longer number such as 10.
    for (const char* piece :
         {"\"chunkID\": \"elck\"", "\"name\": \"Complete Controls State\"", "\"version\": -1",
          "\"dataSize\": 728", "\"manufacturerID\": \"MoRv\"", "\"productID\": \"Calv\"",
          "\"plugInID\": \"CVas\"", "\"Par1\": 0,", "\"Par2\": 1,", "\"Men2\": 0.05,",
          "\"Par3\": 1,", "\"Par6\": 1,", "\"Men6\": 0.02,",
          // The editor wrote the companion's range limit, 24000 Hz at 48 kHz.
          "\"maxfr\": 0.125,", "\"NTools\": 0.06,", "\"Comm\": 0.05\n"})
    {
        EXPECT_NE(result.out.find(piece), std::string::npos) << piece << "\n" << result.out;
    }
    // The bypass control must not appear in what is shown of the saved state.
    EXPECT_EQ(result.out.find("MasterBypassID"), std::string::npos);

    // The next render takes every setting from the saved state alone.
    result = host({"--plugin", kBundle, "render", path("in.wav"), path("second.wav"), "--state",
                   path("saved.chunk"), "--report", path("report.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // One expected result serves both renders: the first got its settings from the command line,
    // the second from the file, and neither may differ from it.
    const std::vector<float> expected = CompanionResult(input.samples, 48000, kToolsOn, kPresets);
    EXPECT_EQ(ReadWav(path("first.wav")).samples, expected);
    EXPECT_EQ(ReadWav(path("second.wav")).samples, expected);
    const std::string report = ReadTextFile(path("report.json"));
    // The same value "state show" printed above has to turn up in the second render's report, so
    // the restored setting is reported and not just applied.
    EXPECT_NE(report.find("\"Men6\": 0.02,"), std::string::npos) << report;

    // --set after --state wins over the saved value.
    result = host({"--plugin", kBundle, "render", path("in.wav"), path("third.wav"), "--state",
                   path("saved.chunk"), "--set", "Par3=0"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The list follows Par1 to Par6. The saved state shows Par1 at 0 and Par2, Par3 and Par6 at 1,
    // so turning off Par3 alone leaves {0, 1, 0, 0, 0, 1}.
    EXPECT_EQ(ReadWav(path("third.wav")).samples,
              CompanionResult(input.samples, 48000, {0, 1, 0, 0, 0, 1}, kPresets));
}

#ifndef _WIN32
// Files written by sox: a FLAC file's comment and an AIFF file's comment chunk reach the
// output through libsndfile (a string, and a chunk handed to sf_set_chunk).
TEST_F(HostEndToEnd, NativeBuildKeepsTheMetadataSoxWrites)
{
    for (const std::string name : {"in.flac", "in.aiff"})
    {
        const RunResult made =
            RunProgram("/usr/bin/sox",
                       {"-n", "--comment", "Take 7, room B", "-r", "48000", "-c", "1", "-b", "16",
                        path(name), "synth", "0.2", "sine", "300"},
                       {}, mDir.string());
        if (made.exitCode != 0)
            GTEST_SKIP() << "sox is not installed";
    }
    const RunResult flac = host(
        {"--plugin", kBundle, "render", path("in.flac"), path("out.flac"), "--allow-pass-through"});
    // No companion was started in this test, so the audio passes through and the exit code is 3,
    // not 0.
    EXPECT_EQ(flac.exitCode, 3) << flac.err;
    EXPECT_EQ(flac.err.find("warning"), std::string::npos) << flac.err;
    std::string error;
    auto reader = host::OpenAudioReader(path("out.flac"), error);
    ASSERT_NE(reader, nullptr) << error;
    // The whole list is compared, so a string added on the way to the output fails as surely as a
    // lost comment.
    EXPECT_EQ(reader->info().metadata.strings,
              (std::vector<std::pair<int, std::string>>{{5, "Take 7, room B"}}));

    const RunResult aiff = host(
        {"--plugin", kBundle, "render", path("in.aiff"), path("out.aiff"), "--allow-pass-through"});
    EXPECT_EQ(aiff.exitCode, 3) << aiff.err;
    EXPECT_EQ(aiff.err.find("warning"), std::string::npos) << aiff.err;
    auto in = host::OpenAudioReader(path("in.aiff"), error);
    auto out = host::OpenAudioReader(path("out.aiff"), error);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr) << error;
    ASSERT_EQ(in->info().metadata.chunks.size(), 1u);
    ASSERT_EQ(out->info().metadata.chunks.size(), 1u);
    EXPECT_EQ(out->info().metadata.chunks[0].id, "COMT");
    // The body is compared with the input's own bytes rather than a literal, so everything sox put
    // in the chunk has to survive, not just the comment's text.
    EXPECT_EQ(out->info().metadata.chunks[0].body, in->info().metadata.chunks[0].body);
}
#endif

// A broadcast WAV file with its time reference, iXML, cue points with labels and tags renders
// into a file that holds the same chunks in the same places, also with the companion's
// processing; a PEAK chunk, which would describe the unprocessed audio, is named instead.
TEST_F(HostEndToEnd, TheOutputKeepsTheInputsMetadata)
{
    startCompanion();
    const Audio input = MakeAudio(1, 12000, 48000, 31);
    WriteWav(path("plain.wav"), input, WavEncoding::Float32);
    std::ifstream plain(path("plain.wav"), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration; the empty
    // braces make the end-of-stream iterator.
    std::string bytes((std::istreambuf_iterator<char>(plain)), {});
    // The writer's float layout: fmt (18 bytes), fact, data. Chunks go in after the fact chunk
    // and after the data.
    auto chunk = [](const std::string& id, const std::string& body)
    {
        std::string out = id;
        // The size is written low byte first and counts the body without its padding.
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((body.size() >> (8 * i)) & 0xFF);
        // An odd body gets a zero byte so that the next chunk starts at an even offset. The 5-byte
        // "labl" body takes 8 + 5 + 1 = 14 bytes, and since that padding lies inside the LIST, the
        // LIST's size is 4 + 14 = 18.
        return out + body + (body.size() % 2 != 0 ? std::string(1, '\0') : "");
    };
    const std::string before =
        chunk("bext", std::string(602, 'b') + "A=PCM\r\n") +
        chunk("iXML", "<BWFXML><TAKE>2</TAKE></BWFXML>") +
        chunk("LIST", "INFO" + chunk("INAM", "take") + chunk("IART", "band"));
    // The label's length is passed explicitly because its zero bytes would otherwise end the
    // string after the first character.
    const std::string after = chunk("cue ", std::string(28, 'c')) +
                              chunk("LIST", "adtl" + chunk("labl", std::string("\x01\0\0\0a", 5)));
    // The position is searched in the plain file, before chunks are added whose contents could
    // hold the same four letters.
    const size_t dataAt = bytes.find("data");
    ASSERT_NE(dataAt, std::string::npos);
    // The RIFF size in this string is still the plain file's; withRiffSize corrects it wherever
    // the header matters.
    std::string expected = bytes.substr(0, dataAt) + before + bytes.substr(dataAt) + after;
    // Version 1, a time stamp, and the one channel's peak: 0.5 at frame 10.
    const std::string kPeak("\x01\0\0\0\0\0\0\0\0\0\0\x3f\x0a\0\0\0", 16);
    // The input is the expected file plus a PEAK chunk just ahead of the added ones. That chunk is
    // the only difference the output may show outside the samples and the RIFF size.
    const std::string file =
        expected.substr(0, dataAt) + chunk("PEAK", kPeak) + expected.substr(dataAt);
    auto withRiffSize = [](std::string whole)
    {
        // The RIFF size leaves out the first eight bytes, the "RIFF" tag and the size field
        // itself. The string is taken by value, so the caller's copy keeps its old size.
        const size_t size = whole.size() - 8;
        for (int i = 0; i < 4; ++i)
            whole[4 + static_cast<size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
        return whole;
    };
    std::ofstream(path("in.wav"), std::ios::binary) << withRiffSize(file);

    const RunResult result =
        host(Join({"--plugin", kBundle, "render", path("in.wav"), path("out.wav")}, kToolSettings));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("warning: " + path("in.wav") +
                              ": the output does not carry \"PEAK\" (the peak levels of the "
                              "unprocessed audio)"),
              std::string::npos)
        << result.err;
    std::ifstream rendered(path("out.wav"), std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(rendered)), {});
    // The input is longer by the PEAK chunk's 8 + 16 = 24 bytes. Fatal on a mismatch, because the
    // offsets below hold only for equal lengths.
    ASSERT_EQ(out.size(), expected.size());
    // Everything but the samples is the expected file's.
    const size_t samplesAt = dataAt + before.size() + 8;
    // One channel of 12000 four-byte floats; the 8 added in samplesAt skips the data chunk's id
    // and size.
    const size_t samplesEnd = samplesAt + 4 * 12000;
    EXPECT_EQ(out.substr(0, samplesAt), withRiffSize(expected).substr(0, samplesAt));
    // The size field lies in the part compared above, so the tail needs no correction.
    EXPECT_EQ(out.substr(samplesEnd), expected.substr(samplesEnd));
    EXPECT_EQ(ReadWav(path("out.wav")).samples,
              CompanionResult(input.samples, 48000, kToolsOn, kPresets));
}

TEST_F(HostEndToEnd, AnInputCutShortIsNamedAndWhatItHoldsIsRendered)
{
    startCompanion();
    const Audio input = MakeAudio(1, 4000, 48000, 9);
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    // What remains after taking off 4000 four-byte samples is the header's length, whatever chunks
    // the writer puts there.
    const uintmax_t header = fs::file_size(path("in.wav")) - 4000 * sizeof(float);
    // Keeps 2500 whole frames and three of the next one's four bytes, while the header still
    // promises 4000. The partial frame must not be counted or rendered.
    fs::resize_file(path("in.wav"), header + 2500 * sizeof(float) + 3); // a frame cut too
    const RunResult result = host(Join({"--plugin", kBundle, "render", path("in.wav"),
                                        path("out.wav"), "--report", path("report.json")},
                                       kToolSettings));
    // A short input is a warning, not a failure, so the exit code stays 0.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("calvento-host: warning: " + path("in.wav") +
                              " ends before the length its header gives: 2500 of 4000 frames"),
              std::string::npos)
        << result.err;
    // The expected audio is computed from the 2500 frames alone; an output filled up with silence
    // to 4000 would not match.
    const std::vector<float> present(input.samples.begin(), input.samples.begin() + 2500);
    EXPECT_EQ(ReadWav(path("out.wav")).samples,
              CompanionResult(present, 48000, kToolsOn, kPresets));
    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_NE(report.find("\"frames\": 2500,\n  \"inputTruncated\": true,\n  "
                          "\"inputDeclaredFrames\": 4000,"),
              std::string::npos)
        << report;
    EXPECT_EQ(Count(report, "\"comm\": 5,"), 1u) << report;

    // A whole file says so too, and gets no warning.
    WriteWav(path("whole.wav"), input, WavEncoding::Float32);
    // Reuses the names of the output and the report, so the checks below read what this run wrote
    // over the earlier ones.
    const RunResult whole = host({"--plugin", kBundle, "render", path("whole.wav"), path("out.wav"),
                                  "--report", path("report.json")});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    EXPECT_NE(ReadTextFile(path("report.json")).find("\"inputTruncated\": false,"),
              std::string::npos);
}

#ifndef _WIN32
// Formats beyond WAV come through libsndfile: an AIFF file stays an AIFF file.
// OUT's extension chooses the container, the sample format kept where it fits; an audio
// extension this build cannot write is a usage error (one line, nothing written).
TEST_F(HostEndToEnd, TheOutputsContainerFollowsItsExtension)
{
    WriteWav(path("in.wav"), MakeAudio(2, 4800, 48000, 21), WavEncoding::Pcm24);
    startCompanion();
    const std::vector<std::string> tools = {"--tool", "Gain=-6 dB"};
    RunResult result =
        host(Join({"--plugin", kBundle, "render", path("in.wav"), path("out.wav")}, tools));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The WAV output serves as the yardstick for the other containers, so the test compares
    // writers with each other rather than with a computed result.
    const Audio reference = ReadWav(path("out.wav"));
    struct Case
    {
        const char* name;
        const char* description; // the start of the output's description
    };
    // The upper-case extension shows that the container is chosen without regard to case.
    std::vector<Case> cases = {{"out.WAV", "WAV, Signed 24 bit PCM"}};
    // Where kWindows is set, WAV is the only container tried here, and out.flac moves to the
    // refused names below.
    if (!kWindows)
    {
        cases.push_back({"out.flac", "FLAC, Signed 24 bit PCM"});
        cases.push_back({"out.aif", "AIFF, Signed 24 bit PCM"});
        cases.push_back({"out.aiff", "AIFF, Signed 24 bit PCM"});
    }
    for (const Case& c : cases)
    {
        result = host(Join({"--plugin", kBundle, "render", path("in.wav"), path(c.name)}, tools));
        ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
        std::string error;
        auto reader = host::OpenAudioReader(path(c.name), error);
        ASSERT_NE(reader, nullptr) << error;
        EXPECT_EQ(reader->info().description, c.description) << c.name;
        // Room for one stereo frame more than expected: 9600 + 2 samples. Asking for 4801 frames
        // and getting 4800 shows that the file ends where it should.
        std::vector<float> samples(reference.samples.size() + 2);
        EXPECT_EQ(reader->read(samples.data(), 4801, error), 4800);
        samples.resize(reference.samples.size());
        // libsndfile's writers of other containers round 24-bit samples their own way: within
        // two steps of the built-in WAV writer's.
        float worst = 0.0f;
        for (size_t i = 0; i < samples.size(); ++i)
            worst = std::max(worst, std::fabs(samples[i] - reference.samples[i]));
        // A 24-bit step is 1/8388608 of full scale, so two steps are about 0.00000024.
        EXPECT_LE(worst, 2.0f / 8388608.0f) << c.name;
    }
    for (const char* name : {"out.m4a", kWindows ? "out.flac" : "out.opus"})
    {
        result = host(Join({"--plugin", kBundle, "render", path("in.wav"), path(name)}, tools));
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_EQ(Count(result.err, "\n"), 1u) << result.err; // one line, also on Windows
        // Adding 4 skips "out." and leaves the bare extension, as in "cannot write .m4a files".
        EXPECT_NE(result.err.find(std::string("calvento-host: cannot write .") + (name + 4) +
                                  " files: this"),
                  std::string::npos)
            << result.err;
        // The refusal has to come before the output is created, so not even an empty file may be
        // left.
        EXPECT_FALSE(fs::exists(path(name)));
    }
}

TEST_F(HostEndToEnd, NativeBuildKeepsOtherFormats)
{
    // Half a second at 32000 Hz gives the 16000 frames checked below. The two channels carry
    // different tones, so swapped channels would be noticed.
    const RunResult made = RunProgram("/usr/bin/sox",
                                      {"-n", "-r", "32000", "-c", "2", "-b", "24", path("in.aiff"),
                                       "synth", "0.5", "sine", "300", "sine", "500"},
                                      {}, mDir.string());
    if (made.exitCode != 0)
        GTEST_SKIP() << "sox is not installed";
    const RunResult result = host({"--plugin", kBundle, "render", path("in.aiff"), path("out.aiff"),
                                   "--report", path("report.json"), "--allow-pass-through"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_NE(report.find("\"format\": \"AIFF, Signed 24 bit PCM\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"sampleRate\": 32000,"), std::string::npos);
    std::string error;
    auto in = host::OpenAudioReader(path("in.aiff"), error);
    auto out = host::OpenAudioReader(path("out.aiff"), error);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr) << error;
    EXPECT_EQ(out->info().format, in->info().format);
    EXPECT_EQ(out->info().frames, 16000);
    // The buffers hold interleaved stereo, two floats a frame, while read counts in frames.
    std::vector<float> a(2 * 16000), b(2 * 16000);
    EXPECT_EQ(in->read(a.data(), 16000, error), 16000);
    EXPECT_EQ(out->read(b.data(), 16000, error), 16000);
    // Exact equality is a fair demand: a float represents each 24-bit value exactly, so passing
    // through and writing in the same format need not round anything.
    EXPECT_EQ(a, b);
}
#endif

} // namespace
} // namespace calvento::test
