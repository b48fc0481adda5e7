// The preload build: it takes its manager from the library it is given, names it,
// refuses libraries that do not serve every heap entry point, and gives the same call
// traffic as the build that links the same manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "framework/ChildStartCheck.h"
#include "ui/WindowEntry.h"
#include "mm/PreloadLibrary.h"
#include "validation/HardeningChecks.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

// The paths below are built from this one. Globals of one file are initialized in the order of
// their definitions, so it must stay first.
const std::string LibFolder = "/usr/lib/x86_64-linux-gnu/";
const std::string Jemalloc = LibFolder + "libjemalloc.so.2";
const std::string TcmallocMinimal = LibFolder + "libtcmalloc_minimal.so.4";
const std::string Mimalloc = LibFolder + "libmimalloc.so.2";

std::string Preload() { return ManagerExecutable("preload"); }

// The second line of --version: the build's MMName.
std::string VersionName(const TChildResult& r) {
  // The first line is read into the same string and then overwritten. Empty output gives an empty
  // name, which matches no expected one.
  std::istringstream lines(r.Stdout);
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  return line;
}

// The files in a folder besides the ones named.
std::vector<std::string> OtherFiles(const std::string& folder, const std::vector<std::string>& known) {
  // The order of directory_iterator is unspecified, which does no harm while callers compare the
  // result with an empty list. A known file that is absent is not reported.
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

}  // namespace

TEST(PreloadNames, SonameAndVersionOfTheLibrary) {
  struct TCase {
    const char* Soname;
    const char* FileName;
    const char* Name;
  };
  // The name is the part before ".so", a dash and the version. The version comes from the file
  // name if that continues the soname with further parts: so.4 and so.4.5.10 give 4.5.10. The file
  // libx.so.12 only looks like a continuation of libx.so.1, since 12 is another number and not a
  // further part, so the soname's 1 stands. With no version on either side, the dash goes too.
  for (const TCase& c : {TCase{"libjemalloc.so.2", "libjemalloc.so.2", "libjemalloc-2"},
                         TCase{"libtcmalloc_minimal.so.4", "libtcmalloc_minimal.so.4.5.10", "libtcmalloc_minimal-4.5.10"},
                         TCase{"libmimalloc.so.2", "libmimalloc.so.2.0", "libmimalloc-2.0"},
                         TCase{"libmine.so", "libmine.so", "libmine"},
                         TCase{"libmine.so", "libmine.so.1", "libmine-1"},
                         TCase{"libx.so.1", "libx.so.12", "libx-1"},
                         TCase{"allocator", "allocator", "allocator"}})
    EXPECT_EQ(ManagerNameOfLibrary(c.Soname, c.FileName), c.Name) << c.Soname << " " << c.FileName;
}

TEST(PreloadNames, ManagerNamesThatNameFilesAndRows) {
  // An empty answer means that the name is valid; otherwise the answer is the reason for refusing
  // it.
  for (const char* good : {"libjemalloc-2", "snmalloc_0.7+git", "Mine.1"}) EXPECT_EQ(WhyManagerNameIsInvalid(good), "");
  for (const char* bad : {"", "a b", "a;b", "a\"b", "../x", "a/b", "-x", ".hidden", "x<y"})
    EXPECT_NE(WhyManagerNameIsInvalid(bad), "") << bad;
  // Each of these letters is allowed, so the name is refused for its length alone.
  EXPECT_NE(WhyManagerNameIsInvalid(std::string(65, 'a')), "");
}

