// The easing curves of tweens and the names scripts give them.
#pragma once
#include <string>

namespace velmora {

constexpr int kEaseLinear = 0;
constexpr int kEaseTypeCount = 31;  // 0 linear, 1 "easein_quad" .. 30 "easeinout_bounce"
constexpr int kUnknownEaseName = -1;

// The value at time t of a curve from b by the change c over the duration d;
// types outside 1..30 are linear. param1 is the overshoot of the back curves
// and the amplitude of the elastic curves, param2 the elastic period; 0 picks
// the default. t lies in 0..d.
double Ease(int type, double t, double b, double c, double d, double param1, double param2);

// "easein_quad" -> 1 .. "easeinout_bounce" -> 30, "none" -> 0; names are
// case-sensitive, anything else gives kUnknownEaseName.
int FindEaseType(const std::string& name);

}  // namespace velmora
