// quillbar-logstat: checks that usage logs are inside the format and prints
// their size, record counts and peak live bytes (as a replay pass sees them).
//
//   quillbar-logstat [--header] FILE...
//
// One line per file: name, bytes, records, allocations, reallocations, frees,
// slots used, peak live bytes. Exit status 1 when a file is outside the format
// (the first offending record is named on standard error), 2 on a usage or
// read error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LogStats.h"

int main(int argc, char **argv) {
  bool header = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--header") == 0)
      header = true;
    else if (argv[i][0] == '-') {
      std::fprintf(stderr, "quillbar-logstat: unknown option %s\n", argv[i]);
      return 2;
    } else
      files.emplace_back(argv[i]);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: quillbar-logstat [--header] FILE...\n");
    return 2;
  }
  if (header) std::printf("file bytes records allocs reallocs frees slots peak_bytes\n");
  int status = 0;
  for (const std::string &file : files) {
    std::vector<unsigned char> bytes;
    std::string error;
    if (!quillbar::recorder::readFile(file, bytes, error)) {
      std::fprintf(stderr, "quillbar-logstat: %s: %s\n", file.c_str(), error.c_str());
      status = 2;
      continue;
    }
    quillbar::recorder::LogStats s = quillbar::recorder::analyseLog(bytes);
    if (!s.error.empty()) {
      std::fprintf(stderr, "quillbar-logstat: %s: outside the format: %s\n", file.c_str(), s.error.c_str());
      if (status == 0) status = 1;
      continue;
    }
    std::printf("%s %zu %llu %llu %llu %llu %llu %llu\n", file.c_str(), bytes.size(), (unsigned long long)s.records,
                (unsigned long long)s.allocs, (unsigned long long)s.reallocs, (unsigned long long)s.frees,
                (unsigned long long)s.slotsUsed, (unsigned long long)s.peakLiveBytes);
  }
  return status;
}
