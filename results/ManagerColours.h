// The fixed colours of the reports: each memory manager's own colour, the same in
// every chart, window and page, and the shades of the comparison table from the best
// figure of a row to the worst. Plain RGB values, for every layer that draws.
#pragma once
#include <cstdint>
#include <string>

// 0xRRGGBB.
using TRgb = std::uint32_t;

// The Okabe–Ito colours, which stay apart for the common kinds of colour blindness.
// The memory managers this program builds have a colour each, by the name before
// their version ("jemalloc-5.3.0" and "jemalloc-5.2.1" share one); any other name takes
// one of the rest by a stable hash of its name.
TRgb ManagerRgb(const std::string& name);

// The background of a comparison shade (0 the best of its row, green, to the worst, red).
TRgb ComparisonShadeRgb(int shade);

// "#rrggbb".
std::string RgbHex(TRgb colour);
