#pragma once

// Names the plug-in and the companion application agree on: the companion's folder (under the
// user's profile and under Program Files), the exchange files in it, their header size and the
// companion's executable.

#include <cstddef>
#include <string>

namespace calvento
{

constexpr const char kCompanionFolderName[] = "Calvento DX";

// Exchange file n is kExchangeFileStem + n + kExchangeFileExtension, n from 0.
constexpr const char kExchangeFileStem[] = "Calvento_interface_";
constexpr const char kExchangeFileExtension[] = ".wav";

// An exchange file is a plain WAV file: this many header bytes, then the samples.
constexpr std::size_t kExchangeHeaderSize = 44;

// The companion application's executable inside its Program Files folder.
constexpr const char kCompanionExecutableName[] = "Calvento DX.exe";

inline std::string ExchangeFileName(int index)
{
    return kExchangeFileStem + std::to_string(index) + kExchangeFileExtension;
}

} // namespace calvento
