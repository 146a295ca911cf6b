// Stands in for the Java runtime (and any other started program) in the launcher and process-start
// tests.
//
// In its own folder it writes runtime-record.txt: its current folder on the first line, then its
// command line (on Windows the text as received, on POSIX each argv entry on a line of its own).
// It then waits a moment, writes runtime-ended.txt and exits with the number found in
// runtime-exit-code.txt beside it (0 when there is none).

#include "platform/process/ProcessStart.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv)
{
    const std::string folder = calvento::process::OwnProgramFolder();
    if (folder.empty())
        return 99;

    {
        std::ofstream record(folder + "runtime-record.txt", std::ios::binary);
        record << std::filesystem::current_path().string() << '\n';
#ifdef _WIN32
        (void)argc;
        (void)argv;
        record << GetCommandLineA() << '\n';
#else
        for (int i = 0; i < argc; ++i)
            record << argv[i] << '\n';
#endif
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    int exitCode = 0;
    std::ifstream exitCodeFile(folder + "runtime-exit-code.txt");
    exitCodeFile >> exitCode;
    std::ofstream(folder + "runtime-ended.txt") << "ended\n";
    return exitCode;
}
