/*
 * Puts an output under a temporary name in the folder of its final path and renames it into place
 * on commit(). The temporary name carries the machine, the process and a random part; OwnerOf()
 * reads them back so that a later sweep can tell abandoned files from those in use. The
 * constructor chooses a named or an unnamed file, write() fills it, and commit() or the destructor
 * ends it. mHasName and the TemporaryFiles list have to change together. Writing, committing and
 * removing hold a TemporaryFiles::Guard.
 */
#include "host/output/OutputFile.h"

#include "host/output/HostSystem.h"
#include "host/output/TemporaryFiles.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace calvento::host
{
namespace
{

std::string UniqueSuffix()
{
    static std::mt19937_64 generator{std::random_device{}()};
    char text[24];
    // 48 random bits padded to twelve digits, so 0x2A gives "00000000002a"; OwnerOf() accepts
    // exactly twelve.
    std::snprintf(text, sizeof text, "%012llx",
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
    return text;
}

} // namespace

bool CheckOutputPlace(const std::string& path, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path target = fs::u8path(path);
    const fs::path parent = target.parent_path();
    // A bare name has no parent path and goes into the current folder.
    const fs::path folder = parent.empty() ? fs::path(".") : parent;
    const std::string shown = parent.empty() ? "." : parent.u8string();
    std::error_code failure;
    const fs::file_status status = fs::status(folder, failure);
    if (!fs::exists(status))
    {
        error = "cannot write " + path + ": the folder " + shown + " does not exist";
        return false;
    }
    if (!fs::is_directory(status))
    {
        error = "cannot write " + path + ": " + shown + " is not a folder";
        return false;
    }
#ifndef _WIN32
    // Making an entry in a folder takes both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
    {
        error = "cannot write " + path + ": the folder " + shown + " is not writable (" +
                std::strerror(errno) + ")";
        return false;
    }
#endif
    if (fs::is_directory(fs::status(target, failure)))
    {
        error = "cannot write " + path + ": it is a folder";
        return false;
    }
    return true;
}

bool CheckNotThere(const std::string& path, std::string& error)
{
    if (InspectOutputPath(path) == OutputTarget::Missing)
    {
        return true;
    }
    error = path + " exists, and --no-clobber keeps it: nothing was done";
    return false;
}

namespace
{

// Shared by the constructor and OwnerOf(); the two must agree on the whole layout of the name, or
// the sweep no longer finds the files.
constexpr const char kMark[] = ".cvt-";

std::string FolderOfPath(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path parent = fs::u8path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.u8string();
}

// The process that made the temporary file `name` ("OUT.cvt-<machine>-<process>-<hex>.<tag>.tmp"),
// when it is this machine's; 0 for any other name.
unsigned long OwnerOf(const std::string& name, const std::string& machine)
{
    // The last mark counts, since the output's own name may contain the same text.
    const size_t mark = name.rfind(kMark);
    if (mark == std::string::npos || name.size() < 4 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
        return 0;
    // `sizeof` includes the terminator, hence the 1. For
    // "a.wav.cvt-1a2b3c4d-812-00000000002a.part.tmp" on machine 1a2b3c4d, the steps below pass the
    // machine, read 812, count twelve hex digits, check "part" and return 812.
    size_t at = mark + sizeof kMark - 1;
    if (name.compare(at, machine.size(), machine) != 0 || name[at + machine.size()] != '-')
        return 0;
    at += machine.size() + 1;
    unsigned long process = 0;
    size_t digits = 0;
    for (; at < name.size() && name[at] >= '0' && name[at] <= '9'; ++at, ++digits)
        process = process * 10 + static_cast<unsigned long>(name[at] - '0');
    // Ten digits are enough for the largest 32-bit process number, 4294967295.
    if (digits == 0 || digits > 10 || at >= name.size() || name[at] != '-')
        return 0;
    size_t hex = 0;
    for (++at; at < name.size() && std::isxdigit(static_cast<unsigned char>(name[at])); ++at)
        ++hex;
    if (hex != 12 || name[at] != '.')
        return 0;
    for (++at; at < name.size() - 4; ++at)
        if (!std::isalnum(static_cast<unsigned char>(name[at])))
            return 0;
    return process;
}

} // namespace

void SweepAbandonedFiles(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::path given = fs::u8path(path);
    const fs::path folder =
        fs::is_directory(given, failure) ? given : fs::u8path(FolderOfPath(path));
    const std::string machine = MachineTag();
    const unsigned long self = ThisProcess();
    for (fs::directory_iterator it(folder, failure), end; !failure && it != end;
         it.increment(failure))
    {
        const unsigned long owner = OwnerOf(it->path().filename().u8string(), machine);
        // Files of this process may belong to outputs still in progress. The link status is used
        // so that a link with such a name is not followed and stays. If a process number has been
        // reused, the file waits for a later sweep.
        if (owner != 0 && owner != self && !ProcessRuns(owner) &&
            fs::is_regular_file(it->symlink_status(failure)))
        {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

OutputFile::OutputFile(std::string finalPath, const std::string& tag, bool unnamed)
    : mFinal(std::move(finalPath))
{
    static const std::string machine = MachineTag();
    // Made even for an unnamed file, because commit() gives it this name.
    mNamed = mFinal + kMark + machine + "-" + std::to_string(ThisProcess()) + "-" + UniqueSuffix() +
             "." + tag + ".tmp";
    if (unnamed)
    {
        mUnnamed = OpenUnnamedFile(FolderOfPath(mFinal), mTemporary);
    }
    // Taken when no unnamed file was asked for or the system refused one. The name is listed
    // before the file is made, so the file never exists unlisted.
    if (mUnnamed < 0)
    {
        mTemporary = mNamed;
        mHasName = true;
        TemporaryFiles::Add(mNamed);
    }
}

OutputFile::~OutputFile()
{
    // An unnamed file that never got its name leaves nothing to remove; closing it below is
    // enough.
    if (!mCommitted && mHasName)
    {
        TemporaryFiles::Guard guard;
        std::remove(mNamed.c_str());
        TemporaryFiles::Forget(mNamed);
    }
    CloseUnnamedFile(mUnnamed);
}

bool OutputFile::write(const void* data, size_t size, std::string& error)
{
    TemporaryFiles::Guard guard;
    std::FILE* file = std::fopen(mTemporary.c_str(), "wb");
    if (file == nullptr)
    {
        error = "cannot write " + mFinal + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    // Closing flushes the buffer, so a full disk may show only here. It runs after a failed write
    // too, so the file is not left open.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        error = "cannot write " + mFinal;
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string& error, bool durable)
{
    TemporaryFiles::Guard guard;
    // Skipped for a named file, and on a repeated commit() after a failed move, when the name
    // already exists.
    if (!mHasName)
    {
        // The unnamed file gets its recognisable name just before the move: a crash between
        // the two leaves a name that later runs sweep.
        std::string reason;
        if (!NameUnnamedFile(mUnnamed, mNamed, reason))
        {
            error = "cannot write " + mFinal + ": " + reason;
            return false;
        }
        mHasName = true;
        TemporaryFiles::Add(mNamed);
    }
    // Must come before the move, which replaces the file whose access is copied.
    KeepFileAccess(mFinal, mNamed);
    if (!MoveFileOnto(mNamed, mFinal, error, durable))
    {
        return false;
    }
    // From here the temporary name is gone, and this flag keeps the destructor from removing
    // anything under it.
    mCommitted = true;
    TemporaryFiles::Forget(mNamed);
    return true;
}

} // namespace calvento::host
