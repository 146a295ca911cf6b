#include "Folders.h"

namespace calvento
{

const char kCompanionFolderName[] = "Calvento DX";

std::string CompanionFolderPath(const std::string& folder)
{
    return folder + kPathSeparator + kCompanionFolderName;
}

std::string ExchangeFilePath(const std::string& profileFolder, int index)
{
    // "%s\Calvento DX\Calvento_interface_%i.wav" with the platform's separator.
    return CompanionFolderPath(profileFolder) + kPathSeparator + "Calvento_interface_" +
           std::to_string(index) + ".wav";
}

} // namespace calvento
