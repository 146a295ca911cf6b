/*
 * Builds the tool list a companion offers and carries out the processing a request asks of it,
 * both as fixed arithmetic, so equal arguments give equal results. MakeOffer puts names and
 * presets together from tool number and kind. CheckPeerSettings holds a request against such an
 * offer, and ApplyPeerProcessing turns the request into one factor for all samples. Tools are
 * numbered from 1 in the offer's names but indexed from 0 in the settings.
 */
#include "host/validate/PeerOffer.h"

#include <algorithm>
#include <cmath>

namespace calvento::host::validate
{
namespace
{

// A name of exactly `bytes` bytes, starting with the tool's number.
std::string LongName(int tool, size_t bytes)
{
    std::string name = "Tool " + std::to_string(tool) + " with a name as long as a plug-in keeps";
    // The filler follows the length reached: for tool 1 the text above has 45 bytes, so it goes on
    // with 't' (45 % 26 = 19), then 'u'.
    while (name.size() < bytes)
        name += static_cast<char>('a' + name.size() % 26);
    name.resize(bytes);
    return name;
}

// UTF-8 names, some of them as long as a plug-in keeps without cutting a character.
std::string ForeignName(int tool)
{
    static const char* const kWords[] = {
        "\xC3\x89galiseur", // Égaliseur
        "R\xC3\xA9"
        "duction de bruit",                                         // Réduction de bruit
        "\xD0\xA8\xD1\x83\xD0\xBC\xD0\xBE\xD0\xB4\xD0\xB0\xD0\xB2", // Шумодав
        "\xE9\x9F\xB3\xE9\x87\x8F",                                 // 音量
        "Verst\xC3\xA4"
        "rkung \xE2\x80\x94 \xC3\xBC\xC3\xB6\xC3\xA4", // Verstärkung — üöä
    };
    std::string name = kWords[tool % 5];
    // The words repeat after five tools, so the number keeps the names apart.
    name += " " + std::to_string(tool);
    if (tool % 3 == 0)
    {
        // Up to 99 bytes, whole characters only.
        const std::string more = " \xC3\xA9\xC3\xA8\xC3\xAA"; // " éèê"
        // Each addition is 7 bytes. Tool 3 starts with 6 bytes of word and 2 of number and takes
        // 13 additions, 8 + 91 = 99.
        while (name.size() + more.size() <= companion::kMaxNameLength)
            name += more;
    }
    return name;
}

// Presets of tool `tool` (1 to 20) in an offer of `kind`.
std::vector<std::string> Presets(int tool, OfferKind kind)
{
    size_t count = 1 + static_cast<size_t>(tool % 4); // 1 to 4
    if (kind == OfferKind::Foreign)
    {
        // Tools without presets, tools with a hundred (indices beyond 9 and up to 99).
        const size_t counts[] = {0, 100, 12, 1, 100, 37};
        count = counts[tool % 6];
    }
    std::vector<std::string> presets;
    for (size_t p = 0; p < count; ++p)
        presets.push_back("P" + std::to_string(p + 1) + (kind == OfferKind::Plain ? " dB" : ""));
    return presets;
}

// `tool` counts from 0. One tool step is 0.011 and one preset step 0.0007; they first line up at 7
// tools against 110 presets, so with presets 0 to 99 no two pairs of tool and preset share a gain.
// Tool index 5 with preset 2 gives 1 - 0.066 - 0.0014 = 0.9326.
double ToolGain(size_t tool, int preset)
{
    return 1.0 - 0.011 * static_cast<double>(tool + 1) - 0.0007 * preset;
}

} // namespace

companion::Capabilities MakeOffer(int tools, OfferKind kind)
{
    companion::Capabilities offer;
    offer.version = kind == OfferKind::Long ? "validator 1.0.0.999" : "validator";
    offer.rangeMax = 96000.0;
    for (int t = 1; t <= tools; ++t)
    {
        companion::AnsweredTool tool;
        switch (kind)
        {
        case OfferKind::Plain:
            tool.name = "Tool " + std::to_string(t);
            break;
        case OfferKind::Long:
            tool.name = LongName(t, companion::kMaxNameLength);
            break;
        case OfferKind::Foreign:
            tool.name = ForeignName(t);
            break;
        }
        tool.presets = Presets(t, kind);
        offer.tools.push_back(tool);
    }
    return offer;
}

std::string DescribeOffer(int tools, OfferKind kind)
{
    // Indexed by the enum's value, so the order must match OfferKind.
    const char* names[] = {"plain", "long", "non-ASCII"};
    return std::to_string(tools) + " tool(s) with " + names[static_cast<int>(kind)] + " names";
}

std::string CheckPeerSettings(const companion::Capabilities& offer,
                              const companion::ProcessSettings& settings, double sampleRate)
{
    for (size_t t = 0; t < settings.toolsOn.size(); ++t)
    {
        if (!settings.toolsOn[t])
            continue;
        if (t >= offer.tools.size())
            return "tool " + std::to_string(t + 1) + " is switched on but not offered (" +
                   std::to_string(offer.tools.size()) + " offered)";
        const size_t presets = offer.tools[t].presets.size();
        const int preset = settings.presets[t];
        // A tool without presets takes preset 0.
        if (preset < 0 || (preset > 0 && static_cast<size_t>(preset) >= presets))
            return "tool " + std::to_string(t + 1) + " has no preset " + std::to_string(preset);
    }
    // The upper edge is cut to half the sample rate first: at 48000 Hz a band of 40 to 96000
    // becomes 40 to 24000, and one starting at 24000 is empty.
    const long nyquist = static_cast<long>(sampleRate / 2);
    const long high = std::min(settings.rangeHigh, nyquist);
    if (settings.rangeLow >= high)
        return "the band " + std::to_string(settings.rangeLow) + " to " +
               std::to_string(settings.rangeHigh) + " Hz is empty";
    return "";
}

void ApplyPeerProcessing(std::vector<float>& samples, double sampleRate,
                         const companion::ProcessSettings& settings)
{
    double gain = 1.0;
    bool any = false;
    for (size_t t = 0; t < settings.toolsOn.size(); ++t)
    {
        if (settings.toolsOn[t])
        {
            gain *= ToolGain(t, settings.presets[t]);
            any = true;
        }
    }
    if (!any)
        return;
    const long nyquist = static_cast<long>(sampleRate / 2);
    double weight = 1.0;
    // A full band leaves the gain as it is. Otherwise both edges enter through remainders: 100 to
    // 12000 Hz gives 0.25 + 100 / 2000 + 901 / 5000 = 0.4802, so a gain of 0.9 becomes 1 - 0.1 *
    // 0.4802 = 0.95198.
    if (!(settings.rangeLow == 0 && settings.rangeHigh >= nyquist))
        weight = 0.25 + static_cast<double>(settings.rangeLow % 997) / 2000.0 +
                 static_cast<double>(std::min(settings.rangeHigh, nyquist) % 1009) / 5000.0;
    const double factor = 1.0 + (gain - 1.0) * weight;
    for (float& sample : samples)
        sample = static_cast<float>(static_cast<double>(sample) * factor);
}

} // namespace calvento::host::validate
