// Compiled into every test program that takes the "companion_port" lock: before the first
// test it checks that no other program (a companion application left running, say) listens
// on the product's port, and when one does it stops the program at once with one line
// naming the port and, where the system tells, that program.

#include "tests/support/PortCheck.h"

#include "companion/CompanionServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

class ProductPortEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const std::string line = calvento::test::PortInUseMessage(calvento::kCompanionPort);
        if (line.empty())
            return;
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        std::exit(EXIT_FAILURE);
    }
};

[[maybe_unused]] const ::testing::Environment* const kProductPortCheck =
    ::testing::AddGlobalTestEnvironment(new ProductPortEnvironment);

} // namespace
