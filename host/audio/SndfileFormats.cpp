// What libsndfile's formats are called, and which one an output gets (ChooseOutputFormat,
// AudioFormatsNote in AudioFile.h).
#include "host/audio/SndfileFormats.h"

#include "host/audio/AudioFile.h"

#include <sndfile.h>

#include <string>

namespace calvento::host
{

std::string DescribeSndfileFormat(int format)
{
    SF_FORMAT_INFO major = {};
    major.format = format & SF_FORMAT_TYPEMASK;
    SF_FORMAT_INFO minor = {};
    minor.format = format & SF_FORMAT_SUBMASK;
    std::string text = sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major) == 0 &&
                               major.extension != nullptr
                           ? major.extension
                           : "audio";
    for (char& c : text)
    {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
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
    struct Container
    {
        const char* extension;
        int major;
    };
    static const Container kWritable[] = {
        {"wav", SF_FORMAT_WAV},   {"aif", SF_FORMAT_AIFF}, {"aiff", SF_FORMAT_AIFF},
        {"flac", SF_FORMAT_FLAC}, {"ogg", SF_FORMAT_OGG},
    };
    static const char* const kNotWritable[] = {"m4a", "aac", "opus", "wma", "mp4", "oga",
                                               "caf", "w64", "rf64", "au",  "snd", "aifc",
                                               "sd2", "voc", "mat",  "wv",  "ape"};
    const std::string extension = LowerExtension(outputPath);
    const int inputFormat = info.format;
    const int inputMajor = info.format & SF_FORMAT_TYPEMASK;
    int major = 0;
    for (const Container& container : kWritable)
    {
        if (extension == container.extension)
            major = container.major;
    }
    // MP3 where this libsndfile writes it (MPEG layer III, from version 1.1).
    constexpr int kMpeg = 0x230000;
    constexpr int kMpegLayer3 = 0x0082;
    SF_INFO mp3 = {};
    mp3.samplerate = info.sampleRate;
    mp3.channels = info.channels;
    mp3.format = kMpeg | kMpegLayer3;
    if (extension == "mp3" && sf_format_check(&mp3))
        major = kMpeg;
    for (const char* other : kNotWritable)
    {
        if (extension == other || (extension == "mp3" && major == 0))
        {
            error = "cannot write ." + extension +
                    " files: this build writes .wav, .aif, .aiff, .flac and .ogg (an OUT "
                    "without an audio extension keeps the input's format)";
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
        if (!sf_format_check(&sf))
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
            note = "note: the output is " + DescribeSndfileFormat(sf.format) + ": ." + extension +
                   " files hold no " +
                   was.substr(was.find(", ") == std::string::npos ? 0 : was.find(", ") + 2) +
                   " samples";
        }
        info.format = sf.format;
        info.description = DescribeSndfileFormat(sf.format);
        info.builtinWavFormat = 0; // another container: libsndfile writes it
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

const char* AudioFormatsNote()
{
    return "Audio files: WAV, AIFF, FLAC, OGG and the other formats libsndfile reads. The "
           "output's container follows OUT's extension (.wav, .aif, .aiff, .flac, .ogg), "
           "keeping the input's sample format where it can; without one of those the output "
           "keeps the input's format. Sample rate and channel count are the input's.";
}

} // namespace calvento::host
