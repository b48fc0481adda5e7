/*
 * Fills the benchmark registry by explicit calls, one class after another, and then installs a
 * finder for benchmarks that are not registered. The start-up steps call it after the memory
 * manager is bound and before the global weights are computed. What is passed on are class
 * objects, not benchmarks: an instance is made later through Create() on a registry entry, as the
 * timed-span option does. Explicit calls also fix the order, which static initializers spread over
 * separate source files would not.
 */
#include "benchmarks/BenchmarkRegistration.h"

#include "benchmarks/access/DoubleFPBenchmark1Unit.h"
#include "benchmarks/access/DoubleFPBenchmark2Unit.h"
#include "benchmarks/access/DoubleFPBenchmark3Unit.h"
#include "benchmarks/access/FillCharMultiThreadBenchmark1Unit.h"
#include "benchmarks/access/MemFreeBenchmark1Unit.h"
#include "benchmarks/access/MemFreeBenchmark2Unit.h"
#include "benchmarks/access/MoveBenchmark1Unit.h"
#include "benchmarks/access/MoveBenchmark2Unit.h"
#include "benchmarks/access/SingleFPBenchmark1Unit.h"
#include "benchmarks/access/SingleFPBenchmark2Unit.h"
#include "benchmarks/access/SortExtendedArrayBenchmark1Unit.h"
#include "benchmarks/access/SortExtendedArrayBenchmark2Unit.h"
#include "benchmarks/access/SortIntArrayBenchmark1Unit.h"
#include "benchmarks/access/SortIntArrayBenchmark2Unit.h"
#include "benchmarks/allocation/AddressSpaceCreepBenchmark.h"
#include "benchmarks/allocation/AddressSpaceCreepBenchmarkLarge.h"
#include "benchmarks/allocation/ArrayUpsizeSingleThread.h"
#include "benchmarks/allocation/BatchHandOffBenchmarkUnit.h"
#include "benchmarks/allocation/BlockSizeSpreadBenchmark.h"
#include "benchmarks/allocation/CrossThreadFreeBenchmarkUnit.h"
#include "benchmarks/allocation/DownsizeTestUnit.h"
#include "benchmarks/allocation/FragmentationTestUnit.h"
#include "benchmarks/allocation/LargeBlockSpreadBenchmark.h"
#include "benchmarks/allocation/LargeHeapBenchmark.h"
#include "benchmarks/allocation/LinkedListBenchmark.h"
#include "benchmarks/allocation/MultiThreadedAllocAndFree.h"
#include "benchmarks/allocation/MultiThreadedReallocate.h"
#include "benchmarks/allocation/OrvelDBBenchmarkUnit.h"
#include "benchmarks/allocation/RawPerformanceMultiThread.h"
#include "benchmarks/allocation/RawPerformanceSingleThread.h"
#include "benchmarks/allocation/ReallocMemBenchmark.h"
#include "benchmarks/allocation/ServerPoolBenchmarkUnit.h"
#include "benchmarks/allocation/SingleThreadedAllocAndFree.h"
#include "benchmarks/allocation/SingleThreadedAllocMem.h"
#include "benchmarks/allocation/SingleThreadedReallocate.h"
#include "benchmarks/allocation/SmallDownsizeBenchmark.h"
#include "benchmarks/allocation/SmallUpsizeBenchmark.h"
#include "benchmarks/allocation/StringThreadTestUnit.h"
#include "benchmarks/allocation/ThreadScalingBenchmarks.h"
#include "benchmarks/allocation/WildThreadsBenchmarkUnit.h"
#include "benchmarks/replay/LongRunBenchmarks.h"
#include "benchmarks/replay/ProgramReplayUnit.h"
#include "benchmarks/replay/ReplayBenchmarkUnit.h"

