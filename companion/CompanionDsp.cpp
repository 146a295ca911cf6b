/*
 * Decides whether process settings can be carried out and applies them to samples held in memory.
 * ProcessSamples checks the settings, returns early when no tool is on, and otherwise hands the
 * vector to ProcessStream through a storage adapter, so results land directly in the caller's
 * samples.
 */
#include "companion/CompanionDsp.h"

#include "companion/CompanionStream.h"
#include "companion/CompanionTools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace calvento::companion
{
namespace
{

double Nyquist(double sampleRate)
{
    return sampleRate * 0.5;
}

// A signal held whole in memory, for tests and short signals.
class VectorStorage : public SampleStorage
{
public:
    // Keeps a reference, so the vector must outlive this object. Neither read nor write checks its
    // range: first + count must stay within the vector's size.
    explicit VectorStorage(std::vector<float>& samples) : mSamples(samples) {}
    bool read(std::uint64_t first, float* samples, std::size_t count) override
    {
        std::copy_n(mSamples.begin() + static_cast<std::ptrdiff_t>(first), count, samples);
        return true;
    }
    bool write(std::uint64_t first, const float* samples, std::size_t count) override
    {
        std::copy_n(samples, count, mSamples.begin() + static_cast<std::ptrdiff_t>(first));
        return true;
    }

private:
    std::vector<float>& mSamples;
};

} // namespace

bool AnyToolOn(const ProcessSettings& settings)
{
    for (bool on : settings.toolsOn)
    {
        if (on)
            return true;
    }
    return false;
}

bool IsFullBand(const ProcessSettings& settings, double sampleRate)
{
    // The floor allows for rangeHigh being a whole number: at 11025 Hz half the rate is 5512.5,
    // and a rangeHigh of 5512 already means the full band.
    return settings.rangeLow <= 0 &&
           static_cast<double>(settings.rangeHigh) >= std::floor(Nyquist(sampleRate));
}

std::string CheckSettings(const ProcessSettings& settings, double sampleRate)
{
    const std::vector<Tool>& tools = ToolCatalogue();
    if (settings.presets.size() != settings.toolsOn.size())
        return "the tools and presets lists differ in length";
    for (std::size_t i = 0; i < settings.toolsOn.size(); ++i)
    {
        // A switched-off entry is not checked at all, so its preset may hold any number and the
        // lists may run past the end of the catalogue.
        if (!settings.toolsOn[i])
            continue;
        if (i >= tools.size())
            return "tool " + std::to_string(i + 1) + " is switched on but not offered (it offers " +
                   std::to_string(tools.size()) + ")";
        const int preset = settings.presets[i];
        if (preset < 0 || static_cast<std::size_t>(preset) >= tools[i].presets.size())
            return "tool " + std::to_string(i + 1) + " (" + tools[i].name + ") has no preset " +
                   std::to_string(preset) + " (its presets are numbered 0 to " +
                   std::to_string(tools[i].presets.size() - 1) + ")";
    }
    // Written as a negated comparison so that a NaN rate is refused too.
    if (!(sampleRate > 0.0))
        return "the sample rate is not positive";
    // The upper edge is capped before comparing: at 48000 Hz a band of 24000 to 30000 becomes
    // 24000 to 24000 and is refused.
    if (!IsFullBand(settings, sampleRate) &&
        static_cast<double>(settings.rangeLow) >=
            std::min(static_cast<double>(settings.rangeHigh), Nyquist(sampleRate)))
        return "the frequency band is empty";
    return std::string();
}

std::string ProcessSamples(std::vector<float>& samples, double sampleRate,
                           const ProcessSettings& settings)
{
    std::string error = CheckSettings(settings, sampleRate);
    if (!error.empty() || !AnyToolOn(settings))
        return error;
    VectorStorage storage(samples);
    return ProcessStream(storage, samples.size(), sampleRate, settings);
}

} // namespace calvento::companion
