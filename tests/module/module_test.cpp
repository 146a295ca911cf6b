#include "platform/module/Module.h"

#include <gtest/gtest.h>

#include <string>

namespace calvento::module
{
namespace
{

// The path of the probe library, passed in by CMake.
const std::string kProbe = CALVENTO_PROBE_MODULE;

TEST(Module, LoadsALibraryAndFindsItsExports)
{
    std::string error;
    std::unique_ptr<Module> module = load(kProbe, error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_EQ(module->path(), kProbe);
    auto answer = symbolAs<int (*)(int)>(*module, "CalventoProbeAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(20), 41);
    EXPECT_EQ(module->symbol("NoSuchExport"), nullptr);
}

TEST(Module, ReportsWhyALibraryDoesNotLoad)
{
    std::string error;
    EXPECT_EQ(load(kProbe + ".absent", error), nullptr);
    EXPECT_FALSE(error.empty());

    // A file that exists but is no library: this test's own source.
    error.clear();
    EXPECT_EQ(load(CALVENTO_NOT_A_LIBRARY, error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace calvento::module
