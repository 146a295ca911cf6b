/*
 * Writes the exchange WAV file and reads it back through streams laid over a file buffer. The
 * writer's Open puts down a header with the sizes of an empty file, Write and WriteSilence append
 * samples, and Close puts the real sizes in, from a frame total its caller supplies. The reader's
 * Open checks the header, after which Read and Skip move forward from the first sample. Header
 * fields pass through the stream but sample blocks go directly to the buffer, so the stream's
 * failure bits are kept in step by hand and tell whether a pass can continue.
 */
#include "plugin/exchange/InterfaceWav.h"

#include "plugin/protocol/StatusCodes.h"

#include <cstring>
#include <limits>

namespace calvento
{
namespace
{

constexpr std::uint32_t kRiffSizeOffset = 4;
constexpr std::uint32_t kDataSizeOffset = 40;
// The RIFF size leaves out the 4-byte id and the size field itself: 44 - 8 = 36.
constexpr std::uint32_t kHeaderSizeBeforeData = 36; // RIFF size of a file without samples
constexpr std::uint32_t kFormatChunkSize = 16;
constexpr std::uint16_t kFormatIeeeFloat = 3;
constexpr int kMostChunksBeforeFormat = 10; // skipped chunks at which the search gives up
constexpr int kMostChunksBeforeData = 8;    // skipped chunks after which any id is data

bool SameId(const char* id, const char* a, const char* b)
{
    return std::memcmp(id, a, 4) == 0 || std::memcmp(id, b, 4) == 0;
}

// Whole-number field conversions that stay defined for any float a host may report.
std::uint32_t TruncatedU32(float value)
{
    // The negated test also catches NaN. The upper limit is 2^32, the first value that no longer
    // fits; converting such a float would be undefined.
    if (!(value >= 0.0f) || value >= 4294967296.0f)
        return 0;
    return static_cast<std::uint32_t>(value);
}

bool WriteBytes(std::ostream& out, const void* bytes, std::size_t count)
{
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    return !out.fail();
}

bool WriteU32(std::ostream& out, std::uint32_t value)
{
    // Lowest byte first, as RIFF requires, whatever the machine's own byte order: 36 becomes 36,
    // 0, 0, 0.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return WriteBytes(out, bytes, 4);
}

bool WriteU16(std::ostream& out, std::uint16_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value),
                                    static_cast<unsigned char>(value >> 8)};
    return WriteBytes(out, bytes, 2);
}

bool ReadBytes(std::istream& in, void* bytes, std::size_t count)
{
    in.read(static_cast<char*>(bytes), static_cast<std::streamsize>(count));
    return !in.fail();
}

bool ReadU32(std::istream& in, std::uint32_t& value)
{
    unsigned char bytes[4] = {};
    if (!ReadBytes(in, bytes, 4))
        return false;
    // Each byte is widened before its shift; a byte promoted to int and shifted by 24 could reach
    // the sign bit.
    value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return true;
}

bool ReadU16(std::istream& in, std::uint16_t& value)
{
    unsigned char bytes[2] = {};
    if (!ReadBytes(in, bytes, 2))
        return false;
    value = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    return true;
}

} // namespace

int InterfaceWavWriter::Open(const std::string& path, const InterfaceFormat& format)
{
    // When the open fails WriteHeader is not reached, so a pass still open keeps its stream state
    // and channel count.
    if (!mBuffer.Open(path, files::Access::CreateForWriting))
        return kStatusCreateFile;
    return WriteHeader(format);
}

int InterfaceWavWriter::Open(const files::Folder& folder, const std::string& name,
                             const InterfaceFormat& format)
{
    if (!mBuffer.Open(folder, name, files::Access::CreateForWriting))
        return kStatusCreateFile;
    return WriteHeader(format);
}