// A linked build's name is refused for another manager's library, and kept for its own.
TEST(PreloadNames, ALinkedBuildsNameIsOnlyForItsManager) {
  struct TCase {
    const char* Name;
    const char* Soname;
    bool Taken;
  };
  for (const TCase& c : {TCase{"glibc-2.36", "libjemalloc.so.2", true}, TCase{"glibc-2.36", "libc.so.6", false},
                         TCase{"glibc-2.36", "libcrypto.so.3", true}, TCase{"jemalloc-5.3.0", "libmimalloc.so.2", true},
                         TCase{"jemalloc-5.3.0", "libjemalloc.so.2", false},
                         TCase{"tcmalloc-2.10", "libtcmalloc_minimal.so.4", false},
                         TCase{"tcmalloc-2.10", "libtbbmalloc.so.2", true}, TCase{"mimalloc-2.0.9", "libc.so.6", true},
                         TCase{"tbbmalloc-2021.8", "libtbbmalloc.so.2", false},
                         TCase{"tbbmalloc-2021.8", "libtbbmalloc_proxy.so.2", false},
                         TCase{"glibc-tuned", "libjemalloc.so.2", false}, TCase{"glibc-", "libjemalloc.so.2", false},
                         TCase{"libjemalloc-2", "libjemalloc.so.2", false}, TCase{"myglibc-2.36", "libmine.so", false}}) {
    const std::string why = WhyManagerNameIsTaken(c.Name, c.Soname);
    EXPECT_EQ(!why.empty(), c.Taken) << c.Name << " " << c.Soname << ": " << why;
  }
}

TEST(PreloadNames, SonameIsReadFromTheFile) {
  EXPECT_EQ(SharedLibrarySoname(Jemalloc), "libjemalloc.so.2");
  // The path carries the full version but the answer is shorter, so it has to come from the
  // library's contents and not from its path.
  EXPECT_EQ(SharedLibrarySoname(LibFolder + "libtcmalloc_minimal.so.4.5.10"), "libtcmalloc_minimal.so.4");
  // A library without a soname is named by its file.
  EXPECT_EQ(SharedLibrarySoname(QB_MALLOC_AND_FREE_ONLY), "qb_malloc_and_free_only.so");
  // The two refusals differ in kind: the first file is plain text, the second an executable
  // program that is no shared library. Both must throw and not fall back to the file name.
  EXPECT_THROW(SharedLibrarySoname("/etc/os-release"), std::runtime_error);
  EXPECT_THROW(SharedLibrarySoname("/bin/ls"), std::runtime_error);
}

TEST(PreloadBuild, LinksNoAllocator) {
  TChildResult r = RunChild({"/usr/bin/readelf", "-d", Preload()});
  ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
  // The names stop before ".so", so variants such as libtcmalloc_minimal are caught as well.
  for (const char* library : {"libjemalloc", "libtcmalloc", "libmimalloc", "libtbbmalloc"})
    EXPECT_EQ(r.Stdout.find(library), std::string::npos) << library << "\n" << r.Stdout;
}

