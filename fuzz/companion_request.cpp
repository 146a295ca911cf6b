// Feeds arbitrary bytes to the companion's request parser, and a parsed process request on
// to the checks that follow it (the exchange path in both path styles, the settings).

#include "companion/CompanionDsp.h"
#include "companion/CompanionRequest.h"
#include "companion/ExchangePath.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

using namespace calvento::companion;

void check(std::string_view text)
{
    const ParsedRequest parsed = ParseRequest(text);
    switch (parsed.kind)
    {
    case RequestKind::Invalid:
        if (parsed.error.empty())
            std::abort();
        break;
    case RequestKind::Parameters:
        break;
    case RequestKind::Process:
    {
        const ProcessRequest& request = parsed.process;
        if (request.settings.toolsOn.empty() ||
            request.settings.toolsOn.size() != request.settings.presets.size() ||
            request.settings.toolsOn.size() > kMaxRequestTools || request.input.empty() ||
            request.input.size() > kMaxInputPathLength)
            std::abort();
        for (const PathStyle& style : {WindowsPathStyle(), PosixPathStyle()})
        {
            const CheckedPath checked = CheckExchangePath(request.input, "/home/me", style);
            if (checked.accepted != checked.reason.empty())
                std::abort();
        }
        CheckSettings(request.settings, 44100.0);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    check(text);
    // The same bytes as the path of an otherwise well-formed request, so that the path's
    // escapes and checks meet them too.
    check("{request:\"process\", tools:[true,false], presets: [1,0],rangeLow: 0, rangeHigh: "
          "22050, input: \"" +
          text + "\"}\n");
    return 0;
}
