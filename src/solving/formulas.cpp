// Compound-interest formulas: single-precision in and out, double precision
// inside, one rounding at the end.
#include "solving/formulas.h"

#include <cmath>

#include "shared/rounding.h"

namespace {

// Percent scale, kept in single precision like every quantity.
constexpr float percent = 100.0F;

// Every step below is a double, or a float, wherever it is computed.
using rounding::to_double;
using rounding::to_float;

double growth(float interest)
{
    return to_double(1.0 + to_double(static_cast<double>(interest) / static_cast<double>(percent)));
}

// A whole number; an infinity is none (no power of a negative number to an
// infinite exponent has a real value).
bool whole(double value)
{
    return std::isfinite(value) && std::trunc(value) == value;
}

// The exponent of the interest-rate formula: 1/years in single precision.
float reciprocal_of(float years)
{
    return to_float(static_cast<double>(1.0F / years));
}

} // namespace

float tomorrow(float present, float interest, float years)
{
    const double power = to_double(std::pow(growth(interest), static_cast<double>(years)));
    const float answer = to_float(power * static_cast<double>(present));
    return answer;
}

float today(float future, float interest, float years)
{
    const double power = to_double(std::pow(growth(interest), static_cast<double>(years)));
    const float answer = to_float(static_cast<double>(future) / power);
    return answer;
}

float percent_interest(float present, float future, float years)
{
    // The exponent is 1/years as a single-precision value, not the exact one.
    const float reciprocal = reciprocal_of(years);
    const double ratio = to_double(static_cast<double>(future) / static_cast<double>(present));
    const double power = to_double(std::pow(ratio, static_cast<double>(reciprocal)));
    const float result = to_float(to_double(power - 1.0) * static_cast<double>(percent));
    return result;
}

float number(float present, float interest, float future)
{
    const double ratio_log = to_double(std::log(to_double(static_cast<double>(future) / static_cast<double>(present))));
    const double growth_log = to_double(std::log(growth(interest)));
    const float answer = to_float(ratio_log / growth_log);
    return answer;
}

bool tomorrow_undefined(float /*present*/, float interest, float years)
{
    return (interest == -percent && years < 0) || (interest < -percent && !whole(static_cast<double>(years)));
}

bool today_undefined(float /*future*/, float interest, float years)
{
    // At -100 % the power is 0: dividing by it for years above 0, raising
    // zero to a negative power below.
    return (interest == -percent && years != 0) || (interest < -percent && !whole(static_cast<double>(years)));
}

bool percent_interest_undefined(float present, float future, float years)
{
    if (present == 0 || years == 0 || (future == 0 && years < 0)) {
        return true;
    }
    const double ratio = static_cast<double>(future) / static_cast<double>(present);
    if (!(ratio < 0)) {
        return false;
    }
    // A negative ratio has a real root only for an odd whole exponent; an even
    // one would pass off the root of its absolute value as the answer.
    const auto reciprocal = static_cast<double>(reciprocal_of(years));
    return !whole(reciprocal) || std::fmod(reciprocal, 2.0) == 0;
}

bool number_undefined(float present, float interest, float future)
{
    if (present == 0 || interest == 0 || interest <= -percent) {
        return true;
    }
    const double ratio = static_cast<double>(future) / static_cast<double>(present);
    return !(ratio > 0);
}
