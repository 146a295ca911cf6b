// Feeds arbitrary bytes to the validator's reader of a library's exported names: the first
// byte picks the format, whose magic is put in front (ELF 64-bit little-endian, or "MZ"), so
// that inputs reach the section, symbol and export-directory walks.

#include "host/validate/ExportTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string bytes = (data[0] & 1) != 0 ? std::string("\x7f"
                                                         "ELF\x02\x01",
                                                         6)
                                           : std::string("MZ");
    bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> names;
    std::string error;
    calvento::host::validate::ParseExportedNames(std::move(bytes), "input", names, error);
    return 0;
}
