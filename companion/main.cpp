// reference-companion: a companion application for tests and the demo. It answers the
// parameters query with its tools and presets and processes exchange files in place; see
// README.md for its options.

#include "companion/CompanionServer.h"
#include "companion/CompanionService.h"
#include "companion/ExchangePath.h"
#include "companion/StopSignals.h"

#include "platform/folders/Folders.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace calvento::companion;

namespace
{

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
// Kept apart from kExitFailure so that a script can tell a wrong command line from a failure at
// start-up.
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: reference-companion [options]\n"
    "\n"
    "Listens on the loopback addresses (127.0.0.1 and, where present, ::1), answers the\n"
    "parameters query and processes exchange files in place. A refused request is closed\n"
    "without an answer, and the reason is written to standard error. Prints a line starting with\n"
    "\"reference-companion: listening on\" once it accepts connections. Stops on Ctrl+C,\n"
    "SIGTERM or a console close.\n"
    "\n"
    "Options:\n"
    "  --port N                 port to listen on (default 51121; 0 takes a free port)\n"
    "  --profile DIR            take DIR as the user's profile folder: exchange files must be\n"
    "                           DIR/Calvento DX/Calvento_interface_<n>.wav\n"
    "  --stop-after N           stop after serving N connections\n"
    "  --request-timeout MS     refuse a request that has not ended after MS milliseconds\n"
    "                           (default 30000)\n"
    "  --help, -h               show this text\n"
    "  --version                show the program's version\n"
    "\n"
    "Faults, for tests:\n"
    "  --fault close            close each connection without answering\n"
    "  --fault silent           never answer; hold each connection until the program stops\n"
    "  --fault slow             answer in small pieces with pauses between them\n"
    "  --slow-piece BYTES       piece size for --fault slow (default 8)\n"
    "  --slow-pause MS          pause between pieces for --fault slow (default 50)\n"
    "  --fault wrong-header     write the processed file with a header claiming two channels\n"
    "  --fault short-frame      write the processed file one frame short\n"
    "  --job-pause MS           a slow companion: each job waits MS between reading the\n"
    "                           file and writing the result\n"
    "  --keep-abandoned-jobs    finish a job whose client has gone (by default it is given up)\n"
    "  --parameters-answer FILE answer the parameters query with the bytes of FILE\n"
    "\n"
    "--fault may be given twice: one connection fault and one file fault.\n";

// Returns the exit code so that main can report and leave in one statement.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "reference-companion: %s\n\n%s", message.c_str(), kUsage);
    return kExitUsage;
}

