/*
 * Gives an output its final name only once it is complete: writing goes to a temporary name beside
 * it, commit moves that onto the final one, and destruction without a commit removes it.
 */
#include "host/OutputFile.h"

#include "host/HostSystem.h"

#include <cstdio>
#include <random>

namespace calvento::host
{
namespace
{

std::string UniqueSuffix()
{
    static std::mt19937_64 generator{std::random_device{}()};
    char text[24];
    // The mask keeps 48 random bits, at most twelve hex digits.
    std::snprintf(text, sizeof text, "%012llx",
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
    return text;
}

} // namespace

OutputFile::OutputFile(std::string finalPath, const std::string& tag)
    : mFinal(std::move(finalPath)), mTemporary(mFinal + "." + UniqueSuffix() + "." + tag + ".tmp")
{
}

OutputFile::~OutputFile()
{
    if (!mCommitted)
    {
        std::remove(mTemporary.c_str());
    }
}

bool OutputFile::commit(std::string& error)
{
    if (!MoveFileOnto(mTemporary, mFinal, error))
    {
        return false;
    }
    mCommitted = true;
    return true;
}

} // namespace calvento::host
