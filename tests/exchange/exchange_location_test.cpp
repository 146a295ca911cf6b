/*
 * Checks how the exchange file path and the companion folder path are joined from a base folder,
 * with the separators of the platform being built, and that a long base folder comes through
 * whole.
 */
#include "plugin/exchange/ExchangeLocation.h"

#include "platform/folders/Folders.h"

#include <gtest/gtest.h>

#include <string>

using namespace calvento;

TEST(Folders, ExchangeFilePathHasTheFixedForm)
{
#ifdef _WIN32
    EXPECT_EQ(ExchangeFilePath("C:\\Users\\me", 0),
              "C:\\Users\\me\\Calvento DX\\Calvento_interface_0.wav");
    EXPECT_EQ(ExchangeFilePath("C:\\Users\\me", 12),
              "C:\\Users\\me\\Calvento DX\\Calvento_interface_12.wav");
    EXPECT_EQ(CompanionFolderPath("C:\\Program Files"), "C:\\Program Files\\Calvento DX");
    EXPECT_EQ(kPathSeparator, '\\');
#else
    EXPECT_EQ(ExchangeFilePath("/home/me", 0), "/home/me/Calvento DX/Calvento_interface_0.wav");
    EXPECT_EQ(ExchangeFilePath("/home/me", 12), "/home/me/Calvento DX/Calvento_interface_12.wav");
    EXPECT_EQ(CompanionFolderPath("/opt"), "/opt/Calvento DX");
    EXPECT_EQ(kPathSeparator, '/');
#endif
}

TEST(Folders, LongProfileFolderIsNotCut)
{
    const std::string longFolder(3000, 'a');
    const std::string path = ExchangeFilePath(longFolder, 3);
    EXPECT_EQ(path.substr(0, 3000), longFolder);
    // Only the length of the tail is compared, so the forward slashes here also serve on Windows,
    // where each separator is one character too.
    EXPECT_EQ(path.size(), 3000u + std::string("/Calvento DX/Calvento_interface_3.wav").size());
}
