#pragma once

// Maps a parameter's value to the host's normalized range 0.0 to 1.0 and back.
// Tapers are copied into each parameter (Clone) and never shared.
template <typename T> class AAX_ITaperDelegate
{
public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual AAX_ITaperDelegate* Clone() const = 0;
    virtual T GetMinimumValue() const = 0;
    virtual T GetMaximumValue() const = 0;
    // The nearest value in range. Callers never pass NaN.
    virtual T ConstrainRealValue(T value) const = 0;
    virtual T NormalizedToReal(double normalizedValue) const = 0;
    virtual double RealToNormalized(T realValue) const = 0;
};
