#pragma once

// Where exchange files live: the companion application's folder under a given folder (the
// user's profile, or Program Files), and the exchange file of one render in it.

#include <string>

namespace calvento
{

// `folder` + separator + "Calvento DX".
std::string CompanionFolderPath(const std::string& folder);

// The exchange file of one render: "%s\Calvento DX\Calvento_interface_%i.wav" on Windows,
// the same with '/' on POSIX, formed from the profile folder and the index.
std::string ExchangeFilePath(const std::string& profileFolder, int index);

} // namespace calvento
