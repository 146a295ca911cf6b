/*
 * Builds both paths by joining names; the file path goes through CompanionFolderPath, so both
 * agree on the companion's folder.
 */
#include "plugin/exchange/ExchangeLocation.h"

#include "platform/folders/Folders.h"
#include "plugin/protocol/ExchangeNames.h"

namespace calvento
{

std::string CompanionFolderPath(const std::string& folder)
{
    return JoinPath(folder, kCompanionFolderName);
}

std::string ExchangeFilePath(const std::string& profileFolder, int index)
{
    return JoinPath(CompanionFolderPath(profileFolder), ExchangeFileName(index));
}

} // namespace calvento
