/*
 * Starts, polls and ends the child through Win32 handles. launch builds the command line and
 * environment block, hands the child inheritable output handles and keeps the process handle in
 * mProcess and the read end of the pipe in mPipe, which is null when output goes to files.
 * readSome polls that pipe, since a plain read would block. Whichever of reap and kill sees the
 * child end closes mProcess and clears mRunning, so neither may touch the handle again.
 */
#include "tests/support/ChildProcess.h"

#include "tests/support/CreateProcessPatiently.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include <windows.h>

namespace calvento::test
{
namespace
{

// One argument quoted for the Microsoft C runtime's command-line splitting.
std::string quoted(const std::string& argument)
{
    // Backslashes alone need no quoting, as they are literal unless a double quote follows. An
    // empty argument does need the quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (char c : argument)
    {
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        // Backslashes before a double quote are doubled and one more escapes the quote itself: one
        // backslash and a quote become three backslashes and a quote. Before other characters the
        // run is copied as it is.
        text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    // A run at the end stands before the closing quote, so it is doubled to keep that quote from
    // being escaped.
    text.append(2 * backslashes, '\\');
    return text + "\"";
}

// Under Wine a Unix path is reached through drive Z:.
std::string windowsPath(const std::string& path)
{
    // "/tmp/out" becomes "Z:\tmp\out"; a path with another first character is returned unchanged.
    if (path.empty() || path[0] != '/')
        return path;
    std::string converted = "Z:" + path;
    std::replace(converted.begin(), converted.end(), '/', '\\');
    return converted;
}

std::string nameOf(const std::string& variable)
{
    // The search starts at 1 because Windows keeps entries such as "=C:=C:\dir", whose name itself
    // begins with "=".
    return variable.substr(0, variable.find('=', 1));
}

// The caller's environment with `environment` added or replacing variables of the same name
// (in any case), as CreateProcessA takes it: sorted by name, each entry ending with a null
// and the whole with one more.
std::string environmentBlock(const Environment& environment)
{
    std::vector<std::string> variables;
    char* strings = GetEnvironmentStringsA();
    // The strings lie one after another, each with its own null, and an empty one marks the end.
    for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1)
    {
        const std::string name = nameOf(entry);
        const bool replaced =
            std::any_of(environment.begin(), environment.end(),
                        [&](const auto& variable)
                        { return _stricmp(variable.first.c_str(), name.c_str()) == 0; });
        if (!replaced)
            variables.push_back(entry);
    }
    FreeEnvironmentStringsA(strings);
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    std::stable_sort(variables.begin(), variables.end(),
                     [](const std::string& a, const std::string& b)
                     { return _stricmp(nameOf(a).c_str(), nameOf(b).c_str()) < 0; });
    std::string block;
    for (const std::string& variable : variables)
        block.append(variable).push_back('\0');
    block.push_back('\0');
    return block;
}

HANDLE asHandle(void* handle)
{
    return static_cast<HANDLE>(handle);
}

HANDLE openForChild(const std::string& path)
{
    // Without the TRUE the handle would not be inheritable, and the child could not write through
    // it.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(windowsPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string windowsError(const std::string& what)
{
    // Must run before another Windows call can replace the last error.
    return what + ": Windows error " + std::to_string(GetLastError());
}

} // namespace

bool ChildProcess::launch(const std::string& program, const std::vector<std::string>& arguments,
                          const Environment& environment, const std::optional<OutputFiles>& files)
{
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE err = INVALID_HANDLE_VALUE;
    HANDLE readEnd = nullptr;
    if (files)
    {
        out = openForChild(files->out);
        // A failed first open is carried over into err, so the single check below covers both
        // files.
        err = out == INVALID_HANDLE_VALUE ? out : openForChild(files->err);
        if (err == INVALID_HANDLE_VALUE)
        {
            mError = windowsError("cannot open the output files");
            if (out != INVALID_HANDLE_VALUE)
                CloseHandle(out);
            return false;
        }
    }
    else
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&readEnd, &out, &inherit, 0))
        {
            mError = windowsError("cannot make a pipe");
            return false;
        }
        // CreatePipe made both ends inheritable. The child must not hold the read end, or its
        // writes would not fail once the caller has closed its own.
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        err = out;
    }

    // Only the program's path is converted here; arguments that are Unix paths reach the child as
    // given.
    const std::string path = windowsPath(program);
    std::string commandLine = quoted(path);
    for (const std::string& argument : arguments)
        commandLine += " " + quoted(argument);
    // An empty block is passed on as a null pointer, which lets the child take over the caller's
    // environment.
    std::string block = environment.empty() ? std::string() : environmentBlock(environment);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION started{};
    const BOOL made = calvento::test::CreateProcessPatiently(
        path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
        block.empty() ? nullptr : block.data(), nullptr, &startup, &started);
    if (!made)
        mError = windowsError("cannot start " + program);
    // The child has its own copies by now. A write end left open here would keep the pipe from
    // ever reporting its end. In pipe mode err is the same handle as out and must not be closed
    // twice.
    CloseHandle(out);
    if (err != out)
        CloseHandle(err);
    if (!made)
    {
        if (readEnd != nullptr)
            CloseHandle(readEnd);
        return false;
    }
    CloseHandle(started.hThread);
    mProcess = started.hProcess;
    mPipe = readEnd;
    return true;
}

