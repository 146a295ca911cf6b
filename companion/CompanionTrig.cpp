/*
 * Computes sine and cosine by reducing the angle to at most an eighth of a turn, summing two short
 * series there, and mapping the results back through the quadrant's symmetries.
 */
#include "companion/CompanionTrig.h"

#include <cmath>
#include <utility>

namespace calvento::companion
{

void SinCosOfTurns(double turns, double& sine, double& cosine)
{
    constexpr double kHalfPi = 1.57079632679489661923;
    turns -= std::floor(turns); // exact: [0, 1)
    const double quarters = turns * 4.0;
    const double whole = std::floor(quarters);
    // The mask also turns 4 into 0, which occurs when a tiny negative input rounds up to a full
    // turn.
    const int quadrant = static_cast<int>(whole) & 3;
    double part = quarters - whole; // [0, 1) of a quarter turn
    // Past the middle of a quadrant the angle is measured from its other end, which swaps sine and
    // cosine. For 0.2 turns, part is 0.8 and becomes 0.2; the swap then gives a sine of about
    // 0.951.
    const bool complement = part > 0.5;
    if (complement)
        part = 1.0 - part;
    const double x = part * kHalfPi; // [0, pi / 4]
    const double x2 = x * x;
    // Taylor series to the terms below a double's precision at pi / 4.
    double s =
        x * (1.0 -
             x2 / 6.0 *
                 (1.0 -
                  x2 / 20.0 *
                      (1.0 -
                       x2 / 42.0 *
                           (1.0 -
                            x2 / 72.0 *
                                (1.0 - x2 / 110.0 *
                                           (1.0 - x2 / 156.0 *
                                                      (1.0 - x2 / 210.0 * (1.0 - x2 / 272.0))))))));
    double c =
        1.0 -
        x2 / 2.0 *
            (1.0 -
             x2 / 12.0 *
                 (1.0 -
                  x2 / 30.0 *
                      (1.0 - x2 / 56.0 *
                                 (1.0 - x2 / 90.0 *
                                            (1.0 - x2 / 132.0 *
                                                       (1.0 - x2 / 182.0 * (1.0 - x2 / 240.0)))))));
    if (complement)
        std::swap(s, c);
    // For -0.25 turns the reduction gives 0.75, quadrant 3 with part 0, so sine is -1 and cosine
    // 0.
    switch (quadrant)
    {
    case 0:
        sine = s;
        cosine = c;
        break;
    case 1:
        sine = c;
        cosine = -s;
        break;
    case 2:
        sine = -s;
        cosine = -c;
        break;
    default:
        sine = -c;
        cosine = s;
        break;
    }
}

} // namespace calvento::companion
