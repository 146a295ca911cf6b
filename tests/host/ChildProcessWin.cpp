/*
 * Runs a program as a Windows process through the Win32 API. Start joins the arguments into one
 * quoted command line, sends the child's output and errors to two files and returns a WinChild
 * that owns the process handle. The caller waits for, polls or stops the child through that
 * object, whose destructor ends a child still running.
 */
#include "ChildProcess.h"

#include <windows.h>

namespace calvento::test
{
namespace
{

// One argument quoted the way the C runtime splits a command line back into argv.
std::string Quote(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
    {
        return arg;
    }
    // Backslashes are special to the C runtime only before a quote, so a run is counted and held
    // back until the next character decides how to write it: a\"b becomes "a\\\"b", with 1 * 2 + 1
    // = 3 backslashes before the inner quote.
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg)
    {
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        if (c == '"')
        {
            out.append(backslashes * 2 + 1, '\\');
        }
        else
        {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // A run at the end is doubled, or its last backslash would escape the closing quote.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

HANDLE OpenForChild(const std::string& path)
{
    // TRUE makes the handle inheritable, which the child needs to write through it.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class WinChild final : public ChildProcess
{
public:
    explicit WinChild(HANDLE process) : mProcess(process) {}
    ~WinChild() override
    {
        stop();
        CloseHandle(mProcess);
    }

    int wait() override
    {
        WaitForSingleObject(mProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(mProcess, &code);
        return static_cast<int>(code);
    }

    bool running() override { return WaitForSingleObject(mProcess, 0) == WAIT_TIMEOUT; }

    void stop() override
    {
        if (running())
        {
            TerminateProcess(mProcess, 1);
            // Termination is asynchronous; waiting means the child has ended when stop returns.
            WaitForSingleObject(mProcess, INFINITE);
        }
    }

private:
    HANDLE mProcess;
};

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& args,
                                                  const Environment& environment,
                                                  const std::string& outFile,
                                                  const std::string& errFile, std::string& error)
{
    std::string commandLine;
    for (const std::string& arg : args)
    {
        commandLine += (commandLine.empty() ? "" : " ") + Quote(arg);
    }
    for (const auto& [name, value] : environment)
    {
        // Set in this process, because CreateProcessA gets no environment block and the child then
        // inherits ours.
        SetEnvironmentVariableA(name.c_str(), value.c_str());
    }
    HANDLE out = OpenForChild(outFile);
    HANDLE err = OpenForChild(errFile);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info = {};
    const BOOL started = CreateProcessA(args[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    // Read before the CloseHandle calls, which could replace the error code.
    const DWORD code = GetLastError();
    CloseHandle(out);
    CloseHandle(err);
    if (!started)
    {
        error = "cannot start " + args[0] + ": Windows error " + std::to_string(code);
        return nullptr;
    }
    CloseHandle(info.hThread);
    return std::make_unique<WinChild>(info.hProcess);
}

} // namespace calvento::test