bool ChildProcess::reap()
{
    // Waiting for zero milliseconds tells a running child from an ended one without relying on the
    // exit code, where 259 (STILL_ACTIVE) could mean either.
    if (WaitForSingleObject(asHandle(mProcess), 0) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    GetExitCodeProcess(asHandle(mProcess), &code);
    mExitCode = static_cast<int>(code);
    CloseHandle(asHandle(mProcess));
    mProcess = nullptr;
    mRunning = false;
    return true;
}

bool ChildProcess::readSome(int milliseconds)
{
    if (mPipe == nullptr)
        return false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        DWORD available = 0;
        // Peeking fails once the write ends are closed and the pipe is empty, so text written just
        // before the child's exit is still read first.
        if (!PeekNamedPipe(asHandle(mPipe), nullptr, 0, nullptr, &available, nullptr))
        {
            closePipe();
            return false;
        }
        if (available > 0)
        {
            char buffer[4096];
            DWORD got = 0;
            // Asking for no more than is available keeps ReadFile from blocking; with 10000 bytes
            // waiting, this call takes 4096 and later calls the rest.
            const DWORD wanted = available < sizeof buffer ? available : sizeof buffer;
            if (!ReadFile(asHandle(mPipe), buffer, wanted, &got, nullptr) || got == 0)
            {
                closePipe();
                return false;
            }
            mOutput.append(buffer, got);
            return true;
        }
        // Checked after the peek, so that a limit of 0 still looks at the pipe once. Running out
        // of time is not the end of the output, hence true.
        if (std::chrono::steady_clock::now() >= deadline)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ChildProcess::closePipe()
{
    if (mPipe != nullptr)
        CloseHandle(asHandle(mPipe));
    mPipe = nullptr;
}

bool ChildProcess::requestStop()
{
    // This answer makes stop() go straight to kill() without using its limit.
    return false;
}

bool ChildProcess::interrupt()
{
    return false;
}

void ChildProcess::kill()
{
    if (!mRunning)
        return;
    TerminateProcess(asHandle(mProcess), 1);
    // TerminateProcess only begins the ending, so the wait is needed before the child can be
    // counted as gone. The exit code 1 is not stored; mExitCode stays -1.
    WaitForSingleObject(asHandle(mProcess), INFINITE);
    CloseHandle(asHandle(mProcess));
    mProcess = nullptr;
    mRunning = false;
}

} // namespace calvento::test
