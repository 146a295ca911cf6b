// What libsndfile's formats are called, and which one an output gets (ChooseOutputFormat,
// AudioFormatsNote in AudioFile.h).
#include "host/audio/SndfileFormats.h"

#include "host/audio/AudioFile.h"

#include <sndfile.h>

#include <string>
#include <utility>
#include <vector>

namespace calvento::host
{

namespace
{

constexpr int kMpeg = 0x230000; // MPEG, from libsndfile 1.1
constexpr int kMpegLayer3 = 0x0082;

// The containers this build writes, by OUT's extension, and their names in messages.
struct Container
{
    const char* extension;
    int major;
    const char* name;
};
const Container kContainers[] = {
    {"wav", SF_FORMAT_WAV, "WAV"},        {"bwf", SF_FORMAT_WAV, "WAV"},
    {"w64", SF_FORMAT_W64, "W64"},        {"rf64", SF_FORMAT_RF64, "RF64"},
    {"aif", SF_FORMAT_AIFF, "AIFF"},      {"aiff", SF_FORMAT_AIFF, "AIFF"},
    {"caf", SF_FORMAT_CAF, "CAF"},        {"flac", SF_FORMAT_FLAC, "FLAC"},
    {"ogg", SF_FORMAT_OGG, "Ogg Vorbis"}, {"mp3", kMpeg, "MP3"},
};

// The sample formats of the WAV files the built-in layer reads and writes, named as libsndfile
// names them, so that a WAV file is described without loading libsndfile
// (SndfileLoader.cpp); tests/host/audio holds them to libsndfile's own names.
struct SampleName
{
    int subtype;
    const char* name;
};
const SampleName kWavSampleNames[] = {
    {SF_FORMAT_PCM_U8, "Unsigned 8 bit PCM"}, {SF_FORMAT_PCM_16, "Signed 16 bit PCM"},
    {SF_FORMAT_PCM_24, "Signed 24 bit PCM"},  {SF_FORMAT_PCM_32, "Signed 32 bit PCM"},
    {SF_FORMAT_FLOAT, "32 bit float"},        {SF_FORMAT_DOUBLE, "64 bit float"},
};

bool IsWavFamily(int major)
{
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

// Whether this libsndfile writes the container at all (MP3 only from version 1.1). WAV and
// RF64 files are written by the built-in layer (and every libsndfile writes them): no need
// to ask the library.
bool Writes(int major)
{
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_RF64)
        return true;
    SF_INFO sf = {};
    sf.samplerate = 48000;
    sf.channels = 2;
    sf.format = major | (major == kMpeg           ? kMpegLayer3
                         : major == SF_FORMAT_OGG ? SF_FORMAT_VORBIS
                                                  : SF_FORMAT_PCM_16);
    return sf_format_check(&sf) != 0;
}

// "WAV (.wav), W64 (.w64), ..., MP3 (.mp3)": what this build writes.
std::string WritableList()
{
    std::vector<std::pair<std::string, std::string>> named; // the name, its extensions
    for (const Container& c : kContainers)
    {
        if (std::string(c.extension) == "bwf" || !Writes(c.major))
            continue;
        if (!named.empty() && named.back().first == c.name)
            named.back().second += std::string(", .") + c.extension;
        else
            named.emplace_back(c.name, std::string(".") + c.extension);
    }
    std::string list;
    for (const auto& entry : named)
        list += (list.empty() ? "" : ", ") + entry.first + " (" + entry.second + ")";
    return list;
}

} // namespace

std::string DescribeSndfileFormat(int format)
{
    const int majorFormat = format & SF_FORMAT_TYPEMASK;
    std::string text;
    for (const Container& c : kContainers)
    {
        if (c.major == majorFormat && text.empty())
            text = std::string(c.name) == "Ogg Vorbis" ? "Ogg" : c.name;
    }
    if (majorFormat == SF_FORMAT_WAVEX)
        text = "WAV";
    SF_FORMAT_INFO major = {};
    major.format = majorFormat;
    if (text.empty())
        text = sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major) == 0 &&
                       major.name != nullptr
                   ? major.name
                   : "audio";
    if (IsWavFamily(majorFormat))
    {
        for (const SampleName& known : kWavSampleNames)
        {
            if (known.subtype == (format & SF_FORMAT_SUBMASK))
                return text + ", " + known.name;
        }
    }
    SF_FORMAT_INFO minor = {};
    minor.format = format & SF_FORMAT_SUBMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &minor, sizeof minor) == 0 && minor.name)
    {
        text += std::string(", ") + minor.name;
    }
    return text;
}

