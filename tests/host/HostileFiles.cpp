/*
 * Builds WAV files in memory from small byte vectors. The Put functions append little-endian
 * numbers, Chunk wraps a body with its id and size, and Riff or Rf64 joins the chunks into a whole
 * file for WriteBytes to store. Format, Bext, Ixml and ListInfo return bodies without a header, so
 * they have to pass through Chunk first.
 */
#include "tests/host/HostileFiles.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace calvento::test
{

void Put16(Bytes& out, uint32_t v)
{
    // The casts keep the low 8 bits, so 0x1234 is stored as 34 12 and anything above 16 bits is
    // dropped.
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(Bytes& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void Put64(Bytes& out, uint64_t v)
{
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Chunk(const std::string& id, const Bytes& body)
{
    Bytes out = Text(id);
    // The size leaves out the pad byte: a body of 5 bytes is stored with size 5 but takes 8 + 5 +
    // 1 = 14 bytes.
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0)
        out.push_back(0);
    return out;
}

Bytes Join(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Riff(const std::vector<Bytes>& chunks)
{
    const Bytes body = Join(chunks);
    Bytes out = Text("RIFF");
    // The 4 extra bytes are "WAVE"; "RIFF" and the size field itself are not counted.
    Put32(out, static_cast<uint32_t>(body.size() + 4));
    return Join({out, Text("WAVE"), body});
}

Bytes Rf64(const std::string& form, const std::vector<Bytes>& before, const Bytes& samples,
           int blockAlign, const std::vector<Bytes>& after)
{
    // A 32-bit size of all ones tells the reader to take the real size from ds64. The pad byte is
    // added by hand here because Chunk would write the actual size.
    const Bytes rest = Join({Join(before), Text("data"), Bytes{0xFF, 0xFF, 0xFF, 0xFF}, samples,
                             Bytes(samples.size() % 2, 0), Join(after)});
    Bytes ds64;
    // Counts "WAVE" (4), the ds64 chunk (8 of header and 8 + 8 + 8 + 4 = 28 of body) and the rest.
    // Adding a field to ds64 changes the 36.
    Put64(ds64, 4 + 36 + rest.size());
    Put64(ds64, samples.size());
    // The number of frames, so `blockAlign` must not be zero.
    Put64(ds64, samples.size() / static_cast<size_t>(blockAlign));
    // No table of further 64-bit chunk sizes follows.
    Put32(ds64, 0);
    return Join(
        {Text(form), Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Text("WAVE"), Chunk("ds64", ds64), rest});
}

Bytes Format(int channels, int bits, int rate, int tag, int64_t mask)
{
    // Bytes per frame: 2 channels of 24 bits give 6, and 288000 bytes per second at 48000.
    const int block = channels * bits / 8;
    Bytes fmt;
    // A mask of 0 still selects the extensible form; only a negative one means none. The real tag
    // then moves into the subformat below.
    Put16(fmt, mask >= 0 ? 0xFFFE : static_cast<uint32_t>(tag));
    Put16(fmt, static_cast<uint32_t>(channels));
    Put32(fmt, static_cast<uint32_t>(rate));
    Put32(fmt, static_cast<uint32_t>(rate * block));
    Put16(fmt, static_cast<uint32_t>(block));
    Put16(fmt, static_cast<uint32_t>(bits));
    if (mask >= 0)
    {
        // The extension holds 2 bytes of valid bits, 4 of mask and 16 of subformat (the tag and
        // the 14 bytes after it), 22 in all.
        Put16(fmt, 22);
        Put16(fmt, static_cast<uint32_t>(bits));
        Put32(fmt, static_cast<uint32_t>(mask));
        Put16(fmt, static_cast<uint32_t>(tag));
        const unsigned char tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), std::begin(tail), std::end(tail));
    }
    else if (tag == 3)
    {
        Put16(fmt, 0);
    }
    return fmt;
}

Bytes Tones(int channels, int bits, int frames, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-0.02, 0.02);
    Bytes out;
    for (int f = 0; f < frames; ++f)
    {
        for (int c = 0; c < channels; ++c)
        {
            const double value =
                0.45 * std::sin(2.0 * 3.14159265358979 * 110.0 * (c + 1) * f / 48000.0) +
                noise(random);
            if (bits == 32)
            {
                const auto sample = static_cast<float>(value);
                uint32_t raw;
                std::memcpy(&raw, &sample, 4);
                Put32(out, raw);
            }
            else
            {
                // The signal stays within 0.47, so the scaled level fits without clipping: at 16
                // bits it is at most about 15401.
                const auto level = static_cast<int32_t>(std::lround(value * (1 << (bits - 1))));
                for (int b = 0; b < bits / 8; ++b)
                    out.push_back(
                        static_cast<unsigned char>(static_cast<uint32_t>(level) >> (8 * b)));
            }
        }
    }
    return out;
}

Bytes Bext(const std::string& description)
{
    // The fixed part has 602 bytes, and the coding history follows it. The description field is
    // the first 256, so a longer text would run into the fields after it.
    Bytes bext(602, 0);
    std::copy(description.begin(), description.end(), bext.begin());
    const std::string date = "2026-03-0110:15:00";
    // Ten characters of date and eight of time fill 320 to 337, right up to the time reference.
    std::copy(date.begin(), date.end(), bext.begin() + 320);
    bext[338] = 0x80; // time reference
    bext[339] = 0x4F;
    bext[340] = 0x12;
    bext[346] = 1;
    const Bytes history = Text("A=PCM,F=48000,W=24,M=stereo,T=recorder\r\n");
    bext.insert(bext.end(), history.begin(), history.end());
    return bext;
}

Bytes Ixml(const std::string& scene)
{
    return Text("<?xml version=\"1.0\"?><BWFXML><SCENE>" + scene +
                "</SCENE><TAKE>3</TAKE></BWFXML>");
}

Bytes ListInfo(const std::string& name)
{
    // The terminating zero is added as a one-character string, since appending the literal "\0"
    // would add nothing.
    return Join({Text("INFO"), Chunk("INAM", Text(name + std::string(1, '\0'))),
                 Chunk("ISFT", Text("recorder 2.1"))});
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    // Binary mode keeps Windows from turning a byte 0x0A into two.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterator takes raw bytes without skipping white space. A file that cannot
    // be opened gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

} // namespace calvento::test
