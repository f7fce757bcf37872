// Rectangles, points and sizes. A rectangle keeps its extent and its
// inclusive far edges: right = left + width - 1, bottom = top + height - 1.
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace velmora {

// Six fields are kept in step: each setter stores the changed edge or extent and then works out
// the one field that depends on it, so right is left + width - 1 and bottom is top + height - 1 as
// long as integer results fit in T.
template <typename T>
class TRect {
public:
    TRect() = default;
    TRect(T left, T top, T width, T height)
        : m_left(left), m_top(top), m_width(width), m_height(height),
          m_right(FarEdge(left, width)), m_bottom(FarEdge(top, height)) {}
    virtual ~TRect() = default;
    TRect(const TRect&) = default;
    TRect& operator=(const TRect&) = default;

    virtual T GetLeft() const { return m_left; }
    virtual T GetTop() const { return m_top; }
    virtual T GetWidth() const { return m_width; }
    virtual T GetHeight() const { return m_height; }
    virtual T GetRight() const { return m_right; }
    virtual T GetBottom() const { return m_bottom; }
    virtual T GetArea() const { return m_width * m_height; }

    // keepWidth moves the rectangle; otherwise the opposite edge stays.
    virtual void SetLeft(T value, bool keepWidth) {
        m_left = value;
        if (keepWidth) m_right = FarEdge(m_left, m_width);
        else m_width = Extent(m_left, m_right);
    }
    // The one-argument setters keep the opposite edge fixed and resize the rectangle.
    virtual void SetLeft(T value) { SetLeft(value, false); }
    virtual void SetTop(T value, bool keepHeight) {
        m_top = value;
        if (keepHeight) m_bottom = FarEdge(m_top, m_height);
        else m_height = Extent(m_top, m_bottom);
    }
    virtual void SetTop(T value) { SetTop(value, false); }
    // With keepWidth the left edge follows the right one: right 20 and width 5 give left 20 - 5 +
    // 1 = 16.
    virtual void SetRight(T value, bool keepWidth) {
        m_right = value;
        if (keepWidth) m_left = NearEdge(m_right, m_width);
        else m_width = Extent(m_left, m_right);
    }
    virtual void SetRight(T value) { SetRight(value, false); }
    virtual void SetBottom(T value, bool keepHeight) {
        m_bottom = value;
        if (keepHeight) m_top = NearEdge(m_bottom, m_height);
        else m_height = Extent(m_top, m_bottom);
    }
    virtual void SetBottom(T value) { SetBottom(value, false); }
    // Setting an extent moves only the far edge; the near edge does not change.
    virtual void SetWidth(T value) {
        m_width = value;
        m_right = FarEdge(m_left, m_width);
    }
    virtual void SetHeight(T value) {
        m_height = value;
        m_bottom = FarEdge(m_top, m_height);
    }

private:
    // A 64-bit integer T would leave no wider type in which to add and clamp, so such a T does not
    // compile.
    static_assert(!std::is_integral_v<T> || sizeof(T) < sizeof(int64_t), "integer edges are worked out in 64 bits");

    // Integer edges and extents are worked out in 64 bits and held to T's
    // range: a rectangle placed or sized near the limits must not overflow.
    static T Saturated(int64_t value) {
        // Example for int32_t: FarEdge(INT32_MAX, 10) works out 2147483656 in 64 bits and is
        // clamped to INT32_MAX instead of wrapping.
        return static_cast<T>(std::clamp<int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
    static T FarEdge(T nearEdge, T extent) {
        // int64_t{nearEdge} widens the first operand, so the whole sum is worked out in 64 bits
        // before it is clamped.
        if constexpr (std::is_integral_v<T>) return Saturated(int64_t{nearEdge} + extent - 1);
        else return nearEdge + extent - T(1);
    }
    static T NearEdge(T farEdge, T extent) {
        if constexpr (std::is_integral_v<T>) return Saturated(int64_t{farEdge} - extent + 1);
        else return farEdge - extent + T(1);
    }
    // The inverse of FarEdge: left 3 and right 7 give width 5, and right = left - 1 gives width 0.
    static T Extent(T nearEdge, T farEdge) {
        if constexpr (std::is_integral_v<T>) return Saturated(int64_t{farEdge} - nearEdge + 1);
        else return farEdge - nearEdge + T(1);
    }

    // A default rectangle is all zeros, its right and bottom included.
    T m_left{}, m_top{}, m_width{}, m_height{}, m_right{}, m_bottom{};
};

// A pair of coordinates, zero by default, with virtual accessors and no rules linking the two.
template <typename T>
class TPoint {
public:
    TPoint() = default;
    TPoint(T x, T y) : m_x(x), m_y(y) {}
    virtual ~TPoint() = default;
    TPoint(const TPoint&) = default;
    TPoint& operator=(const TPoint&) = default;

    virtual T GetX() const { return m_x; }
    virtual T GetY() const { return m_y; }
    virtual void SetX(T value) { m_x = value; }
    virtual void SetY(T value) { m_y = value; }

private:
    T m_x{}, m_y{};
};

// Width and height with no link between them; unlike TRect it works nothing out and takes any
// value.
template <typename T>
class TSize {
public:
    TSize() = default;
    TSize(T width, T height) : m_width(width), m_height(height) {}
    virtual ~TSize() = default;
    TSize(const TSize&) = default;
    TSize& operator=(const TSize&) = default;

    virtual T GetWidth() const { return m_width; }
    virtual T GetHeight() const { return m_height; }
    virtual void SetWidth(T value) { m_width = value; }
    virtual void SetHeight(T value) { m_height = value; }

private:
    T m_width{}, m_height{};
};

using IntRect = TRect<int32_t>;
using FloatRect = TRect<float>;
using IntPoint = TPoint<int32_t>;
using FloatPoint = TPoint<float>;
using FloatSize = TSize<float>;

}  // namespace velmora