namespace
{

bool IsLossy(int format)
{
    // Vorbis, Opus and MPEG layers I to III.
    const int sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_VORBIS || sub == 0x0064 || (sub >= 0x0080 && sub <= 0x0082);
}

} // namespace

bool ChooseOutputFormat(const std::string& outputPath, AudioInfo& info, std::string& note,
                        std::string& error)
{
    const std::string extension = LowerExtension(outputPath);
    const int inputFormat = info.format;
    const int inputMajor = info.format & SF_FORMAT_TYPEMASK;
    int major = 0;
    for (const Container& container : kContainers)
    {
        if (extension == container.extension && Writes(container.major))
            major = container.major;
    }
    if (major == 0 && !extension.empty())
    {
        // The input's own container under its own extension (render --in-place of an .au
        // file) stays what it is; any other extension names a format this build does not
        // write, and is refused rather than written as something else.
        SF_FORMAT_INFO own = {};
        own.format = inputMajor;
        const bool inputsOwn = sf_command(nullptr, SFC_GET_FORMAT_INFO, &own, sizeof own) == 0 &&
                               own.extension != nullptr && extension == own.extension;
        if (!inputsOwn)
        {
            error = "cannot write ." + extension + " files: this build writes " + WritableList() +
                    " (an OUT without an extension keeps the input's format)";
            return false;
        }
    }
    const bool sameContainer =
        major == 0 || major == inputMajor ||
        (major == SF_FORMAT_WAV && (inputMajor == SF_FORMAT_WAVEX || inputMajor == SF_FORMAT_RF64));
    if (!sameContainer)
    {
        SF_INFO sf = {};
        sf.samplerate = info.sampleRate;
        sf.channels = info.channels;
        sf.format = major | (info.format & SF_FORMAT_SUBMASK);
        // Lossy samples go into their own containers only: libsndfile's check passes MPEG
        // Layer III in a WAV file, which it then cannot write.
        const bool lossyElsewhere = IsLossy(sf.format) && major != SF_FORMAT_OGG && major != kMpeg;
        if (lossyElsewhere || !sf_format_check(&sf))
        {
            // The nearest sample format the container holds: FLAC takes 24-bit integers at
            // most, OGG Vorbis is lossy, the others take floats.
            const int fallback = major == SF_FORMAT_FLAC  ? SF_FORMAT_PCM_24
                                 : major == SF_FORMAT_OGG ? SF_FORMAT_VORBIS
                                 : major == kMpeg         ? kMpegLayer3
                                                          : SF_FORMAT_FLOAT;
            sf.format = major | fallback;
            const std::string was = info.description;
            if (!sf_format_check(&sf))
            {
                error =
                    "cannot write " + info.description + " samples into ." + extension + " files";
                return false;
            }
            note = "note: the output is " + DescribeSndfileFormat(sf.format) +
                   ", as this build writes no " +
                   was.substr(was.find(", ") == std::string::npos ? 0 : was.find(", ") + 2) +
                   " samples into ." + extension + " files";
        }
        info.format = sf.format;
        info.description = DescribeSndfileFormat(sf.format);
        info.builtinWavFormat = 0; // another container: libsndfile writes it
    }
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64 && major != SF_FORMAT_RF64)
    {
        // An RF64 input written under another WAV name: a WAV file, RF64 only past 4 GiB, as
        // on Windows. Only an output named .rf64 is RF64 whatever its length.
        info.format = (info.format & ~SF_FORMAT_TYPEMASK) | SF_FORMAT_WAV;
    }
    if (IsLossy(info.format) && IsLossy(inputFormat))
    {
        note += std::string(note.empty() ? "" : "\n") + "warning: the input is lossy and the " +
                "output is encoded lossy again (" + info.description +
                "), which loses more; name the output .wav or .flac to keep what the render "
                "made";
    }
    return true;
}

bool ReadsAudioExtension(const std::string& extension)
{
    for (const char* other : {"wav", "bwf", "aif", "aiff", "mp3"})
    {
        if (extension == other)
            return true;
    }
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i)
    {
        SF_FORMAT_INFO major = {};
        major.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &major, sizeof major) == 0 &&
            major.extension != nullptr && extension == major.extension)
            return true;
    }
    return false;
}

const char* AudioFormatsNote()
{
    static const std::string note =
        "Audio files: WAV, AIFF, FLAC, Ogg and the other formats libsndfile reads. The "
        "output's container follows OUT's extension: this build writes " +
        WritableList() +
        ", keeping the input's sample format where the container holds it; any other "
        "extension is refused, and an OUT without one keeps the input's format. Sample rate "
        "and channel count are the input's.";
    return note.c_str();
}

} // namespace calvento::host
