/*
 * Checks the spool stream that sits between the job writers and WritePrinter. Bytes gather in a
 * 4096-byte block that goes out whole when full or partly on flush. A failed WritePrinter sets
 * writeError, after which every write, flush, staging write and CheckAbort fails without calling
 * the spooler again. Staging holds a page in a buffer sized from a limit given in KB. Overflow
 * fails the write at 600 dpi and above, but pushes staged bytes into the block below that.
 * CheckAbort asks the engine and, on cancel, writes ESC E.
 */
#include <gtest/gtest.h>

#include "kw/hooks_memory.h"
#include "render/job/check_abort.h"
#include "tests/render/stream_fixture.h"

using namespace kadu::render;

using kadu_test::Pattern;
using kadu_test::StreamFixture;

namespace {

class SpoolStream : public StreamFixture {};

TEST_F(SpoolStream, BlockBoundaries) {
  struct Case {
    std::vector<size_t> writes;
    std::vector<DWORD> calls;  // WritePrinter sizes before the flush
    DWORD held;                // bytes left in the block
  };
  // With {10000}, two full blocks go out and 10000 - 8192 = 1808 stay. With {100, 4096}, 4196
  // bytes send one block and leave 100.
  const Case cases[] = {
      {{4095}, {}, 4095},
      {{4095, 1}, {4096}, 0},
      {{4096}, {4096}, 0},
      {{5000}, {4096}, 904},
      {{10000}, {4096, 4096}, 1808},
      {{100, 4096}, {4096}, 100},
      {{1, 1, 4094}, {4096}, 0},
      {{4000, 4000, 4000}, {4096, 4096}, 3808},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.writes));
    // Each case starts from a fresh stream and an empty call log.
    TearDown();
    SetUp();
    std::string all;
    for (size_t n : c.writes) {
      // Each chunk continues the pattern from the bytes so far, so a lost or reordered byte
      // changes the flushed string.
      std::string bytes = Pattern(n, unsigned(all.size()));
      ASSERT_TRUE(Write(bytes));
      all += bytes;
    }
    EXPECT_EQ(CallSizes(), c.calls);
    EXPECT_EQ(pdev_.stream.blockCount, c.held);
    EXPECT_EQ(Flushed(), all);
    EXPECT_EQ(pdev_.stream.blockCount, 0u);
  }
}

TEST_F(SpoolStream, FlushOfAnEmptyBlockWritesNothing) {
  EXPECT_TRUE(SpoolFlush(&pdev_.stream));
  EXPECT_TRUE(CallSizes().empty());
}