int InterfaceWavWriter::WriteHeader(const InterfaceFormat& format)
{
    // The stream object outlives each file, and a failure bit left from an earlier pass would make
    // every header write fail.
    mStream.clear();
    mChannelCount = format.channelCount;

    const auto channels = static_cast<std::uint16_t>(format.channelCount);
    // One channel at 48000 Hz gives 1 * 48000 * 4 = 192000 bytes per second.
    const float byteRate = static_cast<float>(format.channelCount) * format.sampleRate *
                           static_cast<float>(kInterfaceSampleSize);
    // The chain stops at the first failed write. Its field order fixes the two offsets that Close
    // patches, so a field added here would move them.
    const bool written =
        WriteBytes(mStream, "RIFF", 4) && WriteU32(mStream, kHeaderSizeBeforeData) &&
        WriteBytes(mStream, "WAVE", 4) && WriteBytes(mStream, "fmt ", 4) &&
        WriteU32(mStream, kFormatChunkSize) && WriteU16(mStream, kFormatIeeeFloat) &&
        WriteU16(mStream, channels) && WriteU32(mStream, TruncatedU32(format.sampleRate)) &&
        WriteU32(mStream, TruncatedU32(byteRate)) &&
        WriteU16(mStream, static_cast<std::uint16_t>(channels * kInterfaceSampleSize)) &&
        WriteU16(mStream, kInterfaceBitsPerSample) && WriteBytes(mStream, "data", 4) &&
        WriteU32(mStream, 0);
    return written ? 0 : kStatusCreateFile;
}

int InterfaceWavWriter::Write(const float* samples, std::size_t frames)
{
    if (mStream.fail())
        return kStatusWriteSamples;
    // Tested before the pointer, so an empty block may come with a null pointer.
    if (frames == 0)
        return 0;
    if (samples == nullptr)
        return kStatusWriteSamples;
    // Straight into the stream's buffer; a short write fails the stream as ostream::write
    // would.
    const std::size_t bytes = frames * kInterfaceSampleSize;
    // PutBlock bypasses the stream, which therefore does not notice a short write; the bit set
    // below makes later writes fail at once and lets Close report the loss.
    if (mBuffer.PutBlock(samples, bytes) != bytes)
    {
        mStream.setstate(std::ios::badbit);
        return kStatusWriteSamples;
    }
    return 0;
}

int InterfaceWavWriter::WriteSilence(std::size_t frames)
{
    static const float kSilence[1024] = {};
    constexpr std::size_t kSilenceFrames = sizeof kSilence / sizeof kSilence[0];
    // Silence goes out in blocks of at most 1024 samples: 2500 frames become 1024, 1024 and 452.
    while (frames > 0)
    {
        const std::size_t now = frames < kSilenceFrames ? frames : kSilenceFrames;
        if (const int status = Write(kSilence, now))
            return status;
        frames -= now;
    }
    // With zero frames the loop does not run, so an earlier failure is reported here.
    return mStream.fail() ? kStatusWriteSamples : 0;
}

int InterfaceWavWriter::Close(std::int64_t frames)
{
    if (!mBuffer.IsOpen())
        return kStatusFinishFile;
    // Gathered samples are flushed before any patch, so that lost samples are told apart from a
    // failed patch. On failure the sizes are left unpatched and the file does not claim samples it
    // may lack.
    if (mStream.fail() || mBuffer.pubsync() != 0)
    {
        mBuffer.CloseDiscarding();
        return kStatusWriteSamples;
    }

    int status = 0;
    const std::int64_t channels = mChannelCount > 0 ? mChannelCount : 0;
    // Computed in 64 bits so that the size check below sees the true total. 480000 mono frames
    // give 1920000 bytes; a negative count is treated as 0.
    const std::uint64_t dataBytes = frames > 0 ? static_cast<std::uint64_t>(frames) *
                                                     static_cast<std::uint64_t>(channels) *
                                                     kInterfaceSampleSize
                                               : 0;
    // The RIFF size is the larger of the two fields, so it sets the limit: for mono, 1073741814
    // frames still fit and one more does not.
    if (dataBytes + kHeaderSizeBeforeData > std::numeric_limits<std::uint32_t>::max())
    {
        status = kStatusFinishFile;
    }
    else
    {
        const auto data32 = static_cast<std::uint32_t>(dataBytes);
        // For 480000 mono frames this field becomes 1920036 and the data size 1920000.
        mStream.seekp(kRiffSizeOffset);
        if (mStream.fail() || !WriteU32(mStream, data32 + kHeaderSizeBeforeData))
            status = kStatusFinishFile;
        // Clearing lets the second patch be tried after the first has failed; the failure itself
        // is kept in status.
        mStream.clear();
        mStream.seekp(kDataSizeOffset);
        if (mStream.fail() || !WriteU32(mStream, data32))
            status = kStatusFinishFile;
        mStream.clear();
        // The patches may still be sitting in the buffer, and the close below discards what is
        // left there, so they must be flushed first.
        if (mBuffer.pubsync() != 0)
            status = kStatusFinishFile;
    }
    mBuffer.CloseDiscarding(); // everything went out above
    return status;
}

