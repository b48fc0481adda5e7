/*
 * Collects the names of the QUILLBAR_ variables in the process's environment, then unsets them one
 * by one.
 */
#include "tests/support/OwnSettings.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

void ClearQuillbarSettings() {
  // Names first: unsetenv changes the array being walked.
  std::vector<std::string> names;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (std::strncmp(*e, "QUILLBAR_", 9) != 0) continue;
    const char* eq = std::strchr(*e, '=');
    // An entry without an equals sign counts as a name in full.
    names.emplace_back(*e, eq != nullptr ? static_cast<std::size_t>(eq - *e) : std::strlen(*e));
  }
  for (const std::string& name : names) unsetenv(name.c_str());
}
