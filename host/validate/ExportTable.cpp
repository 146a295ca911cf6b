/*
 * Lists a library's exported names by walking its headers as raw bytes, so the library is not
 * loaded and either format can be read on either system. ReadExportedNames pulls the file into
 * memory and hands it to ParseExportedNames, which picks the ELF or PE walker by the leading
 * bytes. Both walkers read through Bytes and share one habit: a single `ok` flag that a failed
 * read clears and nothing sets again, so several reads can be made before it is tested.
 */
#include "host/validate/ExportTable.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace calvento::host::validate
{
namespace
{

// Little-endian fields read with bounds checks: every read outside the file fails.
class Bytes
{
public:
    explicit Bytes(std::string data) : mData(std::move(data)) {}

    bool has(uint64_t offset, uint64_t size) const
    {
        // Subtracting after the first test avoids the overflow that `offset + size` could have
        // with a huge offset. In a 100-byte file, 8 bytes at offset 96 fail because 8 exceeds the
        // 4 left.
        return offset <= mData.size() && size <= mData.size() - offset;
    }
    uint64_t read(uint64_t offset, int size, bool& ok) const
    {
        // A failed read gives 0 and clears `ok`; a good one leaves the flag alone, so an earlier
        // failure is not hidden.
        if (!has(offset, static_cast<uint64_t>(size)))
        {
            ok = false;
            return 0;
        }
        uint64_t value = 0;
        // Going from the last byte to the first puts the first one lowest: 50 45 00 00 becomes
        // 0x00004550. `size` may be at most 8.
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(mData[offset + i]);
        return value;
    }
    // The NUL-terminated text at `offset`, or false when it runs past the file.
    bool text(uint64_t offset, std::string& out) const
    {
        if (offset >= mData.size())
            return false;
        const size_t end = mData.find('\0', offset);
        if (end == std::string::npos)
            return false;
        out = mData.substr(offset, end - offset);
        return true;
    }
    const std::string& data() const { return mData; }

private:
    std::string mData;
};

constexpr uint32_t kSectionDynamicSymbols = 11; // SHT_DYNSYM
constexpr uint16_t kUndefinedSection = 0;       // SHN_UNDEF
constexpr uint16_t kAbsoluteSection = 0xFFF1;   // SHN_ABS
// Bindings are compared with the upper four bits of a symbol's info byte, visibilities with the
// lower two bits of the byte after it.
constexpr int kBindGlobal = 1;
constexpr int kBindWeak = 2;
constexpr int kBindUnique = 10;
constexpr int kVisibilityHidden = 2;
constexpr int kVisibilityInternal = 1;

bool ElfExports(const Bytes& file, std::vector<std::string>& names, std::string& error)
{
    bool ok = true;
    // Class 2 is 64-bit and data encoding 1 is little-endian; the field offsets below hold for
    // that layout. A file too short for these bytes reads as 0 and is turned away here.
    if (file.read(4, 1, ok) != 2 || file.read(5, 1, ok) != 1)
    {
        error = "not a 64-bit little-endian ELF file";
        return false;
    }
    const uint64_t sectionsAt = file.read(0x28, 8, ok);
    const uint64_t sectionSize = file.read(0x3A, 2, ok);
    const uint64_t sectionCount = file.read(0x3C, 2, ok);
    for (uint64_t i = 0; ok && i < sectionCount; ++i)
    {
        const uint64_t section = sectionsAt + i * sectionSize;
        // A failed read yields 0, which is not the wanted type, and the loop condition then ends
        // the search.
        if (file.read(section + 4, 4, ok) != kSectionDynamicSymbols)
            continue;
        const uint64_t symbolsAt = file.read(section + 0x18, 8, ok);
        const uint64_t symbolsSize = file.read(section + 0x20, 8, ok);
        const uint64_t stringsIndex = file.read(section + 0x28, 4, ok);
        const uint64_t entrySize = file.read(section + 0x38, 8, ok);
        // The symbol section names its string table by section index, so that section's own header
        // has to be read for the file offset.
        const uint64_t stringsAt = file.read(sectionsAt + stringsIndex * sectionSize + 0x18, 8, ok);
        // A 64-bit symbol record takes 24 bytes. A smaller entry size cannot hold one, and 0 would
        // keep the loop below from advancing.
        if (!ok || entrySize < 24)
            break;
        // A record must fit whole: a 72-byte table with 24-byte entries is read at 0, 24 and 48.
        for (uint64_t at = symbolsAt; ok && at + entrySize <= symbolsAt + symbolsSize;
             at += entrySize)
        {
            const uint64_t name = file.read(at, 4, ok);
            const int info = static_cast<int>(file.read(at + 4, 1, ok));
            const int visibility = static_cast<int>(file.read(at + 5, 1, ok)) & 3;
            const uint64_t index = file.read(at + 6, 2, ok);
            // An info byte of 0x12 gives binding 1, global; the lower four bits hold the symbol's
            // type.
            const int binding = info >> 4;
            // Undefined symbols are imports, and local or hidden ones cannot be linked against
            // from outside. Default and protected visibility pass.
            if (index == kUndefinedSection || index == kAbsoluteSection ||
                (binding != kBindGlobal && binding != kBindWeak && binding != kBindUnique) ||
                visibility == kVisibilityHidden || visibility == kVisibilityInternal)
                continue;
            std::string text;
            if (!file.text(stringsAt + name, text))
                ok = false;
            else if (!text.empty())
                names.push_back(text);
        }
        if (ok)
            return true;
    }
    // Reached when no table was read to its end. `names` may then hold the part gathered before
    // the failure.
    error = ok ? "the library has no dynamic symbol table" : "the ELF file is cut or malformed";
    return false;
}

bool PeExports(const Bytes& file, std::vector<std::string>& names, std::string& error)
{
    bool ok = true;
    const uint64_t pe = file.read(0x3C, 4, ok);
    // The DOS header holds the offset of the PE signature at 0x3C; `ok` is tested first because a
    // failed read would leave `pe` at 0.
    if (!ok || file.read(pe, 4, ok) != 0x00004550)
    {
        error = "not a PE file";
        return false;
    }
    const uint64_t sectionCount = file.read(pe + 6, 2, ok);
    const uint64_t optionalSize = file.read(pe + 20, 2, ok);
    // The signature takes 4 bytes and the file header 20, hence 24.
    const uint64_t optional = pe + 24;
    if (file.read(optional, 2, ok) != 0x20B)
    {
        error = "not a 64-bit (PE32+) library";
        return false;
    }
    const uint64_t exportRva = file.read(optional + 112, 4, ok);
    // The section table follows the optional header, whose length varies, so the stored size is
    // used and not a fixed one.
    const uint64_t sections = optional + optionalSize;
    // A relative address inside the image to an offset in the file.
    auto fileOffset = [&](uint64_t rva, uint64_t& offset)
    {
        for (uint64_t i = 0; ok && i < sectionCount; ++i)
        {
            const uint64_t section = sections + i * 40;
            const uint64_t virtualSize = file.read(section + 8, 4, ok);
            const uint64_t address = file.read(section + 12, 4, ok);
            const uint64_t rawSize = file.read(section + 16, 4, ok);
            const uint64_t rawAt = file.read(section + 20, 4, ok);
            const uint64_t extent = virtualSize > rawSize ? virtualSize : rawSize;
            // For a section at address 0x1000 whose data starts at file offset 0x400, address
            // 0x1010 gives offset 0x410.
            if (rva >= address && rva < address + extent)
            {
                offset = rawAt + (rva - address);
                return true;
            }
        }
        return false;
    };
    // A library without an export directory is a valid answer with no names, provided the reads so
    // far succeeded.
    if (exportRva == 0)
        return ok;
    uint64_t directory = 0;
    if (!ok || !fileOffset(exportRva, directory))
    {
        error = "the DLL's export directory lies outside its sections";
        return false;
    }
    // This is the count of names, not of functions, so exports known by ordinal alone do not
    // appear.
    const uint64_t count = file.read(directory + 24, 4, ok);
    uint64_t nameTable = 0;
    if (!ok || !fileOffset(file.read(directory + 32, 4, ok), nameTable))
    {
        error = "the DLL's export names lie outside its sections";
        return false;
    }
    // The table's start is translated once and its 4-byte entries are read in a row, while each
    // name's address is translated separately. An overstated count ends at the first failing read.
    for (uint64_t i = 0; ok && i < count; ++i)
    {
        uint64_t at = 0;
        std::string text;
        if (!fileOffset(file.read(nameTable + 4 * i, 4, ok), at) || !file.text(at, text))
            ok = false;
        else
            names.push_back(text);
    }
    if (!ok)
        error = "the PE file is cut or malformed";
    return ok;
}

} // namespace

bool ReadExportedNames(const std::string& path, std::vector<std::string>& names, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot read " + path;
        return false;
    }
    // Binary mode above matters on Windows, where text mode would alter line-end bytes and shift
    // the offsets.
    return ParseExportedNames(std::string(std::istreambuf_iterator<char>(in), {}), path, names,
                              error);
}

bool ParseExportedNames(std::string bytes, const std::string& what, std::vector<std::string>& names,
                        std::string& error)
{
    const Bytes file(std::move(bytes));
    names.clear();
    const std::string& data = file.data();
    // The literal is split because "\x7fE" would be read as one longer hexadecimal escape, E being
    // a hex digit.
    if (data.size() >= 4 && std::memcmp(data.data(),
                                        "\x7f"
                                        "ELF",
                                        4) == 0)
        return ElfExports(file, names, error);
    if (data.size() >= 2 && data[0] == 'M' && data[1] == 'Z')
        return PeExports(file, names, error);
    error = what + " is neither an ELF shared object nor a PE DLL";
    return false;
}

} // namespace calvento::host::validate