// Accepts plain decimal digits up to maximum. value may be overwritten even when the result is
// false, so callers must not use it then.
bool ReadNumber(const char* text, unsigned long maximum, unsigned long& value)
{
    char* end = nullptr;
    // strtoul would skip leading spaces and take a sign, turning "-1" into a huge number; asking
    // for a digit first rules both out.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    value = std::strtoul(text, &end, 10);
    // Text after the digits, as in "80x", leaves end short of the terminator and is refused. On
    // overflow strtoul returns ULONG_MAX, which is above the maximum of each caller here.
    return *end == '\0' && value <= maximum;
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file does not set bad(), so an empty file counts as read.
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long port = calvento::kCompanionPort;
    std::string profile;
    // Tells an empty --profile argument from a missing option: only the missing one falls back to
    // the system's profile folder.
    bool profileGiven = false;
    std::string answerFile;
    ServiceOptions service;
    ServerOptions server;

    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Null after the last argument. The options without a value are handled before this is
        // tested, so they may stand last.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long number = 0;
        if (option == "--help" || option == "-h")
        {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        if (option == "--version")
        {
            std::printf("reference-companion %s\n", CALVENTO_VERSION);
            return kExitOk;
        }
        if (option == "--keep-abandoned-jobs")
        {
            service.dropAbandonedJobs = false;
            continue;
        }
        // An unknown option in last place ends up here as well, hence the double wording; with
        // something after it, it reaches the final else.
        if (value == nullptr)
            return UsageError("unknown option or missing value: " + option);
        // Consumes the value, so that the next round starts at the following option. A value is
        // taken even if it begins with dashes.
        ++i;
        if (option == "--port")
        {
            // Writes straight into port, which keeps the default when the option is absent. The
            // limit makes the later cast to 16 bits lossless.
            if (!ReadNumber(value, 65535, port))
                return UsageError("--port takes a number from 0 to 65535");
        }
        else if (option == "--profile")
        {
            profile = value;
            profileGiven = true;
        }
        else if (option == "--stop-after")
        {
            if (!ReadNumber(value, 1000000000, number))
                return UsageError("--stop-after takes a number");
            server.stopAfterConnections = number;
        }
        else if (option == "--request-timeout")
        {
            // 86400000 ms is 24 hours, and well within the 32 bits it is cast to. Zero is a valid
            // number for ReadNumber, so it is refused separately.
            if (!ReadNumber(value, 86400000, number) || number == 0)
                return UsageError("--request-timeout takes a positive number of milliseconds");
            server.requestTimeoutMilliseconds = static_cast<std::uint32_t>(number);
        }
        else if (option == "--slow-piece")
        {
            // At most 1 MiB, 1048576 bytes; a piece of 0 bytes would never get an answer sent.
            if (!ReadNumber(value, 1u << 20, number) || number == 0)
                return UsageError("--slow-piece takes a positive number of bytes");
            server.slowPieceBytes = number;
        }
        else if (option == "--slow-pause")
        {
            if (!ReadNumber(value, 60000, number))
                return UsageError("--slow-pause takes a number of milliseconds up to 60000");
            server.slowPieceMilliseconds = static_cast<std::uint32_t>(number);
        }
        else if (option == "--job-pause")
        {
            if (!ReadNumber(value, 600000, number))
                return UsageError("--job-pause takes a number of milliseconds up to 600000");
            service.jobPauseMilliseconds = static_cast<std::uint32_t>(number);
        }
        else if (option == "--parameters-answer")
        {
            answerFile = value;
        }
        else if (option == "--fault")
        {
            // Connection faults and file faults go into separate fields, so one of each can be
            // active together. Of two from the same group the later one wins.
            const std::string fault = value;
            if (fault == "close")
                server.fault = ConnectionFault::CloseWithoutAnswer;
            else if (fault == "silent")
                server.fault = ConnectionFault::NeverAnswer;
            else if (fault == "slow")
                server.fault = ConnectionFault::SlowPieces;
            else if (fault == "wrong-header")
                service.fileFault = FileFault::WrongHeader;
            else if (fault == "short-frame")
                service.fileFault = FileFault::OneFrameShort;
            else
                return UsageError("unknown fault: " + fault);
        }
        else
        {
            return UsageError("unknown option: " + option);
        }
    }

    if (!answerFile.empty())
    {
        // Read once at start-up, so later changes to the file have no effect. The separate flag
        // lets an empty file stand as an empty answer.
        if (!ReadFile(answerFile, service.parametersAnswer))
        {
            std::fprintf(stderr, "reference-companion: cannot read %s\n", answerFile.c_str());
            return kExitFailure;
        }
        service.replaceParametersAnswer = true;
    }
    // The system is asked only when --profile is absent, so a test with its own folder does not
    // depend on the user's profile.
    if (!profileGiven && !calvento::GetProfileFolder(profile))
    {
        std::fprintf(stderr, "reference-companion: the user's profile folder is unknown\n");
        return kExitFailure;
    }
    // Catches --profile "", which would otherwise make the exchange folder relative to the working
    // directory.
    if (profile.empty())
        return UsageError("--profile takes a folder");
    service.profileFolder = profile;
    const std::string folder = ExpectedExchangeFolder(profile, NativePathStyle());
    // A failure is reported but does not stop the start-up.
    if (!calvento::EnsureFolder(folder))
        std::fprintf(stderr, "reference-companion: cannot create %s\n", folder.c_str());

    // One line per refusal or dropped connection; a single write keeps lines from different
    // connection threads whole.
    server.log = [](const std::string& line)
    {
        const std::string text = "reference-companion: " + line + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    };

    // Has to come before the watcher thread starts. A stop requested during the rest of the
    // start-up stays in the flag until the watcher first looks.
    InstallStopSignals();
    // The options are complete by now: service and server are handed over here and not changed
    // afterwards. listening is declared after companion and therefore destroyed before it.
    CompanionService companion(service);
    CompanionServer listening(companion, server);
    if (!listening.open(static_cast<std::uint16_t>(port)))
    {
        if (listening.addressInUse())
            std::fprintf(stderr,
                         "reference-companion: cannot listen on 127.0.0.1:%lu: port %lu is in "
                         "use (another companion or program listens there)\n",
                         port, port);
        else
            std::fprintf(stderr, "reference-companion: cannot listen on 127.0.0.1:%lu\n", port);
        return kExitFailure;
    }

    // Carries the stop flag over to the server, because a signal handler could not call stop()
    // itself. The loop also ends when stopping() turns true for another reason, so the join below
    // does not hang.
    std::thread watcher(
        [&listening]
        {
            while (!listening.stopping())
            {
                if (StopSignalled())
                    listening.stop();
                // Bounds the delay: a stop request is noticed after about 50 ms, at little cost
                // while idle.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });

    std::printf("reference-companion: exchange folder %s\n", folder.c_str());
    // The port is asked from the server, not taken from the option, since --port 0 leaves the
    // choice open until open() has run.
    if (listening.listensOnIPv6())
        std::printf("reference-companion: listening on 127.0.0.1:%u and [::1]:%u\n",
                    static_cast<unsigned>(listening.port()),
                    static_cast<unsigned>(listening.port()));
    else
        std::printf("reference-companion: listening on 127.0.0.1:%u\n",
                    static_cast<unsigned>(listening.port()));
    // Output to a pipe is buffered in full; without the flush a test waiting for the "listening
    // on" line would not see it while the server runs.
    std::fflush(stdout);

    // Blocks the main thread until the server stops.
    listening.run();
    // The watcher uses listening by reference, so it must end before listening is destroyed;
    // destroying a thread not yet joined would also terminate the program.
    watcher.join();
    std::printf("reference-companion: stopped\n");
    std::fflush(stdout);
    return kExitOk;
}
