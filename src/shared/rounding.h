// Rounding to the precision a type names, wherever the arithmetic is done: a
// part that the formulas and the console's number conversions share.
// Where floating-point arithmetic is carried out in a wider format (x87), a
// result may stay wider in a register, and converting that wider value to
// float rounds it once where elsewhere a double is rounded, then a float:
// other cents than on every other platform. A store to memory rounds it.
// Elsewhere these are plain conversions.
#pragma once

#include <cfloat>

namespace rounding {

inline double to_double(double value)
{
#if FLT_EVAL_METHOD == 0
    return value;
#else
    volatile double stored = value;
    return stored;
#endif
}

// Through a double first, as wherever doubles are doubles. (For one operation
// on floats that changes nothing: its result rounds to the same float
// directly or by way of a double, or of an x87 register.)
inline float to_float(double value)
{
#if FLT_EVAL_METHOD == 0
    return static_cast<float>(value);
#else
    volatile float stored = static_cast<float>(to_double(value));
    return stored;
#endif
}

} // namespace rounding
