#pragma once

// The exchange WAV file: mono 32-bit IEEE float at the host's sample rate behind a 44-byte
// RIFF header. The render processor writes the selection into it during the analysis pass;
// the companion application replaces its content with the processed audio; the render pass
// checks the header and reads the processed samples back.
//
// Every operation returns 0 or the LinkStatus code of its failure; nothing is published
// here. The file is opened without following links (see files::File::OpenNoFollow): a link
// at its path, or a folder that is a link, fails the open like a missing file. Other
// processes may read and write the file while it is open. One object is used from one
// thread at a time (the host's offline render thread).

#include "platform/files/FileStreamBuf.h"
#include "plugin/protocol/ExchangeNames.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace calvento
{

// What the file carries besides its samples.
struct InterfaceFormat
{
    int channelCount = 1;
    float sampleRate = 0.0f; // Hz
};

constexpr int kInterfaceBitsPerSample = 32;
constexpr std::size_t kInterfaceSampleSize = 4;
// The streams' buffer: a host block of 1024 samples is 4 KiB; the file moves in larger
// pieces so that a long selection takes few system calls.
constexpr std::size_t kInterfaceStreamBuffer = 256 * 1024;

// The analysis side: header, sample blocks, size patches.
class InterfaceWavWriter
{
public:
    // Creates or truncates the file at `path` and writes the 44-byte header with the sizes
    // 36 and 0. 0, or kStatusCreateFile when the file does not open (also when it is refused:
    // a link, a folder that is a link, a file with another name elsewhere) or a header write
    // fails, and when this writer is still open from an earlier pass (that stream stays open
    // until Close or Abandon).
    int Open(const std::string& path, const InterfaceFormat& format);
    // The same for the entry `name` of `folder`, created relative to that open folder.
    int Open(const files::Folder& folder, const std::string& name, const InterfaceFormat& format);

    // Appends `frames` samples as they are (4 bytes each, no conversion). Samples are
    // gathered and reach the file in pieces of up to kInterfaceStreamBuffer bytes, so a
    // failing disk may show at a later Write, or at Close as kStatusWriteSamples.
    // 0, or kStatusWriteSamples.
    int Write(const float* samples, std::size_t frames);

    // Appends `frames` samples of silence (0.0f). 0, or kStatusWriteSamples.
    int WriteSilence(std::size_t frames);

    // Patches the RIFF size (offset 4) and the data size (offset 40) for `frames` frames,
    // then closes the file. Both patches are attempted. 0; kStatusWriteSamples when the
    // last gathered samples cannot be written; kStatusFinishFile when the file is not open,
    // a patch fails, or the sizes do not fit their 32-bit fields. A failing close is not
    // reported.
    int Close(std::int64_t frames);

    // Closes the file as it is, without patching it or writing gathered samples.
    void Abandon();

    bool IsOpen() const { return mBuffer.IsOpen(); }

private:
    int WriteHeader(const InterfaceFormat& format);

    files::FileStreamBuf mBuffer{kInterfaceStreamBuffer};
    std::ostream mStream{&mBuffer};
    int mChannelCount = 1;
};

// The render side: header check, sample blocks.
class InterfaceWavReader
{
public:
    // Opens the file at `path` and reads its header up to the first sample (see
    // ReadInterfaceHeader). A file that does not open (or is refused, as for the writer)
    // fails with kStatusReadRiffId, as does a reader still open from an earlier pass. The
    // stream stays open after a failure until Close.
    int Open(const std::string& path, const InterfaceFormat& expected, std::int64_t frames);
    // The same for the entry `name` of `folder`, opened relative to that open folder.
    int Open(const files::Folder& folder, const std::string& name, const InterfaceFormat& expected,
             std::int64_t frames);

    // Reads the next `frames` samples into `samples`. 0, or kStatusReadSamples; after a
    // failure the block holds whatever the read delivered.
    int Read(float* samples, std::size_t frames);

    // Moves past the next `frames` samples without reading them. 0, or kStatusReadSamples
    // when the stream has failed.
    int Skip(std::size_t frames);

    // Closes the file if it is open.
    void Close();

    bool IsOpen() const { return mBuffer.IsOpen(); }

private:
    files::FileStreamBuf mBuffer{kInterfaceStreamBuffer};
    std::istream mStream{&mBuffer};
};

// Reads a WAV header from `in` up to the first sample and checks it against `expected` and
// `frames`. Tolerant of: either case form of each id ("RIFF"/"riff", "WAVE"/"wave",
// "fmt "/"FMT ", "data"/"DATA"), up to nine foreign chunks before the format chunk, a
// format chunk longer than 16 bytes, foreign chunks after it (after eight skipped ones the
// next chunk is taken as the data chunk whatever its id). The format tag is not checked.
// Chunks are skipped by their stated size exactly (no pad byte). The stream must hold every
// frame the data chunk counts: a file cut short (a companion that answered before it had
// written everything) is refused here, so a render uses all of its samples or none.
// Returns 0 with `in` at the first sample; kStatusWrongFormat (9) for other ids, channel
// count, rate or sample width; kStatusFrameMismatch (14) for another frame count, or fewer
// bytes after the data chunk's header than its frames need (also when `in` cannot tell);
// kStatusNoFormatChunk (53) when ten chunks stand before the format chunk; the read codes
// 47 to 63 when a read fails.
int ReadInterfaceHeader(std::istream& in, const InterfaceFormat& expected, std::int64_t frames);

} // namespace calvento
