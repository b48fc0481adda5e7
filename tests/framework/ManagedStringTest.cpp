// The managed string's memory-manager traffic, call by call.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/ManagedString.h"
#include "tests/support/RecordingMemoryManager.h"

namespace {

constexpr TStringLiteral Hello("Hello");

// The fill covers exactly n characters and leaves the terminator that SetLength wrote behind them.
TString Filled(NativeInt n, char c) {
  TString s;
  s.SetLength(n);
  std::memset(s.Data(), c, static_cast<std::size_t>(n));
  return s;
}

}  // namespace

TEST(ManagedString, NewRoundsBlockSizeUpToEven) {
  struct Case { NativeInt length; NativeUInt block; };
  // The block is length + 9 bytes, 8 of header and 1 for the terminator, rounded up to even: 2
  // gives 11 and so 12, while 5 gives 14 as it stands.
  for (Case c : {Case{1, 10}, Case{2, 12}, Case{5, 14}, Case{6, 16}, Case{99, 108}}) {
    TRecordingMemoryManager mm;
    TString s = TString::New(c.length);
    ASSERT_EQ(mm.CallCount(), 1u) << c.length;
    EXPECT_EQ(mm.Calls()[0].Kind, TMMCallKind::Allocate);
    EXPECT_EQ(mm.Calls()[0].Size, c.block) << c.length;
    EXPECT_EQ(s.RefCount(), 1);
    EXPECT_EQ(s.Length(), c.length);
    const char* block = static_cast<const char*>(s.Block());
    EXPECT_EQ(block[c.block - 1], 0);
    // For an odd length this byte is the last character, not padding: with length 5 the characters
    // sit at 8 to 12 and the terminator at 13. New therefore has to zero the final two bytes
    // whether or not it rounded.
    EXPECT_EQ(block[c.block - 2], 0);
  }
}

TEST(ManagedString, NewOfZeroOrLessAllocatesNothing) {
  TRecordingMemoryManager mm;
  EXPECT_TRUE(TString::New(0).Empty());
  EXPECT_TRUE(TString::New(-3).Empty());
  EXPECT_EQ(mm.CallCount(), 0u);
}

TEST(ManagedString, SetLengthFromEmptyThenGrowInPlace) {
  TRecordingMemoryManager mm;
  TString s;
  s.SetLength(5);
  // The string is unique, so its block is resized. New would have rounded the same length up to
  // 16.
  s.SetLength(6);
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[0].Size, 14u);
  EXPECT_EQ(calls[1].Kind, TMMCallKind::Resize);
  EXPECT_EQ(calls[1].Size, 15u);  // exactly n + 9, not rounded
  // The resize must be handed the very block that the first call returned.
  EXPECT_EQ(calls[1].In, calls[0].Out);
  EXPECT_EQ(s.Length(), 6);
  EXPECT_EQ(s.Data()[6], 0);
}

TEST(ManagedString, AppendOneCharacterToUniqueStringOf99) {
  TString s = Filled(99, 'a');
  TString t = Filled(1, 'b');
  // Both strings are built before recording starts, which leaves the append alone in the log: 99 +
  // 1 + 9 = 109 bytes.
  TRecordingMemoryManager mm;
  s.Append(t);
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Resize);
  EXPECT_EQ(calls[0].Size, 109u);
  EXPECT_EQ(s.Length(), 100);
  EXPECT_EQ(s[99], 'b');
}

TEST(ManagedString, ConstantIsCopiedIntoFieldButSharedByLocal) {
  TRecordingMemoryManager mm;
  TString local;
  // AssignLocal points at the literal itself and touches neither the heap nor the count, whereas
  // Assign below makes a heap copy of 5 + 9 = 14 bytes.
  local.AssignLocal(Hello);
  EXPECT_EQ(mm.CallCount(), 0u);
  EXPECT_TRUE(local.IsConstant());
  TString field;
  field.Assign(Hello);
  ASSERT_EQ(mm.CallCount(), 1u);
  EXPECT_EQ(mm.Calls()[0].Size, 14u);
  EXPECT_EQ(field.RefCount(), 1);
  // Six bytes are compared so that the terminator is checked along with the five characters.
  EXPECT_EQ(std::memcmp(field.Data(), "Hello", 6), 0);
  // Releasing a constant leaves it alone.
  local.Release();
  EXPECT_EQ(mm.CallCount(), 1u);
  // A count of -1 marks a constant. It must not change, or a later release could take the literal
  // for a heap block.
  EXPECT_EQ(Hello.RefCount, -1);
}

TEST(ManagedString, AssignHeapStringSharesAndReleaseFreesAtZero) {
  TString a = Filled(3, 'x');
  TRecordingMemoryManager mm;
  {
    TString b;
    b.Assign(a);
    EXPECT_EQ(a.RefCount(), 2);
    EXPECT_EQ(b.Data(), a.Data());
  }
  // b's destructor dropped its reference, and since a still held one, nothing was freed.
  EXPECT_EQ(a.RefCount(), 1);
  EXPECT_EQ(mm.CallCount(), 0u);
  // Taken before Release, after which a no longer refers to the block.
  void* block = a.Block();
  a.Release();
  ASSERT_EQ(mm.CallCount(), 1u);
  EXPECT_EQ(mm.Calls()[0].Kind, TMMCallKind::Free);
  EXPECT_EQ(mm.Calls()[0].In, block);
}

