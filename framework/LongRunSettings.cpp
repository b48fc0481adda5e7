/*
 * Settles the length of a long run and the size of the large heap. The minutes come from the
 * choice held in this process, then the environment, then the default; the size has no such
 * choice. The parsers return nothing for bad text, and the Configured functions turn that into an
 * error naming the variable. The environment is read again whenever a setting is needed from it.
 */
#include "framework/LongRunSettings.h"

#include <charconv>
#include <cstdlib>

#include "platform/AddressSpace.h"
#include "platform/Errors.h"

std::optional<double> ParseLongRunMinutes(const std::string& text) {
  double minutes = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result r = std::from_chars(text.data(), end, minutes, std::chars_format::fixed);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  // Written as !(minutes > 0) so that a NaN, which from_chars can read from text, is refused too.
  if (!(minutes > 0) || minutes > MaximumLongRunMinutes) return std::nullopt;
  return minutes;
}

std::string FormatLongRunMinutes(double minutes) {
  char buffer[32];
  // Without a precision, to_chars writes the shortest text that gives the same double back.
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, minutes);
  return std::string(buffer, r.ptr);
}

namespace {

std::optional<double> chosenMinutes;

}  // namespace

void SetLongRunMinutes(std::optional<double> minutes) { chosenMinutes = minutes; }

double ConfiguredLongRunMinutes() {
  if (chosenMinutes) return *chosenMinutes;
  const char* setting = std::getenv(LongRunMinutesVariable);
  if (setting == nullptr) return DefaultLongRunMinutes;
  const std::optional<double> minutes = ParseLongRunMinutes(setting);
  if (!minutes)
    throw EQuillbarError(std::string("Invalid duration in ") + LongRunMinutesVariable + ": '" + setting +
                         "' (a number of minutes above 0 and at most " + FormatLongRunMinutes(MaximumLongRunMinutes) +
                         ", such as 10 or 0.5)");
  return *minutes;
}

std::optional<std::string> ChosenLongRunSetting() {
  if (!chosenMinutes) return std::nullopt;
  return std::string(LongRunMinutesVariable) + "=" + FormatLongRunMinutes(*chosenMinutes);
}

std::optional<std::uint64_t> ParseLargeHeapSize(const std::string& text) {
  // A live set needs a finite size, so this word is refused before the budget parser sees it.
  if (text == "unlimited") return std::nullopt;
  const std::optional<std::uint64_t> bytes = ParseAddressSpaceBudget(text);
  if (!bytes || *bytes < SmallestLargeHeapBytes) return std::nullopt;
  return bytes;
}

std::uint64_t ConfiguredLargeHeapBytes() {
  const char* setting = std::getenv(LargeHeapVariable);
  if (setting == nullptr) return DefaultLargeHeapBytes;
  const std::optional<std::uint64_t> bytes = ParseLargeHeapSize(setting);
  if (!bytes)
    throw EQuillbarError(std::string("Invalid size in ") + LargeHeapVariable + ": '" + setting +
                         "' (a size of at least 64M, such as 4G or 512M)");
  return *bytes;
}

// Uses the largest unit that divides the size exactly, so nothing is rounded: 1610612736 is no
// multiple of 2^30 and becomes "1536M". Zero divides by both units, hence the separate test that
// leaves it as "0".
std::string FormatSize(std::uint64_t bytes) {
  if (bytes != 0 && bytes % (std::uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + "G";
  if (bytes != 0 && bytes % (std::uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + "M";
  return std::to_string(bytes);
}
