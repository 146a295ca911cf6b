/*
 * Plays the companion's side of an exchange. When the peer has a request, Rewrite takes the file
 * path out of it, reads the samples and writes the file back as the mode demands. The answer goes
 * out after that, so the plug-in finds the finished file.
 */
#include "tests/render/TestCompanion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace calvento::test
{
namespace
{

std::uint32_t U32At(const std::string& bytes, std::size_t offset)
{
    // Least significant byte first, so the loop starts at the last one: 44 AC 00 00 is read as
    // 0x0000AC44, or 44100.
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value =
            value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    return value;
}

std::string U32(std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    return std::string(b, 4);
}

} // namespace

TestCompanion::TestCompanion(Mode mode)
    : mMode(mode),
      mPeer(
          [this, mode]
          {
              // The peer is built after mMode, which Rewrite reads; the member order in the class
              // keeps it so.
              PeerScript script;
              if (mode != Mode::CloseWithoutAnswer)
                  script.pieces = {"{done}\n"};
              script.beforeAnswer = [this](const std::string& request) { Rewrite(request); };
              return script;
          }())
{
}

std::string TestCompanion::InputPath(const std::string& request)
{
    const std::string marker = "input: \"";
    const std::size_t start = request.find(marker);
    if (start == std::string::npos)
        return std::string();
    std::string path;
    for (std::size_t i = start + marker.size(); i < request.size(); ++i)
    {
        if (request[i] == '"')
            return path;
        // A backslash is dropped and the next character taken as it is, so an escaped quote does
        // not end the path.
        if (request[i] == '\\' && i + 1 < request.size())
            ++i;
        path += request[i];
    }
    // The closing quote is missing, so the cut-off path is not used.
    return std::string();
}

void TestCompanion::Rewrite(const std::string& request) const
{
    if (mMode == Mode::LeaveAlone || mMode == Mode::CloseWithoutAnswer)
        return;
    const std::string path = InputPath(request);
    std::string bytes;
    {
        // The inner scope closes the file before it is opened again for writing.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (bytes.size() < 44)
        return;

    // The plug-in's own 44-byte layout: format fields at 20, data size at 40.
    const std::string format = bytes.substr(20, 16);
    const std::uint32_t dataBytes = U32At(bytes, 40);
    // Takes the smaller of the stated and the present data; a frame is one 4-byte float, as the
    // audio is mono.
    std::size_t frames = std::min<std::size_t>(dataBytes, bytes.size() - 44) / 4;
    std::vector<float> samples(frames);
    if (frames > 0)
        std::memcpy(samples.data(), bytes.data() + 44, frames * 4);
    for (float& sample : samples)
        sample = Transform(sample);

    // Kept apart from samples.size(), so that the header can promise more than follows.
    // OneFrameShort lowers both and stays consistent; TruncatedSamples shortens only the samples.
    std::uint32_t statedFrames = static_cast<std::uint32_t>(frames);
    if (mMode == Mode::OneFrameShort && !samples.empty())
    {
        samples.pop_back();
        statedFrames = static_cast<std::uint32_t>(samples.size());
    }
    // Of 5120 samples 3584 remain, while the header still states 5120. With 1536 or fewer, half
    // are dropped.
    if (mMode == Mode::TruncatedSamples)
        samples.resize(samples.size() > 1536 ? samples.size() - 1536 : samples.size() / 2);

    // Another layout than the plug-in's: an 18-byte format chunk and a LIST chunk.
    std::string body = std::string("WAVE") + "fmt " + U32(18) + format + std::string(2, '\0') +
                       "LIST" + U32(10) + "INFOabcdef" + "data" + U32(statedFrames * 4);
    body.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
    // The RIFF size counts from `WAVE` to the end and leaves out the 8 bytes before it.
    const std::string file = "RIFF" + U32(static_cast<std::uint32_t>(body.size())) + body;

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
}

} // namespace calvento::test
