// render --out-dir: where each input's output goes, and the names that would collide.
#include "host/render/BatchRender.h"

#include "host/output/HostSystem.h"

namespace calvento::host
{
namespace
{

#ifdef _WIN32
// A backslash separates folders on Windows alone; elsewhere it is an ordinary character of a name.
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

// Names compare as the file system does: without regard to case on Windows.
std::string NameKey(std::string name)
{
#ifdef _WIN32
    for (char& c : name)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
#endif
    return name;
}

std::string FileName(const std::string& path)
{
    // A path that ends in a separator gives an empty name, which BatchOutputPaths refuses.
    const size_t slash = path.find_last_of(kSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The same file, after links and other spellings: the host's one file identity.
bool SameFile(const std::string& a, const std::string& b)
{
    return FileIdentity(a) == FileIdentity(b);
}

} // namespace

// Works out the paths and compares them, without creating a file. The result has one output per
// input in the same order, which the caller relies on when it pairs them by index; an empty result
// is its sign of failure.
std::vector<std::string> BatchOutputPaths(const RenderOptions& options, std::string& error)
{
    if (options.inPlace)
    {
        // Each input replaced by its own result: no file may be named twice, nor be the
        // report, saved state or picture.
        for (size_t i = 0; i < options.inputs.size(); ++i)
        {
            // Each input is compared with the earlier ones, so every pair is checked once.
            // Identity is compared, not text, so two spellings of one file are caught too.
            for (size_t j = 0; j < i; ++j)
            {
                if (SameFile(options.inputs[i], options.inputs[j]))
                {
                    error = "render --in-place: " + options.inputs[j] + " and " +
                            options.inputs[i] + " name the same file";
                    return {};
                }
            }
            for (const std::string* other :
                 {&options.reportFile, &options.saveStateFile, &options.pngFile})
            {
                if (!other->empty() && *other != "-" && SameFile(*other, options.inputs[i]))
                {
                    error = "render --in-place: " + *other + " would replace the input " +
                            options.inputs[i];
                    return {};
                }
            }
        }
        // The outputs are the inputs themselves, so the folder and suffix play no part.
        return options.inputs;
    }
    std::vector<std::string> outputs;
    std::string folder = options.outDir;
    // "out" becomes "out/" while "out/" stays. An empty folder also stays empty, because size() -
    // 1 wraps round to npos; a slash added there would point to the root.
    if (folder.find_last_of(kSeparators) != folder.size() - 1)
    {
        folder += '/';
    }
    for (size_t i = 0; i < options.inputs.size(); ++i)
    {
        const std::string name = FileName(options.inputs[i]);
        if (name.empty() || name == "." || name == "..")
        {
            error = "render --out-dir: " + options.inputs[i] + " names no file";
            return {};
        }
        const size_t dot = name.rfind('.');
        // The last dot starts the extension unless it is the first character. With the suffix
        // "_x", "take.1.wav" becomes "take.1_x.wav", and ".wav" is all stem and becomes ".wav_x".
        const bool hasExtension = dot != std::string::npos && dot > 0;
        const std::string stem = hasExtension ? name.substr(0, dot) : name;
        const std::string extension = hasExtension ? name.substr(dot) : std::string();
        const std::string output = folder + stem + options.suffix + extension;
        for (size_t j = 0; j < outputs.size(); ++j)
        {
            // All outputs share one folder, so comparing the file names is enough: a/take.wav and
            // b/take.wav collide. outputs[j] came from inputs[j], which lets the message name both
            // sources.
            if (NameKey(FileName(outputs[j])) == NameKey(FileName(output)))
            {
                error = "render --out-dir: " + options.inputs[j] + " and " + options.inputs[i] +
                        " would both be written to " + output;
                return {};
            }
        }
        outputs.push_back(output);
    }
    for (const std::string* other : {&options.reportFile, &options.saveStateFile, &options.pngFile})
    {
        // A side output must not land on an input either, whatever folder it is in.
        for (const std::string& input : options.inputs)
        {
            if (!other->empty() && *other != "-" && SameFile(*other, input))
            {
                error = "render --out-dir: " + *other + " would replace the input " + input;
                return {};
            }
        }
    }
    for (const std::string& output : outputs)
    {
        // Each output is held against all inputs, not just its own: with the suffix "_x", a.wav
        // gives a_x.wav, which may itself be another input in that folder.
        for (const std::string& input : options.inputs)
        {
            if (SameFile(output, input))
            {
                error = "render --out-dir: the output " + output + " would replace the input " +
                        input + "; choose another folder or a --suffix";
                return {};
            }
        }
        for (const std::string* other :
             {&options.reportFile, &options.saveStateFile, &options.pngFile})
        {
            if (!other->empty() && SameFile(output, *other))
            {
                error = "render --out-dir: " + *other + " is also one of the audio outputs";
                return {};
            }
        }
    }
    return outputs;
}

} // namespace calvento::host
