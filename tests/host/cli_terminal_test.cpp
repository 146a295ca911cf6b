// What calvento-host shows on a terminal, end to end: the program runs with its output on a
// pseudo-terminal, as in a user's shell, beside the reference companion on port 51121 (the
// tests hold the "companion_port" lock). The waiting note with the time waited and the wait's
// deadline, and the summary naming what ran with each channel's levels. POSIX only: the
// progress and the summary need a terminal, which a test under Wine does not get.

#include "host/audio/AudioFile.h"
#include "host/audio/WavWriter.h"
#include "tests/host/HostProgramTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace calvento::test
{
namespace
{

// Runs `program` with its standard input, output and error on a new pseudo-terminal, in
// `folder`, with `environment` added; what the terminal received (line ends as "\n", the
// carriage returns that redraw a line removed) and the exit code. The child is killed after
// `limit`.
RunResult RunOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                        const Environment& environment, const std::string& folder,
                        std::chrono::seconds limit = std::chrono::seconds(120))
{
    RunResult result;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return result;
    const std::string terminal = ptsname(master);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        // The child: a session of its own with the terminal as its controlling one.
        setsid();
        const int slave = open(terminal.c_str(), O_RDWR);
        if (slave < 0)
            _exit(126);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(slave);
        close(master);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string seen;
    char buffer[4096];
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            kill(pid, SIGKILL);
            break;
        }
        pollfd readable = {master, POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), 500))) <= 0)
            continue;
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0)
            seen.append(buffer, static_cast<size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break; // EIO: every holder of the terminal has closed it
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    seen.erase(std::remove(seen.begin(), seen.end(), '\r'), seen.end());
    result.err = seen;
    return result;
}

// `seconds` of a sine of `amplitude` in every channel, as 16-bit PCM.
void WriteTone(const std::string& path, int channels, double amplitude, double seconds)
{
    host::AudioInfo info;
    info.sampleRate = 48000;
    info.channels = channels;
    info.format = static_cast<int>(host::WavEncoding::Pcm16);
    std::vector<float> samples;
    const auto frames = static_cast<int64_t>(seconds * info.sampleRate);
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<float>(
                amplitude * std::sin(2.0 * 3.14159265358979 * 440.0 * f / info.sampleRate)));
    std::string error;
    auto writer = host::WavWriter::create(path, info, error);
    ASSERT_NE(writer, nullptr) << error;
    ASSERT_TRUE(writer->write(samples.data(), frames, error)) << error;
    ASSERT_TRUE(writer->close(error)) << error;
}

class CliTerminal : public HostProgramTest
{
protected:
    RunResult hostOnTerminal(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--plugin", kBundle});
        return RunOnTerminal(kHostProgram, args, mEnvironment, mDir.string());
    }
};

// A slow companion: the bar says how long the render has waited and until when it waits (the
// plug-in's own deadline, 10 minutes and 10 seconds per second of audio, which a longer
// --timeout does not stretch); the summary then names the tool, the preset `--tool Gain` took
// and the band, with each channel's levels.
TEST_F(CliTerminal, TheWaitAndWhatRanAreShown)
{
    startCompanion({"--job-pause", "1500"});
    WriteTone(path("in.wav"), 2, 0.5, 0.5);
    RunResult result = hostOnTerminal({"render", "in.wav", "out.wav", "--tool", "Gain", "--band",
                                       "200:4000", "--timeout", "172800"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find(" waiting for the companion application 0:01 of 10:05 \u2026"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("calvento-host: processed in.wav with Gain \"-12 dB\", band 200 to "
                              "4000 Hz (2 channels, 48000 Hz, 0.50 s) into out.wav: peak -6.0 -> "),
              std::string::npos)
        << result.err;
    for (const char* channel : {"\n  channel 1: peak -6.0 -> ", "\n  channel 2: peak -6.0 -> "})
        EXPECT_NE(result.err.find(channel), std::string::npos) << result.err;

    // A loud take raised by 6 dB into a 16-bit file: each channel's clipped samples are counted.
    WriteTone(path("loud.wav"), 2, 0.9, 0.5);
    result = hostOnTerminal({"render", "loud.wav", "loud-out.wav", "--tool", "Gain=+6 dB"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("processed loud.wav with Gain \"+6 dB\" (2 channels"),
              std::string::npos)
        << result.err;
    const size_t one = result.err.find("\n  channel 1: peak -0.9 -> 0.0 dBFS");
    const size_t two = result.err.find("\n  channel 2: peak -0.9 -> 0.0 dBFS");
    ASSERT_NE(one, std::string::npos) << result.err;
    ASSERT_NE(two, std::string::npos) << result.err;
    EXPECT_NE(result.err.substr(one, two - one).find(" clipped"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("samples beyond full scale clipped (channel 1: "), std::string::npos)
        << result.err;
}

// A companion that never answers: the note counts towards the --timeout given, and the render
// is abandoned when it passes.
TEST_F(CliTerminal, TheWaitShowsTheTimeoutAsItsDeadline)
{
    startCompanion({"--fault", "silent"});
    WriteTone(path("in.wav"), 1, 0.5, 0.5);
    const RunResult result = hostOnTerminal({"render", "in.wav", "out.wav", "--timeout", "2"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find(" waiting for the companion application 0:01 of 0:02 \u2026"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("did not answer within 2 s (--timeout 2): the render was abandoned"),
              std::string::npos)
        << result.err;
}

} // namespace
} // namespace calvento::test
