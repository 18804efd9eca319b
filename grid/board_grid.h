#pragma once
// The cross-shaped 15x15 board as grid cells: the shared ring of 52 squares, the four home
// columns and the protected squares. Pure data shared by the board scene and the board art.
//
// Grid cells are (column, row), column 0 at the left, row 0 at the top. Display positions go
// clockwise from the bottom left: 0 bottom-left (the local player), 1 top-left, 2 top-right,
// 3 bottom-right. Pawns walk the ring clockwise.

#include <array>

namespace board {

/// One cell of the 15x15 grid.
struct GridCell {
    int column = 0;
    int row = 0;
    constexpr bool operator==(const GridCell&) const = default;
};

inline constexpr int kGridSize = 15;
inline constexpr int kRingLength = 52;
inline constexpr int kHomeStretchLength = 6; // five column squares + the centre
inline constexpr int kRouteLength = kRingLength - 1 + kHomeStretchLength;      // 57
inline constexpr int kLastCommonIndex = kRouteLength - kHomeStretchLength - 1; // 50
inline constexpr int kStarOffset = 8; // a star square lies this many squares past each start

/// Ring squares in walking order; index 0 is the start square of display position 0.
inline constexpr std::array<GridCell, kRingLength> kRing = {{
    {6, 13}, {6, 12}, {6, 11}, {6, 10}, {6, 9},           // bottom arm, up
    {5, 8},  {4, 8},  {3, 8},  {2, 8},  {1, 8},  {0, 8},  // left arm, outwards
    {0, 7},                                               // left end
    {0, 6},  {1, 6},  {2, 6},  {3, 6},  {4, 6},  {5, 6},  // left arm, inwards
    {6, 5},  {6, 4},  {6, 3},  {6, 2},  {6, 1},  {6, 0},  // top arm, up
    {7, 0},                                               // top end
    {8, 0},  {8, 1},  {8, 2},  {8, 3},  {8, 4},  {8, 5},  // top arm, down
    {9, 6},  {10, 6}, {11, 6}, {12, 6}, {13, 6}, {14, 6}, // right arm, outwards
    {14, 7},                                              // right end
    {14, 8}, {13, 8}, {12, 8}, {11, 8}, {10, 8}, {9, 8},  // right arm, inwards
    {8, 9},  {8, 10}, {8, 11}, {8, 12}, {8, 13}, {8, 14}, // bottom arm, down
    {7, 14},                                              // bottom end
    {6, 14},
}};

/// Ring index of each display position's start square.
inline constexpr std::array<int, 4> kStartRingIndex = {0, 13, 26, 39};

/// The home stretch of each display position: five column squares, then the centre.
inline constexpr std::array<std::array<GridCell, kHomeStretchLength>, 4> kHomeStretch = {{
    {{{7, 13}, {7, 12}, {7, 11}, {7, 10}, {7, 9}, {7, 7}}},
    {{{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}, {7, 7}}},
    {{{7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 7}}},
    {{{13, 7}, {12, 7}, {11, 7}, {10, 7}, {9, 7}, {7, 7}}},
}};

/// Top-left cell of each display position's 6x6 yard.
inline constexpr std::array<GridCell, 4> kYardOrigin = {{{0, 9}, {0, 0}, {9, 0}, {9, 9}}};

/// Ring index of a route index of a display position, or -1 inside the home stretch.
constexpr int ringIndexOf(int displayPosition, int routeIndex) {
    if (routeIndex < 0 || routeIndex > kLastCommonIndex) {
        return -1;
    }
    return (kStartRingIndex[displayPosition] + routeIndex) % kRingLength;
}

/// The grid cell of a route index (0 .. kRouteLength - 1) of a display position.
constexpr GridCell routeCell(int displayPosition, int routeIndex) {
    if (routeIndex <= kLastCommonIndex) {
        return kRing[ringIndexOf(displayPosition, routeIndex)];
    }
    return kHomeStretch[displayPosition][routeIndex - kLastCommonIndex - 1];
}

/// Start squares and the star squares eight past each start are protected.
constexpr bool isProtectedRingIndex(int ringIndex) {
    for (int start : kStartRingIndex) {
        if (ringIndex == start || ringIndex == (start + kStarOffset) % kRingLength) {
            return true;
        }
    }
    return false;
}

} // namespace board