void InterfaceWavWriter::Abandon()
{
    mBuffer.CloseDiscarding();
    mStream.clear();
}

int InterfaceWavReader::Open(const std::string& path, const InterfaceFormat& expected,
                             std::int64_t frames)
{
    // The stream is cleared only after a successful open, so a refused second Open does not hide a
    // failure of the pass still running.
    if (!mBuffer.Open(path, files::Access::Read))
        return kStatusReadRiffId;
    mStream.clear();
    return ReadInterfaceHeader(mStream, expected, frames);
}

int InterfaceWavReader::Open(const files::Folder& folder, const std::string& name,
                             const InterfaceFormat& expected, std::int64_t frames)
{
    if (!mBuffer.Open(folder, name, files::Access::Read))
        return kStatusReadRiffId;
    mStream.clear();
    return ReadInterfaceHeader(mStream, expected, frames);
}

int InterfaceWavReader::Read(float* samples, std::size_t frames)
{
    if (mStream.fail())
        return kStatusReadSamples;
    if (frames == 0)
        return 0;
    if (samples == nullptr)
        return kStatusReadSamples;
    // Straight from the stream's buffer; a short read fails the stream as istream::read
    // would.
    const std::size_t bytes = frames * kInterfaceSampleSize;
    // GetBlock bypasses the stream, so a short read has to be recorded by hand; later Read and
    // Skip calls then fail too.
    if (mBuffer.GetBlock(samples, bytes) != bytes)
    {
        mStream.setstate(std::ios::eofbit | std::ios::failbit);
        return kStatusReadSamples;
    }
    return 0;
}

int InterfaceWavReader::Skip(std::size_t frames)
{
    // seekg drops the end-of-file bit but not the failure bit, so a Skip after a short Read still
    // reports the failure.
    if (frames > 0)
        mStream.seekg(static_cast<std::streamoff>(frames * kInterfaceSampleSize), std::ios::cur);
    return mStream.fail() ? kStatusReadSamples : 0;
}

void InterfaceWavReader::Close()
{
    mBuffer.Close();
    mStream.clear();
}