void RegisterAllBenchmarks() {
  // A new benchmark needs two edits in this file, the include of its header and a call in this
  // list. With the include alone everything still compiles, but the class does not reach the
  // registry through this function.
  RegisterBenchmark(TFragmentationTest::Class());
  RegisterBenchmark(TReallocBench::Class());
  RegisterBenchmark(TDownsizeTest::Class());
  RegisterBenchmark(TSmallUpsizeBench::Class());
  RegisterBenchmark(TSmallDownsizeBench::Class());
  RegisterBenchmark(TBlockSizeSpreadBench::Class());
  RegisterBenchmark(TRawPerformanceSingleThread::Class());
  RegisterBenchmark(TAddressSpaceCreepBench::Class());
  RegisterBenchmark(TLargeBlockSpreadBench::Class());
  RegisterBenchmark(TArrayUpsizeSingleThread::Class());
  RegisterBenchmark(TAddressSpaceCreepBenchLarge::Class());
  RegisterBenchmark(TSingleThreadReallocateBenchmark::Class());
  RegisterBenchmark(TSingleThreadAllocateAndFreeBenchmark::Class());
  RegisterBenchmark(TReservationsSystemBenchmark::Class());
  RegisterBenchmark(TXMLParserBenchmark::Class());
  RegisterBenchmark(TDocumentClassificationBenchmark::Class());
  // The calls do not follow the includes, which are sorted by folder and name. Take the place for
  // a new call from this list, since selections walk the registry by index and return their
  // benchmarks in that order.
  RegisterBenchmark(TSingleFPThreads::Class());
  RegisterBenchmark(TSingleFPThreads2::Class());
  RegisterBenchmark(TDoubleFPThreads1::Class());
  RegisterBenchmark(TDoubleFPThreads2::Class());
  RegisterBenchmark(TDoubleFPThreads3::Class());
  RegisterBenchmark(TMoveThreads1::Class());
  RegisterBenchmark(TMoveThreads2::Class());
  RegisterBenchmark(TFillCharThreads::Class());
  RegisterBenchmark(TSortIntArrayThreads::Class());
  RegisterBenchmark(TSortExtendedArrayThreads::Class());
  RegisterBenchmark(TMemFreeThreads1::Class());
  RegisterBenchmark(TMemFreeThreads2::Class());
  RegisterBenchmark(TLinkedListBench::Class());
  RegisterBenchmark(TMultiThreadAllocateAndFreeBenchmark::Class());
  RegisterBenchmark(TMultiThreadReallocateBenchmark::Class());
  // This class and the next are distinct from TSortIntArrayThreads and TSortExtendedArrayThreads
  // registered above, not repeated entries.
  RegisterBenchmark(TQuickSortIntArrayThreads::Class());
  RegisterBenchmark(TQuickSortExtendedArrayThreads::Class());
  // Four classes rather than one with a parameter, so each is a registry entry of its own and
  // answers for itself whether it is a default benchmark.
  RegisterBenchmark(TOrvelBenchmark1Thread::Class());
  RegisterBenchmark(TOrvelBenchmark2Threads::Class());
  RegisterBenchmark(TOrvelBenchmark4Threads::Class());
  RegisterBenchmark(TOrvelBenchmark8Threads::Class());
  RegisterBenchmark(TWildThreads::Class());
  RegisterBenchmark(TRawPerformanceMultiThread::Class());
  // No include above carries this class's name, so look for the class and not for a file named
  // after it.
  RegisterBenchmark(TManyThreadsTest::Class());
  RegisterBenchmark(TStringThreadTest::Class());
  RegisterBenchmark(TCorvaneBenchmark::Class());
  RegisterBenchmark(TCorvaneComServerBenchmark::Class());
  RegisterBenchmark(TWebbrokerReplayBenchmark::Class());
  RegisterBenchmark(TTwinViewBenchmark::Class());
  RegisterBenchmark(TSingleThreadAllocMemBenchmark::Class());
  RegisterBenchmark(TReplayBenchmark::Class());
  RegisterBenchmark(TProducerConsumerBenchmark::Class());
  RegisterBenchmark(TRotatingOwnershipBenchmark::Class());
  RegisterBenchmark(TRemoteLargeFreeBenchmark::Class());
  RegisterBenchmark(TBatchHandOffBenchmark::Class());
  RegisterBenchmark(TBatchHandOffMixBenchmark::Class());
  RegisterBenchmark(TServerPoolBenchmark::Class());
  // These classes come as a list of pointers, hence the dereference. How many there are is decided
  // by ThreadScalingClasses(), so a class added to its list needs no line here. The calls below
  // the loop come after all of them, whatever their number.
  for (const TBenchmarkClass* scaling : ThreadScalingBenchmarks::ThreadScalingClasses()) RegisterBenchmark(*scaling);
  RegisterBenchmark(TLongRunSingleThread::Class());
  RegisterBenchmark(TLongRunEightThreads::Class());
  RegisterBenchmark(TLargeHeapBenchmark::Class());
  // Passes the function itself and not a result of calling it. It is set last, when all the calls
  // above have been made.
  SetUnregisteredBenchmarkFinder(&FindProgramReplay);
}
