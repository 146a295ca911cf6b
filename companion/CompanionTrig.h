#pragma once

// Sine and cosine of whole and fractional turns (one turn is 2 pi) by basic arithmetic only,
// so that the band filter's taps and the transform's twiddle factors are the same bits on
// every platform, whatever its C runtime's sin and cos return.

namespace calvento::companion
{

// sin(2 pi turns) and cos(2 pi turns), to within a few units in the last place. Any finite
// `turns`; the whole turns are dropped exactly first.
void SinCosOfTurns(double turns, double& sine, double& cosine);

} // namespace calvento::companion