TEST_F(SpoolStream, ZeroCountSucceedsEvenWithoutBytes) {
  DWORD written = 7;
  // Zero bytes with a null buffer succeed and still set written to 0.
  EXPECT_TRUE(SpoolWrite(&pdev_.stream, nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(Flushed(), "");
  EXPECT_TRUE(CallSizes().empty());
}

TEST_F(SpoolStream, BadArgumentsFailWithoutTouchingTheStream) {
  ASSERT_TRUE(Write("ab"));
  // The same rejections hold with and without staging. The rejected inputs are a null buffer with
  // a count, a negative count, a null written pointer even at count 0, and a null stream. None of
  // them sets writeError or loses the bytes "ab".
  for (bool staged : {false, true}) {
    SCOPED_TRACE(staged);
    if (staged) {
      SpoolSetStagingLimit(&pdev_.stream, 64);
      ASSERT_TRUE(SpoolStartStaging(&pdev_.stream));
    }
    DWORD written = 9;
    EXPECT_FALSE(SpoolWrite(&pdev_.stream, nullptr, 5, &written));
    EXPECT_EQ(written, 0u);
    written = 9;
    EXPECT_FALSE(SpoolWrite(&pdev_.stream, "xyz", -1, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(SpoolWrite(&pdev_.stream, "xyz", 3, nullptr));
    EXPECT_FALSE(SpoolWrite(&pdev_.stream, "xyz", 0, nullptr));
    EXPECT_FALSE(SpoolWrite(nullptr, "xyz", 3, &written));
  }
  EXPECT_FALSE(pdev_.stream.writeError);
  EXPECT_EQ(Flushed(), "ab");
}

TEST_F(SpoolStream, WritingWithoutDocumentBuffersFails) {
  // Without buffers every write fails, small or larger than a block, while a flush of nothing
  // still succeeds.
  SpoolFreeBuffers(&pdev_.stream);
  DWORD written = 0;
  EXPECT_FALSE(SpoolWrite(&pdev_.stream, "x", 1, &written));
  EXPECT_FALSE(SpoolWrite(&pdev_.stream, Pattern(5000).data(), 5000, &written));
  EXPECT_TRUE(SpoolFlush(&pdev_.stream));
  EXPECT_TRUE(CallSizes().empty());
}

TEST_F(SpoolStream, FailedWritePrinterIsStickyForEveryLaterWrite) {
  ASSERT_TRUE(Write(Pattern(4000)));
  // 4000 bytes are held; the 200 more fill the block, and that first WritePrinter call fails.
  kw::hooks::SpoolerFailWritesFrom(1);
  EXPECT_FALSE(Write(Pattern(200)));
  EXPECT_TRUE(pdev_.stream.writeError);
  ASSERT_EQ(kw::hooks::SpoolerWriteCallCount(), 1u);
  EXPECT_FALSE(kw::hooks::SpoolerWriteCalls()[0].result);

  // Every path fails here, including a zero-count write, a flush, CheckAbort and writing into new
  // staging, and WritePrinter is called no more.
  kw::hooks::SpoolerFailWritesFrom(0);  // the port works again; the PDEV stays failed
  DWORD written = 0;
  EXPECT_FALSE(Write("x"));
  EXPECT_FALSE(Write(Pattern(4096)));
  EXPECT_FALSE(SpoolWrite(&pdev_.stream, nullptr, 0, &written));
  EXPECT_FALSE(SpoolFlush(&pdev_.stream));
  EXPECT_FALSE(CheckAbort(&pdev_, nullptr));
  SpoolSetStagingLimit(&pdev_.stream, 64);
  ASSERT_TRUE(SpoolStartStaging(&pdev_.stream));
  EXPECT_FALSE(Write("y"));
  EXPECT_FALSE(SpoolFlush(&pdev_.stream));
  EXPECT_EQ(kw::hooks::SpoolerWriteCallCount(), 1u);
  EXPECT_EQ(Sent(), "");
}

TEST_F(SpoolStream, FailedFlushIsSticky) {
  ASSERT_TRUE(Write("abc"));
  kw::hooks::SpoolerFailWritesFrom(1);
  EXPECT_FALSE(SpoolFlush(&pdev_.stream));
  kw::hooks::SpoolerFailWritesFrom(0);
  EXPECT_FALSE(Write("d"));
  EXPECT_FALSE(SpoolFlush(&pdev_.stream));
  EXPECT_EQ(kw::hooks::SpoolerWriteCallCount(), 1u);
}

TEST_F(SpoolStream, WriteErrorInTheMiddleOfALargeWrite) {
  // The second WritePrinter call fails, so only the first 4096 bytes are sent and the third block
  // is never tried.
  kw::hooks::SpoolerFailWritesFrom(2);
  EXPECT_FALSE(Write(Pattern(12000)));
  EXPECT_EQ(CallSizes(), (std::vector<DWORD>{4096, 4096}));
  EXPECT_EQ(Sent(), Pattern(12000).substr(0, 4096));
}

// --- staging ---

class Staging : public StreamFixture {
 protected:
  void Stage(DWORD memoryKB, DWORD dpi) {
    // The resolution is set before staging starts, since overflow handling depends on it.
    pdev_.stream.yResolution = dpi;
    SpoolSetStagingLimit(&pdev_.stream, memoryKB);
    ASSERT_TRUE(SpoolStartStaging(&pdev_.stream));
  }
};

TEST_F(Staging, BufferIsLimitPlusATenthPlus1024) {
  // 2 KB gives a 2048-byte limit and a buffer of 2048 + 204 (a tenth, rounded down) + 1024 = 3276.
  Stage(2, 600);
  EXPECT_EQ(pdev_.stream.stagingLimit, 2048u);
  EXPECT_EQ(pdev_.stream.stagingSize, 2048u + 204u + 1024u);
  EXPECT_TRUE(pdev_.stream.stagingOn);
}

TEST_F(Staging, HoldsThePageUntilFlush) {
  Stage(16, 600);
  std::string page = Pattern(9000);
  ASSERT_TRUE(Write(page));
  EXPECT_TRUE(CallSizes().empty());
  EXPECT_EQ(Flushed(), page);
  // 9000 staged bytes leave on flush as 4096 + 4096 + 808.
  EXPECT_EQ(CallSizes(), (std::vector<DWORD>{4096, 4096, 808}));
  EXPECT_EQ(pdev_.stream.stagingCount, 0u);
}

TEST_F(Staging, OverflowAt600DpiFailsWithoutWritingOrErrorFlag) {
  Stage(1, 600);  // limit 1024
  ASSERT_TRUE(Write(Pattern(1000)));
  EXPECT_TRUE(Write(Pattern(23)));  // 1023 < 1024 still fits
  EXPECT_FALSE(Write("x"));         // 1024 does not
  // The write that would bring the count to the limit fails and adds nothing. writeError stays
  // clear, so discarding the page recovers the stream.
  EXPECT_EQ(pdev_.stream.stagingCount, 1023u);
  EXPECT_EQ(pdev_.stream.blockCount, 0u);
  EXPECT_FALSE(pdev_.stream.writeError);
  EXPECT_TRUE(CallSizes().empty());

  // The page code throws the page away and renders it again.
  SpoolDiscardPage(&pdev_.stream);
  EXPECT_EQ(pdev_.stream.stagingCount, 0u);
  ASSERT_TRUE(Write("again"));
  EXPECT_EQ(Flushed(), "again");
}

TEST_F(Staging, OverflowAt1200DpiFailsToo) {
  Stage(1, 1200);
  EXPECT_FALSE(Write(Pattern(1024)));
  EXPECT_TRUE(CallSizes().empty());
}

TEST_F(Staging, Below600DpiWritesStagedBytesThroughAndGoesOn) {
  Stage(4, 300);  // limit 4096
  std::string all;
  for (unsigned i = 0; i < 5; ++i) {
    std::string chunk = Pattern(1500, i);
    ASSERT_TRUE(Write(chunk));
    all += chunk;
  }
  // 1500 and 3000 stay; the third write drains 3000 into the block and stages
  // 1500; the fifth drains 3000 more, which fills the block once.
  EXPECT_EQ(CallSizes(), (std::vector<DWORD>{4096}));
  EXPECT_EQ(pdev_.stream.stagingCount, 1500u);
  EXPECT_EQ(Flushed(), all);
}

TEST_F(Staging, WriteLargerThanTheWholeLimitBelow600GoesStraightThrough) {
  Stage(1, 300);  // limit 1024
  std::string head = Pattern(500, 1), big = Pattern(5000, 2), tail = Pattern(10, 3);
  ASSERT_TRUE(Write(head));
  // Below 600 dpi a write larger than the whole limit drains the 500 staged bytes and itself into
  // the block. The resulting 5500 bytes send one block and hold 1404, leaving staging empty.
  ASSERT_TRUE(Write(big));
  EXPECT_EQ(pdev_.stream.stagingCount, 0u);
  EXPECT_EQ(CallSizes(), (std::vector<DWORD>{4096}));
  ASSERT_TRUE(Write(tail));
  EXPECT_EQ(Flushed(), head + big + tail);
}

TEST_F(Staging, WriteThroughReportsAFailedWritePrinter) {
  Stage(1, 300);
  kw::hooks::SpoolerFailWritesFrom(1);
  EXPECT_FALSE(Write(Pattern(5000)));
  EXPECT_TRUE(pdev_.stream.writeError);
}

TEST_F(Staging, NoMemorySizeMeansNoStaging) {
  SpoolSetStagingLimit(&pdev_.stream, 0);
  uint64_t before = kw::hooks::MemoryAllocationCount();
  EXPECT_FALSE(SpoolStartStaging(&pdev_.stream));
  EXPECT_EQ(kw::hooks::MemoryAllocationCount(), before);
  EXPECT_FALSE(pdev_.stream.stagingOn);
  ASSERT_TRUE(Write(Pattern(5000)));
  EXPECT_EQ(CallSizes(), (std::vector<DWORD>{4096}));
}

TEST_F(Staging, SizesThatDoNotFit32BitsAreRefusedNotWrapped) {
  // 3.75 GB: the buffer size wraps to 128 MB in 32 bits. 4 GB: the limit
  // itself wraps to 0.
  for (DWORD kb : {DWORD(0x3C0000), DWORD(0x400000), DWORD(0xFFFFFFFF)}) {
    SCOPED_TRACE(kb);
    SpoolSetStagingLimit(&pdev_.stream, kb);
    // The limit is kept as a 64-bit product, and SpoolStartStaging refuses it before any
    // allocation.
    EXPECT_EQ(pdev_.stream.stagingLimit, ULONGLONG(kb) * 1024);
    uint64_t before = kw::hooks::MemoryAllocationCount();
    EXPECT_FALSE(SpoolStartStaging(&pdev_.stream));
    EXPECT_EQ(kw::hooks::MemoryAllocationCount(), before);
    EXPECT_FALSE(pdev_.stream.stagingOn);
    EXPECT_EQ(pdev_.stream.staging, nullptr);
  }
}

TEST_F(Staging, AllocationFailureLeavesStagingOff) {
  SpoolSetStagingLimit(&pdev_.stream, 8);
  // The first allocation fails; 0 switches the failure off again.
  kw::hooks::MemoryFailAt(1);
  EXPECT_FALSE(SpoolStartStaging(&pdev_.stream));
  kw::hooks::MemoryFailAt(0);
  EXPECT_FALSE(pdev_.stream.stagingOn);
  ASSERT_TRUE(Write("plain"));
  EXPECT_EQ(Flushed(), "plain");
}

TEST_F(Staging, DiscardEmptiesBothBuffersAndWritesNothing) {
  ASSERT_TRUE(Write("kept in block"));
  Stage(4, 600);
  ASSERT_TRUE(Write("staged"));
  // The discard also drops the block bytes written before staging began.
  SpoolDiscardPage(&pdev_.stream);
  EXPECT_EQ(pdev_.stream.blockCount, 0u);
  EXPECT_EQ(pdev_.stream.stagingCount, 0u);
  EXPECT_EQ(Flushed(), "");
  EXPECT_TRUE(CallSizes().empty());
}

TEST_F(Staging, FreeingTheBuffersTurnsStagingOff) {
  Stage(4, 600);
  SpoolFreeBuffers(&pdev_.stream);
  EXPECT_FALSE(pdev_.stream.stagingOn);
  EXPECT_FALSE(Write("x"));
}

// --- abort check ---

TEST_F(SpoolStream, CheckAbortPassesWhileTheJobRuns) {
  uint64_t calls = kw::hooks::EngineCheckAbortCalls();
  EXPECT_TRUE(CheckAbort(&pdev_, nullptr));
  // A running job costs one engine call per CheckAbort and writes no bytes.
  EXPECT_EQ(kw::hooks::EngineCheckAbortCalls(), calls + 1);
  EXPECT_EQ(Flushed(), "");
}

TEST_F(SpoolStream, CancelledJobWritesPrinterResetAndStops) {
  ASSERT_TRUE(Write("\x1B*b5M"));
  kw::hooks::EngineSetAbort(true);
  EXPECT_FALSE(CheckAbort(&pdev_, nullptr));
  // On cancel ESC E is added after the pending bytes, and writeError is left clear.
  EXPECT_EQ(Flushed(), "\x1B*b5M\x1B" "E");
  EXPECT_FALSE(pdev_.stream.writeError);
}

TEST_F(SpoolStream, CheckAbortAfterWriteErrorAsksNobody) {
  kw::hooks::SpoolerFailWritesFrom(1);
  ASSERT_FALSE(Write(Pattern(4096)));
  kw::hooks::EngineSetAbort(true);
  uint64_t calls = kw::hooks::EngineCheckAbortCalls();
  EXPECT_FALSE(CheckAbort(&pdev_, nullptr));
  // Once writeError is set, CheckAbort fails without asking the engine or calling WritePrinter
  // again.
  EXPECT_EQ(kw::hooks::EngineCheckAbortCalls(), calls);
  EXPECT_EQ(kw::hooks::SpoolerWriteCallCount(), 1u);
}

}  // namespace