int ReadInterfaceHeader(std::istream& in, const InterfaceFormat& expected, std::int64_t frames)
{
    char id[4] = {};
    std::uint32_t size = 0;

    if (!ReadBytes(in, id, 4))
        return kStatusReadRiffId;
    if (!SameId(id, "RIFF", "riff"))
        return kStatusWrongFormat;
    // The RIFF size is read only to move past it; it is not compared with anything.
    if (!ReadU32(in, size))
        return kStatusReadRiffSize;
    if (!ReadBytes(in, id, 4))
        return kStatusReadFormId;
    if (!SameId(id, "WAVE", "wave"))
        return kStatusWrongFormat;

    if (!ReadBytes(in, id, 4))
        return kStatusReadFirstChunkId;
    for (int skipped = 0;; ++skipped)
    {
        // Tested before the id: a format chunk after nine foreign ones is found with skipped at 9,
        // while after a tenth the search ends without looking at the next id.
        if (skipped == kMostChunksBeforeFormat)
            return kStatusNoFormatChunk;
        if (SameId(id, "fmt ", "FMT "))
            break;
        if (!ReadU32(in, size))
            return kStatusReadFmtSearchSize;
        // A failed seek is not tested here because it makes the next read fail, which returns the
        // code.
        in.seekg(static_cast<std::streamoff>(size), std::ios::cur);
        if (!ReadBytes(in, id, 4))
            return kStatusReadFmtSearchId;
    }

    std::uint32_t formatSize = 0;
    if (!ReadU32(in, formatSize))
        return kStatusReadFmtSize;
    // The end of the chunk is counted from here. The fields read below take 2 + 2 + 4 + 6 + 2 = 16
    // bytes; with a stated size of 18 the later seek passes the two extra bytes.
    const std::streampos formatStart = in.tellg();
    std::uint16_t formatTag = 0;
    if (!ReadU16(in, formatTag))
        return kStatusReadFormatTag;
    std::uint16_t channels = 0;
    if (!ReadU16(in, channels))
        return kStatusReadChannelCount;
    // Zero is refused even if it is expected, since the frame count below divides by channels.
    if (channels == 0 || channels != expected.channelCount)
        return kStatusWrongFormat;
    std::uint32_t sampleRate = 0;
    if (!ReadU32(in, sampleRate))
        return kStatusReadSampleRate;
    // Compared as floats, in which whole rates such as 44100 are exact.
    if (static_cast<float>(sampleRate) != expected.sampleRate)
        return kStatusWrongFormat;
    // Byte rate (4 bytes) and block alignment (2 bytes) are read past, not checked.
    char rateAndAlignment[6] = {};
    if (!ReadBytes(in, rateAndAlignment, sizeof rateAndAlignment))
        return kStatusReadByteRate;
    std::uint16_t bitsPerSample = 0;
    if (!ReadU16(in, bitsPerSample))
        return kStatusReadBitsPerSample;
    if (bitsPerSample != kInterfaceBitsPerSample)
        return kStatusWrongFormat;

    in.seekg(formatStart + static_cast<std::streamoff>(formatSize));
    if (!ReadBytes(in, id, 4))
        return kStatusReadChunkIdAfterFmt;
    // After eight skipped chunks the loop ends with the ninth id in hand, and the next four bytes
    // are read as its data size.
    for (int skipped = 0; !SameId(id, "data", "DATA") && skipped < kMostChunksBeforeData; ++skipped)
    {
        if (!ReadU32(in, size))
            return kStatusReadDataSearchSize;
        in.seekg(static_cast<std::streamoff>(size), std::ios::cur);
        if (!ReadBytes(in, id, 4))
            return kStatusReadDataSearchId;
    }

    std::uint32_t dataBytes = 0;
    if (!ReadU32(in, dataBytes))
        return kStatusReadDataSize;
    // Whole frames only: 1920000 mono bytes give 480000 frames, and so do 1920003, as the division
    // drops the rest.
    const std::int64_t dataFrames = (dataBytes / channels) / (bitsPerSample / 8);
    if (dataFrames != frames)
        return kStatusFrameMismatch;

    // Every counted frame must be there: measured from here to the end of the stream.
    const std::streampos firstSample = in.tellg();
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    // Back to the first sample, where the first Read must begin.
    in.seekg(firstSample);
    const std::int64_t neededBytes =
        dataFrames * channels * static_cast<std::int64_t>(bitsPerSample / 8);
    // A failed tellg gives -1, which the position tests catch. Bytes beyond the needed ones are
    // accepted: with samples starting at 44, 480000 mono frames need an end of 1920044 or more.
    if (in.fail() || firstSample < 0 || end < firstSample ||
        static_cast<std::int64_t>(end - firstSample) < neededBytes)
    {
        // The failure bit makes Read and Skip refuse this stream if they are called despite the
        // returned code.
        in.clear(in.rdstate() | std::ios::failbit);
        return kStatusFrameMismatch;
    }
    return 0;
}

} // namespace calvento
