#pragma once

// PNG resources of the module that holds this code: the plug-in library when the toolkit is
// linked into it, the program otherwise.
//
// Windows: the module's resource of type "PNG" with the number as its name.
// POSIX: the file "<number>.png" in the "Resources" folder beside the module's folder (in a
// bundle, Contents/Resources/ next to Contents/x86_64-linux/).

#include "platform/vstgui/GuiTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VSTGUI
{

// [host UI thread] Replaces `bytes` with the resource's bytes; false when it cannot be read.
bool loadModuleResource(int32 id, std::vector<uint8_t>& bytes);

// Where loadModuleResource looks for resource `id` on POSIX (empty on Windows, where resources
// live inside the module).
std::string moduleResourcePath(int32 id);

} // namespace VSTGUI