TEST(PreloadBuild, EachLibraryServesTheHeapAndNamesTheBuild) {
  struct TCase {
    std::vector<std::string> Args;
    std::vector<std::string> Env;
    const char* Name;
  };
  // The first rows cover both spellings of the option and the environment setting as the source of
  // the library. The last three show that a name given by option or by setting replaces the one
  // derived from the library. The tcmalloc row is given a path ending in so.4 but expects 4.5.10,
  // so it is tied to the installed version.
  const std::vector<TCase> cases = {
      {{"--allocator", Jemalloc}, {}, "libjemalloc-2"},
      {{"--allocator=" + TcmallocMinimal}, {}, "libtcmalloc_minimal-4.5.10"},
      {{"--allocator", Mimalloc}, {}, "libmimalloc-2.0"},
      {{}, {"QUILLBAR_ALLOCATOR=" + Jemalloc}, "libjemalloc-2"},
      {{"--allocator", Jemalloc, "--mm-name", "my-jemalloc"}, {}, "my-jemalloc"},
      {{"--mm-name=named"}, {"QUILLBAR_ALLOCATOR=" + Jemalloc}, "named"},
      {{"--allocator", Jemalloc}, {"QUILLBAR_MM_NAME=from-setting"}, "from-setting"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> argv = {Preload()};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    argv.push_back("--version");
    const TChildResult r = RunChild(argv, c.Env);
    EXPECT_EQ(r.ExitCode, 0) << c.Name << ": " << r.Stderr;
    EXPECT_EQ(VersionName(r), c.Name);
    // Starting with the given library must be silent: a warning fails the case even if the name is
    // right.
    EXPECT_EQ(r.Stderr, "") << c.Name;
  }
}

TEST(PreloadBuild, HelpNeedsNoAllocator) {
  const TChildResult r = RunChild({Preload(), "--help"}, {"QUILLBAR_ALLOCATOR=", "QUILLBAR_MM_NAME="});
  EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
  EXPECT_NE(r.Stdout.find("QUILLBAR_ALLOCATOR"), std::string::npos) << r.Stdout;
}

TEST(PreloadBuild, RefusesWhatCannotServeTheHeapAndWritesNoResults) {
  struct TCase {
    std::vector<std::string> Args;
    int ExitCode;
    std::vector<std::string> Message;  // parts of the message on standard error
    std::vector<std::string> Env = {};  // the settings instead of, or beside, the options
  };
  const std::vector<TCase> cases = {
      {{"--allocator", QB_MALLOC_AND_FREE_ONLY},
       3,
       {"realloc comes from /usr/lib/x86_64-linux-gnu/libc.so.6, not from ", "qb_malloc_and_free_only.so",
        "refusing to run"}},
      {{"--allocator", QB_FORWARD_EVERY_ENTRY_POINT},
       3,
       {"a block from malloc comes from glibc's heap, not from ", "qb_forward_every_entry_point.so"}},
      {{"--allocator", LibFolder + "libc.so.6"}, 3, {"operator new comes from ", "libstdc++"}},
      {{"--allocator", "/no/such/allocator.so"}, 2, {"The allocator library '/no/such/allocator.so' does not exist"}},
      {{"--allocator", "/dev/zero"}, 2, {"The allocator library '/dev/zero' is not a regular file"}},
      {{}, 2, {"The allocator library '/dev/zero' is not a regular file"}, {"QUILLBAR_ALLOCATOR=/dev/zero"}},
      {{"--allocator", LibFolder}, 2, {"The allocator library '" + LibFolder + "' is not a regular file"}},
      {{"--allocator", "/etc/os-release"}, 2, {"/etc/os-release' cannot be used: it is not a shared library"}},
      {{"--allocator", "/usr/bin/ls"}, 2, {"it is a program, not a shared library"}},
      {{}, 2, {"needs the allocator library: --allocator PATH [--mm-name NAME] or the setting QUILLBAR_ALLOCATOR"}},
      {{"--allocator"}, 2, {"--allocator needs a value"}},
      {{"--allocator", Jemalloc, "--mm-name", "two words"}, 2, {"'two words' may hold only"}},
      {{"--allocator", Jemalloc, "--mm-name", "glibc-2.36"},
       2,
       {"The memory-manager name 'glibc-2.36' is the name of a linked glibc build, and libjemalloc.so.2 is not glibc"}},
      {{},
       2,
       {"The memory-manager name 'glibc-2.36' is the name of a linked glibc build, and libjemalloc.so.2 is not glibc"},
       {"QUILLBAR_ALLOCATOR=" + Jemalloc, "QUILLBAR_MM_NAME=glibc-2.36"}},
  };
  for (const TCase& c : cases) {
    TScratchFolder scratch;
    const std::string copy = scratch.CopyExecutable(Preload());
    std::vector<std::string> argv = {copy};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    argv.insert(argv.end(), {"--run", "Block downsize"});
    std::vector<std::string> env = {"QUILLBAR_ALLOCATOR=", "QUILLBAR_MM_NAME="};
    env.insert(env.end(), c.Env.begin(), c.Env.end());
    const TChildResult r = RunChild(argv, env, scratch.Path());
    const std::string shown = !c.Args.empty() ? c.Args.back() : !c.Env.empty() ? c.Env.back() : "(no allocator)";
    EXPECT_EQ(r.ExitCode, c.ExitCode) << shown << ": " << r.Stderr;
    for (const std::string& part : c.Message) EXPECT_NE(r.Stderr.find(part), std::string::npos) << r.Stderr;
    EXPECT_EQ(r.Stdout, "") << shown;
    EXPECT_EQ(OtherFiles(scratch.Path(), {"quillbar-vu-preload"}), std::vector<std::string>{}) << shown;
  }
}

namespace {

// jemalloc's own count of the allocation requests of one process (its statistics at
// exit), over all arenas.
struct TJemallocCounts {
  // Stays 0 if the line has too few fields, and the check for more than a million requests then
  // fails.
  std::int64_t Requests = 0;
};

// The counts of each process that printed its statistics, in the order they ended.
std::vector<TJemallocCounts> JemallocCountsPerProcess(const std::string& statistics) {
  std::vector<TJemallocCounts> processes;
  std::istringstream lines(statistics);
  bool inBlock = false;
  for (std::string line; std::getline(lines, line);) {
    // A heading opens a block and the first total after it closes the block again, so each process
    // adds one entry however many totals it prints.
    if (line.rfind("___ Begin jemalloc statistics ___", 0) == 0) inBlock = true;
    if (!inBlock || line.rfind("total:", 0) != 0) continue;
    // total: allocated nmalloc (#/sec) ndalloc (#/sec) nrequests (#/sec) ...
    std::istringstream fields(line);
    std::string label, allocated, nmalloc, ndalloc, rate;
    TJemallocCounts counts;
    // Fields are split at white space and both rates go into the same throwaway string. From
    // "total: 4096 100 50 90 45 120 60", nmalloc is 100, ndalloc is 90 and Requests is 120.
    fields >> label >> allocated >> nmalloc >> rate >> ndalloc >> rate >> counts.Requests;
    processes.push_back(counts);
    inBlock = false;  // the first total of a block is that of all arenas merged
  }
  return processes;
}

}  // namespace

TEST(PreloadBuild, SameCallTrafficAsTheLinkedJemallocBuild) {
  const std::vector<std::string> benchmarks = {"Block downsize", "Small upsize benchmark", "Raw Performance 1 thread"};
  // Filled in the order of the commands below: index 0 is the linked build, index 1 the preload
  // build.
  std::vector<std::vector<TJemallocCounts>> builds;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{ManagerExecutable("jemalloc")}, std::vector<std::string>{Preload(), "--allocator", Jemalloc}}) {
    TScratchFolder scratch;
    std::vector<std::string> argv = command;
    // Only the program path is replaced by the copy; the --allocator arguments of the preload
    // command stay as they are.
    argv[0] = scratch.CopyExecutable(argv[0]);
    argv.push_back("--run");
    argv.insert(argv.end(), benchmarks.begin(), benchmarks.end());
    // Each benchmark child runs its exit handlers, where jemalloc prints its statistics.
    const TChildResult r =
        RunChild(argv, {"MALLOC_CONF=stats_print:true", "QUILLBAR_BENCHMARK_EXIT=normal"}, scratch.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    // One child per benchmark, then the parent.
    builds.push_back(JemallocCountsPerProcess(r.Stderr));
    // Three benchmarks and the parent make four entries. The indexes used after the loop rely on
    // this count, so a mismatch must end the test.
    ASSERT_EQ(builds.back().size(), benchmarks.size() + 1) << r.Stderr;
  }
  // The start-up checks of the two builds differ by a few dozen requests, the same in
  // every child; the report outside the timed span may format a number one digit
  // longer. The benchmarks' own millions of requests are the same.
  const std::int64_t startupOffset = builds[1][0].Requests - builds[0][0].Requests;
  // The limit keeps a real difference in the first benchmark's traffic from passing as start-up
  // cost.
  EXPECT_LT(std::abs(startupOffset), 200);
  for (std::size_t i = 0; i < benchmarks.size(); ++i) {
    const std::int64_t linked = builds[0][i].Requests;
    const std::int64_t preload = builds[1][i].Requests;
    // Without this floor, two runs that counted next to nothing would agree as well.
    EXPECT_GT(linked, 1000000) << benchmarks[i];
    EXPECT_LE(std::abs(preload - linked - startupOffset), 4) << benchmarks[i] << ": " << linked << " " << preload;
  }
}

