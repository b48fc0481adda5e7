#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "platform/Files.h"
#include "tests/support/ChildProcess.h"

std::vector<std::string> BuiltManagers() {
  std::vector<std::string> result;
  std::stringstream list(QB_MANAGER_LIST);
  for (std::string item; std::getline(list, item, ',');) result.push_back(item);
  return result;
}

std::string ManagerExecutable(const std::string& manager) { return BinPath("quillbar-vu-" + manager); }

TScratchFolder::TScratchFolder(bool makeCurrent) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillbar-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
  if (makeCurrent) {
    savedCurrent_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
}

TScratchFolder::~TScratchFolder() {
  std::error_code ignored;
  if (!savedCurrent_.empty()) std::filesystem::current_path(savedCurrent_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TScratchFolder::CopyExecutable(const std::string& executable) const {
  const std::string copy = File(std::filesystem::path(executable).filename().string());
  CopyFileKeepingMode(executable, copy);
  return copy;
}
