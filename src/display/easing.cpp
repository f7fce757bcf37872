// The easing curves. Each is evaluated in the classic order of operations so
// that results agree to the last bit with tweens made elsewhere from the same
// curves; the constants are single-precision values widened to double.
#include "display/easing.h"

#include <cmath>

namespace velmora {
namespace {

constexpr double kPi = static_cast<double>(3.14159265358979f);
constexpr double kHalfPi = static_cast<double>(1.57079632679490f);
constexpr double kTwoPi = static_cast<double>(6.28318530717959f);
constexpr double kBackOvershoot = static_cast<double>(1.70158f);
constexpr double kBackInOutScale = static_cast<double>(1.525f);
constexpr double kElasticPeriod = static_cast<double>(0.3f);        // of the duration
constexpr double kElasticInOutPeriod = static_cast<double>(0.45f);  // of the duration

// Bounce arcs: thresholds and centres as fractions of the duration.
constexpr double kBounceScale = 7.5625;
constexpr double kBounceEdge1 = static_cast<double>(1.0f / 2.75f);
constexpr double kBounceEdge2 = static_cast<double>(2.0f / 2.75f);
constexpr double kBounceEdge3 = static_cast<double>(2.5f / 2.75f);
constexpr double kBounceCentre2 = static_cast<double>(1.5f / 2.75f);
constexpr double kBounceCentre3 = static_cast<double>(2.25f / 2.75f);
constexpr double kBounceCentre4 = static_cast<double>(2.625f / 2.75f);

// Indexed by type code: the position of each name is the code FindEaseType returns and Ease
// switches on, so moving an entry changes which curve a script name selects.
const char* const kEaseNames[kEaseTypeCount] = {
    "none",
    "easein_quad",    "easeout_quad",    "easeinout_quad",
    "easein_cubic",   "easeout_cubic",   "easeinout_cubic",
    "easein_quart",   "easeout_quart",   "easeinout_quart",
    "easein_quint",   "easeout_quint",   "easeinout_quint",
    "easein_expo",    "easeout_expo",    "easeinout_expo",
    "easein_circ",    "easeout_circ",    "easeinout_circ",
    "easein_sine",    "easeout_sine",    "easeinout_sine",
    "easein_back",    "easeout_back",    "easeinout_back",
    "easein_elastic", "easeout_elastic", "easeinout_elastic",
    "easein_bounce",  "easeout_bounce",  "easeinout_bounce",
};

// The falling ball from 0 by c over d, at time t.
double Bounce(double t, double c, double d) {
    // The curve is four parabolas split at the edges. Traced at t = d: x = 1 reaches the last
    // branch, x becomes 0.125/2.75, 7.5625 × x² is 0.015625, and adding 0.984375 gives 1, so the
    // ball lands on c up to rounding. At t = 0 the result is 0.
    double x = t / d;
    if (x < kBounceEdge1) return c * (kBounceScale * x * x);
    if (x < kBounceEdge2) {
        x -= kBounceCentre2;
        return c * (kBounceScale * x * x + 0.75);
    }
    if (x < kBounceEdge3) {
        x -= kBounceCentre3;
        return c * (kBounceScale * x * x + 0.9375);
    }
    x -= kBounceCentre4;
    return c * (kBounceScale * x * x + 0.984375);
}

// Amplitude a and phase q of the elastic curves for the period p.
void ElasticShape(double c, double p, double param1, double& a, double& q) {
    // With no amplitude given, or one below the whole part of |c|, the amplitude becomes c and the
    // phase a quarter period. Example: c = 100 with param1 = 50 takes this branch because 50 <
    // 100.
    if (param1 == 0 || param1 < std::fabs(std::trunc(c))) {
        a = c;
        q = p / 4;
    } else {
        a = param1;
        q = p / kTwoPi * std::asin(c / a);
    }
}

double Elastic(int type, double t, double b, double c, double d, double param1, double param2) {
    // The ends are returned directly rather than through the wave. The in-out curve counts time in
    // half-durations, so its end is x == 2, not 1.
    if (t == 0) return b;
    if (type == 27) {
        double x = t / (d / 2);
        if (x == 2) return b + c;
        const double p = param2 != 0 ? param2 : d * kElasticInOutPeriod;
        double a, q;
        ElasticShape(c, p, param1, a, q);
        // Shifted so that x runs from −1 to 1. Negative x is the first half, growing towards the
        // midpoint; positive x is the second half, decaying towards b + c.
        x -= 1;
        const double wave = std::sin((x * d - q) * kTwoPi / p);
        if (x < 0) return -0.5 * (a * std::pow(2.0, 10 * x) * wave) + b;
        return a * std::pow(2.0, -10 * x) * wave * 0.5 + c + b;
    }
    double m = t / d;
    if (m == 1) return b + c;
    const double p = param2 != 0 ? param2 : d * kElasticPeriod;
    double a, q;
    ElasticShape(c, p, param1, a, q);
    // Type 25 is the ease-in. Type 26 falls through to the ease-out on the last line.
    if (type == 25) {
        m -= 1;
        return -(a * std::pow(2.0, 10 * m) * std::sin((m * d - q) * kTwoPi / p)) + b;
    }
    return a * std::pow(2.0, -10 * m) * std::sin((m * d - q) * kTwoPi / p) + c + b;
}

}  // namespace

double Ease(int type, double t, double b, double c, double d, double param1, double param2) {
    // Example: t = 3, d = 4 gives m = 0.75 and h = 1.5, so an in-out curve is already in its
    // second half.
    const double m = t / d;        // share of the duration gone
    const double h = t / (d / 2);  // the same for each half of the in-out curves
    // Only the back curves, types 22 to 24, read s. A param1 of 0 selects the default overshoot.
    const double s = param1 != 0 ? param1 : kBackOvershoot;
    switch (type) {
    case 1: return c * m * m + b;
    case 2: return -c * m * (m - 2) + b;
    case 3: {
        if (h < 1) return c / 2 * h * h + b;
        const double u = h - 1;
        // The second half is mirrored. At h = 2, u = 1 makes u(u − 2) − 1 equal −2, so the result
        // is exactly b + c.
        return -c / 2 * (u * (u - 2) - 1) + b;
    }
    case 4: return c * m * m * m + b;
    case 5: {
        const double u = m - 1;
        return c * (u * u * u + 1) + b;
    }
    case 6: {
        if (h < 1) return c / 2 * h * h * h + b;
        const double u = h - 2;
        return c / 2 * (u * u * u + 2) + b;
    }
    case 7: return c * m * m * m * m + b;
    case 8: {
        const double u = m - 1;
        return -c * (u * u * u * u - 1) + b;
    }
    case 9: {
        if (h < 1) return c / 2 * h * h * h * h + b;
        const double u = h - 2;
        return -c / 2 * (u * u * u * u - 2) + b;
    }
    case 10: return c * m * m * m * m * m + b;
    case 11: {
        const double u = m - 1;
        return c * (u * u * u * u * u + 1) + b;
    }
    case 12: {
        if (h < 1) return c / 2 * h * h * h * h * h + b;
        const double u = h - 2;
        return c / 2 * (u * u * u * u * u + 2) + b;
    }
    // The start is special-cased because the formula at t = 0 gives b + c/1024, not b. At t = d it
    // already gives b + c.
    case 13: return t == 0 ? b : c * std::pow(2.0, 10 * (m - 1)) + b;
    // The exponent is −10 × t / d, multiplied before dividing, which can round differently from
    // −10 × m. The end is special-cased because the formula there falls short of c by c/1024.
    case 14: return t == d ? b + c : c * (-std::pow(2.0, -10 * t / d) + 1) + b;
    case 15:
        if (t == 0) return b;
        if (t == d) return b + c;
        if (h < 1) return c / 2 * std::pow(2.0, 10 * (h - 1)) + b;
        return c / 2 * (-std::pow(2.0, -10 * (h - 1)) + 2) + b;
    case 16: return -c * (std::sqrt(1 - m * m) - 1) + b;
    case 17: {
        const double u = m - 1;
        return c * std::sqrt(1 - u * u) + b;
    }
    case 18: {
        if (h < 1) return -c / 2 * (std::sqrt(1 - h * h) - 1) + b;
        const double u = h - 2;
        return c / 2 * (std::sqrt(1 - u * u) + 1) + b;
    }
    case 19: return -c * std::cos(m * kHalfPi) + c + b;
    case 20: return c * std::sin(m * kHalfPi) + b;
    // Also computed from t and d rather than m. At t = d the cosine is about −1, giving about b +
    // c.
    case 21: return -c / 2 * (std::cos(kPi * t / d) - 1) + b;
    case 22: return c * m * m * ((s + 1) * m - s) + b;
    case 23: {
        const double u = m - 1;
        return c * (u * u * ((s + 1) * u + s) + 1) + b;
    }
    case 24: {
        const double s2 = s * kBackInOutScale;
        if (h < 1) return c / 2 * (h * h * ((s2 + 1) * h - s2)) + b;
        const double u = h - 2;
        return c / 2 * (u * u * ((s2 + 1) * u + s2) + 2) + b;
    }
    case 25:
    case 26:
    case 27: return Elastic(type, t, b, c, d, param1, param2);
    // The ease-in bounce is the bounce run backwards. At t = 0, Bounce(d) is about c, so the
    // result is about b.
    case 28: return c - Bounce(d - t, c, d) + b;
    case 29: return Bounce(t, c, d) + b;
    case 30:
        // Each half runs a whole bounce at double speed and half height. The first half ends near
        // b + c/2, where the second half begins.
        if (t < d / 2) return (c - Bounce(d - t * 2, c, d)) * 0.5 + b;
        return Bounce(t * 2 - d, c, d) * 0.5 + c * 0.5 + b;
    default: return c * t / d + b;
    }
}

int FindEaseType(const std::string& name) {
    // A linear scan of the table; the index of the first equal name is the type code.
    for (int type = 0; type < kEaseTypeCount; ++type) {
        if (name == kEaseNames[type]) return type;
    }
    return kUnknownEaseName;
}

}  // namespace velmora