namespace {

// A program folder of its own with the glibc and preload builds, for the comparison
// scripts; their results file lands there.
struct TScriptFolder {
  TScratchFolder Scratch;
  TScriptFolder() {
    Scratch.CopyExecutable(ManagerExecutable("glibc"));
    Scratch.CopyExecutable(Preload());
  }
  std::string WriteList(const std::string& text) const {
    // The file name is part of the expected messages, which start with "allocators.txt:" and a
    // line number.
    const std::string path = Scratch.File("allocators.txt");
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
  }
  TChildResult Run(const char* script, const std::string& list) const {
    // The script gets the program folder as its argument and the list through ALLOCATORS. The
    // offscreen platform lets Qt code run without a display.
    return RunChild({"/bin/sh", std::string(QB_SOURCE_DIR) + "/scripts/" + script, Scratch.Path()},
                    {"ALLOCATORS=" + list, "QT_QPA_PLATFORM=offscreen"}, Scratch.Path());
  }
};

}  // namespace

TEST(AllocatorList, AnUnusableListStopsBothScriptsBeforeAnyWork) {
  struct TCase {
    std::string List;
    std::string Message;
  };
  const std::vector<TCase> cases = {
      {"jem " + Jemalloc + "\njust-a-name\n", "allocators.txt:2: expected 'name /path/to/lib.so', found 'just-a-name'"},
      {"a " + Jemalloc + "\n# comment\n\na " + TcmallocMinimal + "\n", "allocators.txt:4: the name 'a' is listed twice"},
      {"gone /no/such/lib.so\n", "allocators.txt:1: The allocator library '/no/such/lib.so' does not exist"},
      {"partial " + std::string(QB_MALLOC_AND_FREE_ONLY) + "\n", "allocators.txt:1: This build measures partial, but realloc comes from"},
      {"bad;name " + Jemalloc + "\n", "allocators.txt:1: The memory-manager name 'bad;name' may hold only"},
  };
  for (const char* script : {"compare.sh", "validate.sh"}) {
    for (const TCase& c : cases) {
      TScriptFolder folder;
      const std::string list = folder.WriteList(c.List);
      const TChildResult r = folder.Run(script, list);
      EXPECT_EQ(r.ExitCode, 2) << script << " " << c.Message << "\n" << r.Stdout << r.Stderr;
      EXPECT_NE(r.Stderr.find(c.Message), std::string::npos) << script << ":\n" << r.Stderr;
      EXPECT_EQ(r.Stdout, "") << script;
      // The two programs and the list were put there by the test; anything else would be output of
      // a script that should have stopped.
      EXPECT_EQ(OtherFiles(folder.Scratch.Path(), {"quillbar-vu-glibc", "quillbar-vu-preload", "allocators.txt"}),
                std::vector<std::string>{})
          << script;
    }
    // No list is written in this folder, so the path passed on names a file that does not exist.
    TScriptFolder folder;
    const TChildResult r = folder.Run(script, folder.Scratch.File("missing.txt"));
    EXPECT_EQ(r.ExitCode, 2) << script;
    EXPECT_NE(r.Stderr.find("The allocator list '" + folder.Scratch.File("missing.txt") + "' cannot be read"),
              std::string::npos)
        << r.Stderr;
  }
}

