#include "results/ManagerColours.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

#include "results/ManagerComparison.h"

namespace {

// Okabe & Ito, "Color Universal Design" (2008).
constexpr TRgb Orange = 0xE69F00, SkyBlue = 0x56B4E9, BluishGreen = 0x009E73, Yellow = 0xF0E442, Blue = 0x0072B2,
               Vermillion = 0xD55E00, ReddishPurple = 0xCC79A7, Black = 0x000000;

// The managers of this program's builds, by the name before their version.
const struct {
  const char* Family;
  TRgb Colour;
} FamilyColours[] = {{"glibc", Blue},
                     {"jemalloc", Orange},
                     {"tcmalloc", BluishGreen},
                     {"mimalloc", Vermillion},
                     {"tbbmalloc", ReddishPurple}};
constexpr TRgb OtherColours[] = {SkyBlue, Black, Yellow};

// "jemalloc-5.3.0" -> "jemalloc": the letters before the first other character, in
// lower case.
std::string Family(const std::string& name) {
  std::string family;
  for (char c : name) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    family += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return family;
}

// FNV-1a: the same number for the same name in every run and on every machine.
std::uint32_t StableHash(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

}  // namespace

TRgb ManagerRgb(const std::string& name) {
  const std::string family = Family(name);
  for (const auto& known : FamilyColours)
    if (family == known.Family) return known.Colour;
  return OtherColours[StableHash(name) % std::size(OtherColours)];
}

TRgb ComparisonShadeRgb(int shade) {
  static constexpr TRgb Shades[ComparisonShades] = {0xA5D6A7, 0xDCEDC8, 0xFFF59D, 0xFFCC80, 0xEF9A9A};
  return Shades[std::clamp(shade, 0, ComparisonShades - 1)];
}

std::string RgbHex(TRgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(colour & 0xFFFFFF));
  return text;
}
