// Each validation catches the fault it exists for, injected through the entry-point
// table, and passes with a correct table.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/validation/FaultyMemoryManagers.h"
#include "validation/MMValidation.h"

namespace {

using TTableFactory = std::function<std::unique_ptr<TRecordingMemoryManager>()>;

// Returns a factory instead of a table, because a table takes effect for as long as it exists. The
// arguments are captured by value, so the factory can sit in the static case list and build a
// fresh table when its test runs.
template <class TTable, class... Args>
TTableFactory Table(Args... args) {
  return [=] { return std::make_unique<TTable>(args...); };
}

// The bound manager itself, for procedures whose traffic is too large to record.
const TTableFactory BoundManager = [] { return std::unique_ptr<TRecordingMemoryManager>(); };

// One validation, the table it runs under and the verdict expected. Table is a label for messages
// and test names; Install is what decides which entry points are used.
struct TFaultCase {
  const char* Validation;
  const char* Table;
  TTableFactory Install;
  bool Passes;
};

// Googletest uses this operator to print the parameter, and the test below uses it in its failure
// message, for example "Validate4 with DirtyZeroFill".
std::ostream& operator<<(std::ostream& out, const TFaultCase& c) {
  return out << c.Validation << " with " << c.Table;
}

// Runs the procedure in this process, since a table installed here would not reach a child. The
// table is created last and destroyed first, so the lookup and the validation object's
// construction stay outside its lifetime.
bool RunWith(const TFaultCase& c) {
  TMMValidation validation;
  const TValidationProcedure procedure = FindValidationProcedure(c.Validation);
  EXPECT_NE(procedure, nullptr);
  // Held only for its lifetime: the table must still exist while the procedure runs. For
  // BoundManager the pointer is null and the calls go to the bound manager.
  auto table = c.Install();
  return RunValidationProcedure(validation, procedure);
}

class ValidationFault : public testing::TestWithParam<TFaultCase> {};

// The verdict is compared for equality, so a validation that misses its fault and one that rejects
// a correct table both show up here.
TEST_P(ValidationFault, OutcomeMatchesTheTable) {
  const TFaultCase& c = GetParam();
  EXPECT_EQ(RunWith(c), c.Passes) << c;
}

// Most faults are paired with a run that must pass, which shows that the fault causes the failure.
// MovingResize appears on both sides: Validate3 and Validate22 check content, which survives the
// move, while Validate34 to Validate38 check that the address stays. The number given to the
// exhausting and failing tables is how many allocations succeed first: with 1000 the 1001st raises
// the error, with 0 the very first does. BoundManager has to be defined above this array, because
// the entries copy it during static initialisation.
const TFaultCase FaultCases[] = {
    // overlapping blocks
    {"Validate2", "Overlapping", Table<TOverlappingMemoryManager>(), false},
    {"Validate7", "Overlapping", Table<TOverlappingMemoryManager>(), false},
    {"Validate8", "Overlapping", Table<TOverlappingMemoryManager>(), false},
    {"Validate9", "Overlapping", Table<TOverlappingMemoryManager>(), false},
    {"Validate2", "Recording", Table<TRecordingMemoryManager>(), true},
    {"Validate7", "Recording", Table<TRecordingMemoryManager>(), true},
    {"Validate8", "Recording", Table<TRecordingMemoryManager>(), true},
    // zero fill
    {"Validate4", "DirtyZeroFill", Table<TDirtyZeroFillMemoryManager>(), false},
    {"Validate4", "Recording", Table<TRecordingMemoryManager>(), true},
    // content lost on resize; moving blocks that keep their content are fine
    {"Validate3", "ForgetfulResize", Table<TForgetfulResizeMemoryManager>(), false},
    {"Validate21", "ForgetfulResize", Table<TForgetfulResizeMemoryManager>(), false},
    {"Validate22", "ForgetfulResize", Table<TForgetfulResizeMemoryManager>(), false},
    {"Validate3", "MovingResize", Table<TMovingResizeMemoryManager>(), true},
    {"Validate22", "MovingResize", Table<TMovingResizeMemoryManager>(), true},
    // 8-byte alignment is enough for the mid-size check, not for the 16-byte ones
    {"Validate18", "Misaligned", Table<TMisalignedMemoryManager>(), false},
    {"Validate32", "Misaligned", Table<TMisalignedMemoryManager>(), false},
    {"Validate14", "Misaligned", Table<TMisalignedMemoryManager>(), true},
    {"Validate18", "Recording", Table<TRecordingMemoryManager>(), true},
    {"Validate14", "Recording", Table<TRecordingMemoryManager>(), true},
    // double free
    {"Validate15", "IgnoredDoubleFree", Table<TDoubleFreeMemoryManager>(false), false},
    {"Validate16", "IgnoredDoubleFree", Table<TDoubleFreeMemoryManager>(false), false},
    {"Validate15", "RefusedDoubleFree", Table<TDoubleFreeMemoryManager>(true), true},
    {"Validate16", "RefusedDoubleFree", Table<TDoubleFreeMemoryManager>(true), true},
    // a block that moves on a same-size resize
    {"Validate34", "MovingResize", Table<TMovingResizeMemoryManager>(), false},
    {"Validate35", "MovingResize", Table<TMovingResizeMemoryManager>(), false},
    {"Validate36", "MovingResize", Table<TMovingResizeMemoryManager>(), false},
    {"Validate37", "MovingResize", Table<TMovingResizeMemoryManager>(), false},
    {"Validate38", "MovingResize", Table<TMovingResizeMemoryManager>(), false},
    {"Validate34", "BoundManager", BoundManager, true},
    {"Validate35", "BoundManager", BoundManager, true},
    {"Validate36", "BoundManager", BoundManager, true},
    {"Validate37", "BoundManager", BoundManager, true},
    {"Validate38", "BoundManager", BoundManager, true},
    // corrupted strings
    {"Validate11", "StringCorrupting", Table<TStringCorruptingMemoryManager>(), false},
    {"Validate28", "StringCorrupting", Table<TStringCorruptingMemoryManager>(), false},
    {"Validate28", "Recording", Table<TRecordingMemoryManager>(), true},
    // exhaustion: the out-of-memory error passes, any other error fails
    {"Validate13", "Exhausting", Table<TExhaustingMemoryManager>(1000), true},
    {"Validate29", "Exhausting", Table<TExhaustingMemoryManager>(1000), true},
    {"Validate30", "Exhausting", Table<TExhaustingMemoryManager>(1000), true},
    {"Validate31", "Exhausting", Table<TExhaustingMemoryManager>(1000), true},
    {"Validate33", "Exhausting", Table<TExhaustingMemoryManager>(100), true},
    {"Validate13", "Failing", Table<TFailingMemoryManager>(1000), false},
    {"Validate29", "Failing", Table<TFailingMemoryManager>(1000), false},
    {"Validate30", "Failing", Table<TFailingMemoryManager>(0), false},
    {"Validate31", "Failing", Table<TFailingMemoryManager>(1000), false},
    {"Validate33", "Failing", Table<TFailingMemoryManager>(100), false},
};

INSTANTIATE_TEST_SUITE_P(Faults, ValidationFault, testing::ValuesIn(FaultCases),
                         [](const testing::TestParamInfo<TFaultCase>& info) {
                           // Gives names such as Validate2_Overlapping_Fails. Googletest accepts
                           // only letters, digits and underscores and wants unique names, so a
                           // second case with the same validation, table and verdict needs a
                           // different Table label.
                           return std::string(info.param.Validation) + "_" + info.param.Table +
                                  (info.param.Passes ? "_Passes" : "_Fails");
                         });

// The quick ones of both lists pass with the bound manager.
class QuickValidationPasses : public testing::TestWithParam<const char*> {};

// Builds a case on the spot with the factory that installs nothing, so the procedure runs in this
// process against the manager the test program is bound to.
TEST_P(QuickValidationPasses, WithTheBoundManager) {
  EXPECT_TRUE(RunWith({GetParam(), "BoundManager", BoundManager, true}));
}

// Validate18 and Validate20 come from the extra list, the others from the normal one. A validation
// added here runs inside the test program, so a crash in it would end the remaining tests too.
INSTANTIATE_TEST_SUITE_P(Quick, QuickValidationPasses,
                         testing::Values("Validate1", "Validate2", "Validate3", "Validate4", "Validate5", "Validate6",
                                         "Validate7", "Validate8", "Validate10", "Validate14", "Validate17",
                                         "Validate18", "Validate20", "Validate22", "Validate26", "Validate28"));

}  // namespace
