#include "companion/CompanionDsp.h"

#include "companion/CompanionBand.h"
#include "companion/CompanionTools.h"

#include <algorithm>
#include <cmath>

namespace calvento::companion
{
namespace
{

double Nyquist(double sampleRate)
{
    return sampleRate * 0.5;
}

void applyTools(float* samples, std::size_t count, double sampleRate,
                const ProcessSettings& settings)
{
    const std::vector<Tool>& tools = ToolCatalogue();
    for (std::size_t i = 0; i < settings.toolsOn.size(); ++i)
    {
        if (!settings.toolsOn[i])
            continue;
        const Tool& tool = tools[i];
        ApplyTool(tool, tool.presets[static_cast<std::size_t>(settings.presets[i])], samples, count,
                  sampleRate);
    }
}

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
    if (!(sampleRate > 0.0))
        return "the sample rate is not positive";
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

    if (IsFullBand(settings, sampleRate))
    {
        applyTools(samples.data(), samples.size(), sampleRate, settings);
        return error;
    }

    std::vector<float> band;
    ExtractBand(samples.data(), samples.size(), sampleRate, static_cast<double>(settings.rangeLow),
                std::min(static_cast<double>(settings.rangeHigh), Nyquist(sampleRate)), band);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] -= band[i];
    applyTools(band.data(), band.size(), sampleRate, settings);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] += band[i];
    return error;
}

} // namespace calvento::companion
