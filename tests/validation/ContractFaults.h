// The shim's faults (FaultShim.c) that the contract validations exist for, and the
// checks each must fail; shared by the quick suite and the long one.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "tests/validation/FaultInjection.h"

struct TContractFaultRow {
  const char* Fault;
  std::vector<std::string> MustFail;
};

inline const std::vector<TContractFaultRow>& ContractFaultTable() {
  static const std::vector<TContractFaultRow> table = {
      {"calloc-wraps", {"Contract: overflowing sizes"}},
      {"unaligned-memalign", {"Contract: aligned allocation", "Contract: cross-thread aligned free"}},
      {"unaligned-new", {"Contract: C++ new and delete", "Contract: cross-thread aligned free"}},
      {"lying-usable-size", {"Contract: usable size"}},
      {"shared-empty-block", {"Contract: edge calls"}},
      {"fork-unsafe-lock", {"Contract: fork with threads"}},
      {"thread-cache-kept", {"Contract: threads that end"}},
  };
  return table;
}

// What a build fails of the contract list with no fault, on Debian 12.
inline std::set<std::string> KnownContractFailures(const std::string& manager) {
  if (manager == "tcmalloc") return {"Contract: overflowing sizes"};
  if (manager == "mimalloc")
    return {"Contract: overflowing sizes", "Contract: aligned allocation", "Contract: C++ new and delete",
            "Contract: cross-thread aligned free"};
  if (manager == "tbbmalloc") return {"Contract: fork with threads"};  // about half of the runs
  return {};
}