TEST(ManagedString, SetLengthOfSharedStringCopies) {
  TString a = Filled(4, 'q');
  TString b;
  b.Assign(a);
  TRecordingMemoryManager mm;
  // A shared string cannot be resized under its other owner, so b gets a new block. That block is
  // rounded like one from New: 2 + 9 = 11 becomes 12, where an in-place resize would ask for 11.
  b.SetLength(2);
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[0].Size, 12u);
  // Leaving the shared block gives b's reference back.
  EXPECT_EQ(a.RefCount(), 1);
  EXPECT_EQ(b.RefCount(), 1);
  EXPECT_EQ(std::memcmp(b.Data(), "qq", 3), 0);
}

TEST(ManagedString, SetLengthToZeroReleases) {
  TString a = Filled(4, 'q');
  TRecordingMemoryManager mm;
  a.SetLength(0);
  EXPECT_TRUE(a.Empty());
  ASSERT_EQ(mm.CallCount(), 1u);
  EXPECT_EQ(mm.Calls()[0].Kind, TMMCallKind::Free);
}

// The path depends on which operand is empty, whether the destination is also an operand, and
// whether the first operand is a heap string or a constant. Each block below takes one path and
// recognises it by its calls.
TEST(ManagedString, ConcatenateCases) {
  // a empty: d := b (shared); b empty: d := a.
  {
    TString a, b = Filled(2, 'b'), d;
    TRecordingMemoryManager mm;
    TString::Concat(d, a, b);
    EXPECT_EQ(mm.CallCount(), 0u);
    EXPECT_EQ(d.Data(), b.Data());
    // d already shares b's characters from the call before, so assigning b again changes nothing
    // and allocates nothing.
    TString::Concat(d, b, a);
    EXPECT_EQ(mm.CallCount(), 0u);
  }
  // a is d: Append, an in-place resize.
  {
    TString d = Filled(3, 'd'), b = Filled(2, 'b');
    TRecordingMemoryManager mm;
    TString::Concat(d, d, b);
    auto calls = mm.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Kind, TMMCallKind::Resize);
    EXPECT_EQ(calls[0].Size, 5u + 9u);
    EXPECT_EQ(std::memcmp(d.Data(), "dddbb", 6), 0);
  }
  // b is d: a new string receives a then b, and the old d is freed.
  {
    TString a = Filled(2, 'a'), d = Filled(3, 'd');
    void* oldBlock = d.Block();
    TRecordingMemoryManager mm;
    TString::Concat(d, a, d);
    auto calls = mm.Calls();
    ASSERT_EQ(calls.size(), 2u);
    // The allocation must come before the free, because the old d is still the source of the
    // second half. The new block is 2 + 3 + 9 = 14 bytes.
    EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
    EXPECT_EQ(calls[0].Size, 14u);
    EXPECT_EQ(calls[1].Kind, TMMCallKind::Free);
    EXPECT_EQ(calls[1].In, oldBlock);
    EXPECT_EQ(std::memcmp(d.Data(), "aaddd", 6), 0);
  }
  // a is a heap string: d shares it, then Append copies through SetLength.
  {
    TString a = Filled(2, 'a'), b = Filled(2, 'b'), d;
    TRecordingMemoryManager mm;
    TString::Concat(d, a, b);
    auto calls = mm.Calls();
    ASSERT_EQ(calls.size(), 1u);
    // While d shares a, the count is 2, so growing to 4 characters cannot resize a's block. A new
    // one is allocated, 4 + 9 = 13 rounded to 14, and a's count falls back to 1.
    EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
    EXPECT_EQ(calls[0].Size, 14u);
    EXPECT_EQ(a.RefCount(), 1);
    EXPECT_EQ(std::memcmp(d.Data(), "aabb", 5), 0);
  }
  // a is a constant: d gets a heap copy, which Append resizes.
  {
    TString a(Hello), b = Filled(1, '!'), d;
    TRecordingMemoryManager mm;
    TString::Concat(d, a, b);
    auto calls = mm.Calls();
    // Copying the constant first gives d a unique block of 14 bytes, which can then be resized to
    // 15 instead of allocated anew.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
    EXPECT_EQ(calls[0].Size, 14u);
    EXPECT_EQ(calls[1].Kind, TMMCallKind::Resize);
    EXPECT_EQ(calls[1].Size, 6u + 9u);
    EXPECT_EQ(std::memcmp(d.Data(), "Hello!", 7), 0);
  }
}

TEST(ManagedString, AppendToItselfCopiesFromResizedBlock) {
  TString s = Filled(3, 'z');
  s[0] = 'a';
  // The resize may move the block, which would leave a source pointer taken beforehand dangling.
  // The characters to append have to be read from the block as it is after the resize.
  s.Append(s);
  EXPECT_EQ(std::memcmp(s.Data(), "azzazz", 7), 0);
}

TEST(ManagedString, MakeUniqueCopiesSharedAndConstantStrings) {
  TString a = Filled(3, 'm'), b;
  b.Assign(a);
  TString c(Hello);
  TRecordingMemoryManager mm;
  b.MakeUnique();
  c.MakeUnique();
  // The order matters: b has already left the shared block, so a's count is back to 1. Called
  // first, a would have been the one to copy.
  a.MakeUnique();  // unique already: nothing
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Size, 12u);
  EXPECT_EQ(calls[1].Size, 14u);
  EXPECT_NE(a.Data(), b.Data());
  EXPECT_EQ(c.RefCount(), 1);
}

TEST(ManagedString, ReleaseRunFreesFirstToLast) {
  TString run[3];
  for (auto& s : run) s = Filled(2, 'r');
  // Remembered here because the strings lose their blocks in the release, and the log is matched
  // against them in order.
  void* blocks[3] = {run[0].Block(), run[1].Block(), run[2].Block()};
  TRecordingMemoryManager mm;
  ReleaseStringRun(run, 3);
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i].In, blocks[i]);
}
