/*
 * Runs a program through CreateProcessA with its output and error sent to one anonymous pipe, and
 * gathers the text in a single buffer. Such a pipe has no timed read, so readSome peeks and sleeps
 * in short steps, and both waiting methods call it in slices between checks of their deadline. The
 * process handle is valid exactly while running_ is set: wait or kill, whichever sees the end,
 * closes it. The pipe is closed separately, so late output can still be read.
 */
#include "ChildProcess.h"

#include <thread>

#include <windows.h>

namespace calvento::test
{
namespace
{

// One argument quoted for the Microsoft C runtime's command-line splitting.
std::string quoted(const std::string& argument)
{
    // An empty argument needs its quotes, or it would vanish from the command line.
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
        // Backslashes are special only before a quote, so a run is held back until the next
        // character is known. Before a quote it is doubled and one more escapes the quote: one
        // backslash and a quote become three backslashes and a quote. Before other characters it
        // stays as it is.
        text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    // The closing quote follows, so trailing backslashes are doubled; a single one would escape
    // that quote and join the next argument to this one.
    text.append(2 * backslashes, '\\');
    return text + "\"";
}

// Under Wine a Unix path is reached through drive Z:.
std::string windowsPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return path;
    std::string converted = "Z:" + path;
    for (char& c : converted)
    {
        if (c == '/')
            c = '\\';
    }
    return converted;
}

// The header stores handles as void* and so does without windows.h.
HANDLE asHandle(void* handle)
{
    return static_cast<HANDLE>(handle);
}

} // namespace

ChildProcess::~ChildProcess()
{
    kill();
    closePipe();
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments)
{
    kill();
    closePipe();
    output_.clear();
    exitCode_ = -1;
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return false;
    // Both ends were created inheritable, but the child should get only the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    const std::string path = windowsPath(program);
    std::string commandLine = quoted(path);
    for (const std::string& argument : arguments)
        commandLine += " " + quoted(argument);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION started{};
    const BOOL made = CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                     CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started);
    // Closed whether or not the child was made: while the parent holds a write end, the pipe never
    // breaks and the end of the output goes unseen.
    CloseHandle(writeEnd);
    if (!made)
    {
        CloseHandle(readEnd);
        return false;
    }
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    pipe_ = readEnd;
    running_ = true;
    return true;
}

bool ChildProcess::readSome(int milliseconds)
{
    if (pipe_ == nullptr)
        return false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        DWORD available = 0;
        // The peek fails once the write ends are closed and the buffer is empty, which is the
        // normal end of the output.
        if (!PeekNamedPipe(asHandle(pipe_), nullptr, 0, nullptr, &available, nullptr))
        {
            closePipe();
            return false;
        }
        if (available > 0)
        {
            char buffer[4096];
            DWORD got = 0;
            // Bytes are known to be waiting, so ReadFile returns at once instead of blocking past
            // the time allowed.
            const DWORD wanted = available < sizeof buffer ? available : sizeof buffer;
            if (!ReadFile(asHandle(pipe_), buffer, wanted, &got, nullptr) || got == 0)
            {
                closePipe();
                return false;
            }
            output_.append(buffer, got);
            return true;
        }
        // With 0 milliseconds this makes a single peek; true then means only that the output has
        // not ended.
        if (std::chrono::steady_clock::now() >= deadline)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ChildProcess::closePipe()
{
    if (pipe_ != nullptr)
        CloseHandle(asHandle(pipe_));
    pipe_ = nullptr;
}

std::string ChildProcess::waitForLine(const std::string& text, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        // The buffer is never consumed, so a repeated call with the same text finds the same first
        // line again.
        const std::size_t found = output_.find(text);
        if (found != std::string::npos)
        {
            const std::size_t end = output_.find('\n', found);
            if (end != std::string::npos)
            {
                const std::size_t start = output_.rfind('\n', found);
                const std::size_t from = start == std::string::npos ? 0 : start + 1;
                std::string line = output_.substr(from, end - from);
                // Text-mode output ends lines with CR LF; the CR is dropped from the result but
                // stays in output().
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline || !readSome(20))
            return std::string();
    }
}

int ChildProcess::wait(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running_)
    {
        if (WaitForSingleObject(asHandle(process_), 0) == WAIT_OBJECT_0)
        {
            DWORD code = 0;
            GetExitCodeProcess(asHandle(process_), &code);
            // Codes above int's range turn negative: 0xC0000005 reads as -1073741819.
            exitCode_ = static_cast<int>(code);
            CloseHandle(asHandle(process_));
            process_ = nullptr;
            running_ = false;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        if (!readSome(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Takes what the child left in the pipe and stops when nothing is waiting, so a surviving
    // grandchild that holds the write end cannot block this.
    while (pipe_ != nullptr)
    {
        DWORD available = 0;
        if (!PeekNamedPipe(asHandle(pipe_), nullptr, 0, nullptr, &available, nullptr) ||
            available == 0)
            break;
        readSome(0);
    }
    return exitCode_;
}

bool ChildProcess::requestStop()
{
    return false;
}

void ChildProcess::kill()
{
    if (!running_)
        return;
    TerminateProcess(asHandle(process_), 1);
    // TerminateProcess only starts the ending, so the wait makes sure that the child is gone. Its
    // code is not stored: a later wait() returns -1.
    WaitForSingleObject(asHandle(process_), INFINITE);
    CloseHandle(asHandle(process_));
    process_ = nullptr;
    running_ = false;
}

} // namespace calvento::test
