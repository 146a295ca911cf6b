// Claims an index in another process for the claim tests.
// Usage: claim_helper <folder> <stem> release|vanish|vanish-in-flight
// Exit code: the claimed index, or 100 when nothing could be claimed. "release" gives the
// claim up normally; "vanish" ends the process without releasing anything, as a crash does;
// "vanish-in-flight" marks the index in flight (its data file handed to another program), then
// vanishes.

#include "platform/folders/IndexClaim.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 101;
    calvento::IndexClaim claim;
    if (!claim.Claim(argv[1], argv[2]))
        return 100;
    const int index = claim.Index();
    if (std::strcmp(argv[3], "vanish-in-flight") == 0 && !claim.MarkInFlight())
        return 102;
    if (std::strncmp(argv[3], "vanish", 6) == 0)
        std::_Exit(index);
    claim.Release();
    return index;
}