namespace {

const std::string Scudo = "/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.scudo-x86_64.so";

// The command as a user's shell starts it: without the budget this test process runs
// under (a process that starts under a limit has scudo reserve less).
std::vector<std::string> WithoutInheritedBudget(const std::vector<std::string>& argv) {
  std::vector<std::string> command = {"/bin/sh", "-c", "ulimit -S -v unlimited && exec \"$@\"", "sh"};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

}  // namespace

// scudo reserves its address space up front, so no child of it starts under a budget:
// --run and -B say so once, before any benchmark, with exit code 2, and write nothing;
// a manager that can start under the budget runs as before. glibc under a budget
// smaller than its start-up mappings stands for one that cannot.
TEST(PreloadBuild, AManagerThatCannotStartUnderTheBudgetIsToldOnce) {
  if (!std::filesystem::exists(Scudo)) GTEST_SKIP() << Scudo << " is missing (libclang-rt-14-dev)";
  struct TCase {
    std::vector<std::string> Args;
    std::vector<std::string> Environment;
    std::string Message;
  };
  const std::string reason = " address-space budget (it reserves its address space up front): set "
                             "QUILLBAR_ADDRESS_SPACE=unlimited and compare by resident memory (--memory resident)\n";
  const std::vector<TCase> cases = {
      {{Preload(), "--allocator", Scudo, "--run", "Small upsize benchmark"}, {"QUILLBAR_ADDRESS_SPACE=12G"},
       "libclang_rt.scudo-x86_64 cannot start under the 12.0 GiB" + reason},
      {{Preload(), "--allocator", Scudo, "-B"}, {"QUILLBAR_ADDRESS_SPACE=12G", "QT_QPA_PLATFORM=offscreen"},
       "libclang_rt.scudo-x86_64 cannot start under the 12.0 GiB" + reason},
      {{ManagerExecutable("glibc"), "--run", "Small upsize benchmark"}, {"QUILLBAR_ADDRESS_SPACE=8M"},
       "glibc-2.36 cannot start under the 8.0 MiB" + reason},
  };
  for (const TCase& c : cases) {
    TScratchFolder scratch;
    std::vector<std::string> argv = c.Args;
    argv[0] = scratch.CopyExecutableWithWindow(argv[0]);
    const std::string program = std::filesystem::path(argv[0]).filename().string();
    const TChildResult r = RunChild(WithoutInheritedBudget(argv), c.Environment, scratch.Path());
    EXPECT_EQ(r.ExitCode, 2) << program << ": " << r.Stderr << r.Stdout;
    ASSERT_GE(r.Stderr.size(), c.Message.size()) << r.Stderr;
    EXPECT_EQ(r.Stderr.substr(r.Stderr.size() - c.Message.size()), c.Message) << r.Stderr;
    EXPECT_EQ(r.Stdout.find("without a result"), std::string::npos) << r.Stdout;
    EXPECT_EQ(r.Stdout.find("Running Benchmark"), std::string::npos) << r.Stdout;
    // No results and no summary; the window's executable copy is no result.
    std::vector<std::string> written = OtherFiles(scratch.Path(), {program, WindowLibraryName});
    std::erase_if(written, [&](const std::string& name) { return name.rfind(program + "_", 0) == 0; });
    EXPECT_EQ(written, std::vector<std::string>{}) << program;
  }
  // Without a budget scudo starts its children.
  const TChildResult unlimited = RunChild(WithoutInheritedBudget({Preload(), "--allocator", Scudo, StartCheckChildOption}),
                                          {"QUILLBAR_ADDRESS_SPACE=unlimited"});
  EXPECT_EQ(unlimited.Stdout, "started\n") << unlimited.Stderr;
}

// scudo, without a budget, stops every double free and the unaligned free of its small
// blocks (its large ones go back to the kernel at the first free: the second crashes),
// and puts consecutive 16-byte blocks at more than one distance.
TEST(PreloadBuild, ScudoStopsEveryDoubleFreeAndPlacesBlocksAtRandom) {
  if (!std::filesystem::exists(Scudo)) GTEST_SKIP() << Scudo << " is missing (libclang-rt-14-dev)";
  const std::vector<std::string> child =
      WithoutInheritedBudget({Preload(), "--allocator", Scudo, HardeningChildOption});
  for (const THardeningCheck& check : HardeningChecks()) {
    const std::string name = check.Name;
    if (name.rfind("Double free", 0) != 0 && name != "Invalid free, unaligned pointer") continue;
    for (const std::size_t size : check.Sizes) {
      if (size > 4096) continue;
      const THardeningResult r = RunHardeningCheck(child, check, size, UINT64_MAX, HardeningChildTimeLimitMs);
      EXPECT_EQ(r.Outcome, THardeningOutcome::Stopped) << FormatHardeningLine(r);
    }
  }
  const THardeningResult placement = RunHardeningCheck(child, *FindHardeningCheck("Placement of consecutive small blocks"),
                                                       0, UINT64_MAX, HardeningChildTimeLimitMs);
  ASSERT_EQ(placement.Outcome, THardeningOutcome::Measured) << FormatHardeningLine(placement);
  EXPECT_NE(placement.Message.rfind("1 distinct distance ", 0), 0u) << placement.Message;
}
