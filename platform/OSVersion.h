// The operating system's version record: distribution name, kernel name, kernel
// release numbers and the kernel's version text.
#pragma once
#include <cstdint>
#include <string>

struct TOSVersionRecord {
  std::string Name;         // PRETTY_NAME of os-release, empty when there is none
  std::string Platform;     // kernel name, "Linux"
  std::uint32_t Major = 0;  // kernel release major.minor.build
  std::uint32_t Minor = 0;
  std::uint32_t Build = 0;
  std::string Release;      // the kernel release as uname gives it, "6.1.0-28-amd64"
  std::string VersionText;  // the kernel's version text (uname -v)
};

// Reads os-release (/etc, then /usr/lib) and uname; raises the system's error only
// when uname fails.
TOSVersionRecord ReadOSVersion();

// The value of a key in os-release text: quotes removed, backslash escapes resolved
// inside double quotes; empty when the key is absent.
std::string OsReleaseValue(const std::string& contents, const std::string& key);

// The first three dot-separated numbers of a kernel release such as
// "6.1.0-28-amd64"; missing or non-numeric parts are 0.
void ParseKernelRelease(const std::string& release, TOSVersionRecord& record);
