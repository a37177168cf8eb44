#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace core {

/** A control's left edge and width along a row, in pixels. */
struct Span {
    int x = 0;
    int width = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

/** A schedule's row as designed: time picker, date picker, action button. */
using Row = std::array<Span, 3>;

/**
 * A row of controls, left to right, after each grows by its own amount (less than 0 counts as none): every
 * control keeps its gap to the one before it, so those to the right of one that grew move right by as much.
 */
template <std::size_t N>
constexpr std::array<Span, N> widenRow(const std::array<Span, N>& designed, const std::array<int, N>& growth)
{
    std::array<Span, N> row = designed;
    int shift = 0;
    for (std::size_t i = 0; i < N; ++i) {
        row[i].x += shift;
        const int grown = std::max(0, growth[i]);
        row[i].width += grown;
        shift += grown;
    }
    return row;
}

} // namespace core
