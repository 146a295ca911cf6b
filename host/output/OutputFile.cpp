#include "host/output/OutputFile.h"

#include "host/output/HostSystem.h"
#include "host/output/TemporaryFiles.h"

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

OutputFile::OutputFile(std::string finalPath, const std::string& tag)
    : mFinal(std::move(finalPath)), mTemporary(mFinal + "." + UniqueSuffix() + "." + tag + ".tmp")
{
    TemporaryFiles::Add(mTemporary);
}

OutputFile::~OutputFile()
{
    if (!mCommitted)
    {
        TemporaryFiles::Guard guard;
        std::remove(mTemporary.c_str());
        TemporaryFiles::Forget(mTemporary);
    }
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
    if (!MoveFileOnto(mTemporary, mFinal, error, durable))
    {
        return false;
    }
    mCommitted = true;
    TemporaryFiles::Forget(mTemporary);
    return true;
}

} // namespace calvento::host
