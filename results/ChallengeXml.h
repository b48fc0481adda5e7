// The challenge XML file: the validation outcomes and benchmark results of every build
// run in the current folder, one entry of each kind per run of the program. The
// document is kept as a list of lines and changed at anchor lines found by their whole
// text; it is checked to be well-formed XML when read and before it is written, and
// every value in it is escaped.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "results/BenchmarkResults.h"

// Both names have no folder: they resolve against the current folder, unless the
// program's folder is not writable (an installed program), where the files live in
// the data folder.
constexpr const char* ChallengeXmlFileName = "MMChallenge.xml";
constexpr const char* ChallengeXmlBackupName = "MMChallenge_Backup.xml";
std::string ChallengeXmlPath(const char* name);

// The texts with which an entry names the build and the machine.
struct TBuildDescription {
  std::string Version;            // "major.minor.release"
  std::string Compiler;           // CompilerName
  std::string MM;                 // MMName
  std::string ProcessorFragment;  // the one line "<cpu ..."
  std::string OS;                 // the operating-system line
};

// This build on this machine, read anew at each call.
TBuildDescription DescribeThisBuild();

// "PASS" when failures is empty, otherwise "FAILED: " followed by it.
std::string ValidationOutcome(const std::string& failures);

// Position of the first line whose whole text equals text, ignoring letter case; -1
// when there is none.
int IndexOfLine(const std::vector<std::string>& lines, const std::string& text);

class TChallengeXml {
 public:
  using TDescribe = std::function<TBuildDescription()>;

  // describe gives the texts of a new entry, at the moment the entry is added.
  explicit TChallengeXml(TDescribe describe = DescribeThisBuild);

  // The document's lines, for the tests that compare them with the file.
  const std::vector<std::string>& LinesForTests() const { return lines_; }

  // Reads the file, or starts a new document when it is missing or empty; adds an
  // empty "<devazez>" pair before the last line when the file has none. Writes
  // nothing. A damaged file (not well-formed XML, even after that repair, or anchors
  // outside "<devazez>") is refused: the document stays empty, and CheckCanSave and
  // the operations below raise the reason, so the file is never added to. On a read
  // error the document stays empty too.
  void LoadChallengeXml();

  // ---- Entries: a position outside the document (a damaged file) raises an error
  // and leaves the document as it was ----

  // Inserts this build's validation entry as the last one of the validations block,
  // creating the block (before "<benchmarks>", else before "</devazez>") if needed.
  void AddValidationEntry();
  // Writes the outcome of each list that has run into this run's validation entry,
  // then saves; raises when the entry was not added.
  void UpdateValidationResults(bool validationDone, const std::string& validationFailures,
                               bool extraValidationDone, const std::string& extraValidationFailures);
  // Inserts this build's benchmark entry as the last one of the benchmarks block,
  // creating the block before "</devazez>" if needed.
  void AddBenchmarkEntry();
  // Replaces the result lines of this run's benchmark entry by one line per row of
  // this session ("T"), in the order of the list, then saves; raises when the entry
  // was not added.
  void UpdateBenchmarkResults(const TResultsList& results);
  // Replaces the file whole with every line followed by CR LF, then writes the same
  // text as the backup. A failed backup is ignored; a failed save raises and leaves
  // the file as it was. Other builds may share the file: the save holds the file's
  // lock and reads it again; when another process changed it since this document last
  // read or wrote it, the document becomes the file as it is now with this run's
  // entries put in (where they were written before, else as new last entries).
  void SaveChallengeXml();
  // Raises the reason why the file could not be written, before a command starts work
  // whose outcome it would lose.
  void CheckCanSave() const;

 private:
  // This run's entry of one kind: its position among the entries of that kind.
  struct TOwnEntry {
    int Ordinal = -1;      // -1 until added
    bool Written = false;  // the file holds it at that position
  };
  void PlaceOwnEntry(std::vector<std::string>& document, TOwnEntry& entry, const char* kind) const;
  void RaiseDamage() const;

  TDescribe describe_;
  std::vector<std::string> lines_;
  std::vector<std::string> lastRead_;  // the file as last loaded or written
  TOwnEntry validation_, benchmark_;
  std::string damage_;  // why the loaded file was refused; empty when it was not
};
