/*
 * Backs the audio file interface with the built-in WAV layer alone: opening and creating hand over
 * to WavReader and WavWriter. Input is judged by its content, output by its name.
 * CreateAudioWriter does not look at the extension, so ChooseOutputFormat has to be asked first
 * for a refusal to take effect.
 */
#include "host/audio/AudioFile.h"
#include "host/audio/WavReader.h"
#include "host/audio/WavWriter.h"

#include <filesystem>

namespace calvento::host
{

std::unique_ptr<AudioReader> OpenAudioReader(const std::string& path, std::string& error,
                                             bool metadata)
{
    std::string detail;
    std::unique_ptr<WavReader> reader = WavReader::open(path, detail, metadata);
    if (reader == nullptr)
    {
        // The common cases in the words the native build uses.
        namespace fs = std::filesystem;
        std::error_code failure;
        // The error_code overload keeps a failed lookup from throwing; the returned status alone
        // picks the message.
        const fs::file_status status = fs::status(fs::u8path(path), failure);
        if (!fs::exists(status))
            error = "cannot read " + path + ": there is no such file";
        else if (fs::is_directory(status))
            error = "cannot read " + path + ": it is a folder";
        else
            error = "cannot read " + detail;
        return nullptr;
    }
    return reader;
}

std::unique_ptr<AudioWriter> CreateAudioWriter(const std::string& path, const AudioInfo& like,
                                               std::vector<std::string>& notCarried,
                                               std::string& error)
{
    // Appended, so entries the caller already holds stay, and done before the file is created, so
    // the list grows even when null is returned.
    notCarried.insert(notCarried.end(), like.metadata.notCarried.begin(),
                      like.metadata.notCarried.end());
    return WavWriter::create(path, like, error);
}

bool ChooseOutputFormat(const std::string& outputPath, AudioInfo&, std::string&, std::string& error)
{
    // The built-in writer writes WAV; any other extension is refused rather than written as
    // a WAV file under another format's name.
    const std::string extension = LowerExtension(outputPath);
    // "take.WAV" passes because the extension was lowered, "take" passes as empty, and "take.flac"
    // is refused.
    if (!extension.empty() && extension != "wav" && extension != "bwf")
    {
        error = "cannot write ." + extension +
                " files: this Windows build writes WAV (.wav, .bwf) only (an OUT without an "
                "extension is a WAV file too)";
        return false;
    }
    return true;
}

bool ReadsAudioExtension(const std::string& extension)
{
    // Compares exactly, so "WAV" gives false; an empty extension does too, although
    // ChooseOutputFormat accepts one.
    return extension == "wav" || extension == "bwf";
}

const char* AudioFormatsNote()
{
    return "Audio files: this Windows build reads and writes WAV files only (PCM 16, 24 or "
           "32-bit, float 32 or 64-bit; .wav, .bwf); the output keeps the input's sample "
           "format, sample rate and channel count, and an OUT with any other extension is "
           "refused.";
}

} // namespace calvento::host
