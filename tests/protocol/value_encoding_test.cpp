/*
 * Pins the conversions between whole numbers or frequencies and their encoded parameter values,
 * and the exchange file names.
 */
#include "plugin/protocol/ExchangeNames.h"
#include "plugin/protocol/ValueEncoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace calvento
{

// Values come back from the host in single precision: n / 100 may read just below n.
TEST(ValueEncoding, WholeNumbersSurviveSinglePrecision)
{
    for (int n : {0, 1, 3, 29, 53, 99, 100})
    {
        // 29 is stored as 0.29, which in single precision is about 0.28999999; times 100 and cut
        // off, it would read 28.
        const double stored = static_cast<float>(EncodeWholeNumber(n));
        EXPECT_EQ(DecodeWholeNumber(stored), n) << n;
        EXPECT_EQ(RequestWholeNumber(stored), n) << n;
    }
}

TEST(ValueEncoding, RequestReadingAddsBeforeTruncating)
{
    struct Case
    {
        double value;
        int whole;
    };
    // Half is added before the cut towards zero: 0.0349 gives 3.99 and so 3, while -0.02 gives
    // -1.5 and so -1. NaN reads as 0, and values beyond the int range stop at its ends.
    const Case cases[] = {
        {0.0349, 3},
        {0.0351, 4},
        {-0.01, 0},
        {-0.02, -1},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e300, std::numeric_limits<int>::max()},
        {-1e300, std::numeric_limits<int>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RequestWholeNumber(c.value), c.whole) << c.value;
    EXPECT_EQ(RequestFrequency(static_cast<float>(EncodeFrequency(1000.0))), 1000);
    EXPECT_EQ(RequestFrequency(0.5), 96000);
    EXPECT_DOUBLE_EQ(DecodeFrequency(EncodeFrequency(440.0)), 440.0);
}

TEST(ValueEncoding, ExchangeFileNamesShareTheStem)
{
    EXPECT_EQ(ExchangeFileName(0), "Calvento_interface_0.wav");
    EXPECT_EQ(ExchangeFileName(12), "Calvento_interface_12.wav");
}

} // namespace calvento
