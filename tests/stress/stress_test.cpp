// Eight threads print jobs at once, each on its own PDEV of the one loaded
// rendering library, in both rendering modes with mixed settings; every job
// must be byte for byte the job printed alone. Run under the thread
// sanitizer too (scripts/tsan.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "kw/engine_host.h"
#include "kw/hooks_spooler.h"
#include "tests/devmode/devmode_fixture.h"
#include "win/spooler.h"

namespace kadu_test {
namespace {


struct JobSettings {
  const char16_t* printer;
  WORD printMode;  // 0 device, 1 raster graphics
  short duplex;
  short quality;
  int pages;
};

const JobSettings kSettings[] = {
    {kDesk, 0, DMDUP_SIMPLEX, 600, 2},   {kDesk, 1, DMDUP_VERTICAL, 600, 2},
    {kDesk, 1, DMDUP_SIMPLEX, 300, 1},   {kOffice, 0, DMDUP_VERTICAL, 600, 3},
    {kOffice, 1, DMDUP_SIMPLEX, 600, 1}, {kJapan, 0, DMDUP_SIMPLEX, 600, 1},
};
constexpr int kSettingCount = int(std::size(kSettings));

// A picture of text-like marks, the same for a given seed.
struct Picture {
  std::vector<BYTE> bits;
  kw::EnginePageImage image;
};

Picture MakePicture(uint32_t seed) {
  Picture p;
  p.image.width = 1200;
  p.image.height = 900;
  p.image.stride = 150;
  p.bits.assign(size_t(p.image.stride) * size_t(p.image.height), 0);
  for (size_t i = 0; i < p.bits.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    if ((i / 150) % 30 < 14) p.bits[i] = BYTE(seed >> 16);
  }
  p.image.bits = p.bits.data();
  return p;
}

class ConcurrentJobs : public DevmodeWorld {
 protected:
  void SetUp() override {
    DevmodeWorld::SetUp();
    kw::hooks::SpoolerResetHooks();
    ASSERT_NO_FATAL_FAILURE(LoadInstalledRenderer(&module_));
    out_ = world_ + "-jobs";
    std::filesystem::create_directories(out_);
    for (int s = 0; s < kSettingCount; ++s) {
      kadu::DriverDevmode dm = Default(kSettings[s].printer);
      dm.priv.wPrintMode = kSettings[s].printMode;
      dm.dm.dmDuplex = kSettings[s].duplex;
      dm.dm.dmPrintQuality = kSettings[s].quality;
      dm.dm.dmFields |= DM_DUPLEX | DM_PRINTQUALITY;
      dm.priv.wStagingSelector = 0;  // no page staging: not every model has printer memory for it
      HANDLE h = Open(kSettings[s].printer);
      ASSERT_TRUE(kadu::MergeDevmode(&dm, &dm.dm, h));
      ClosePrinter(h);
      devmodes_.push_back(dm);
    }
    for (uint32_t seed = 1; seed <= 3; ++seed) pictures_.push_back(MakePicture(seed));
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    std::error_code ec;
    std::filesystem::remove_all(out_, ec);
    kw::hooks::SpoolerResetHooks();
    DevmodeWorld::TearDown();
  }

  // One whole job of setting `s` into the file `name`; its bytes, or a
  // message starting with "failed".
  std::string PrintJob(int s, const std::string& name) {
    const JobSettings& js = kSettings[s];
    std::string file = out_ + "/" + name;
    HANDLE printer = Open(js.printer);
    if (!printer) return "failed: open";
    std::u16string doc = u"stress", out = kw::WorldHostToWindows(file), type = u"RAW";
    DOC_INFO_1W info{doc.data(), out.data(), type.data()};
    DWORD jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
    std::string result;
    kw::EngineHost* host = jobId ? kw::EngineHostOpen(module_) : nullptr;
    if (!host) {
      result = "failed: start";
    } else {
      kw::EngineJob job;
      job.pdev.devmode = &devmodes_[size_t(s)].dm;
      job.pdev.deviceName = js.printer;
      job.pdev.printer = printer;
      job.document = u"stress";
      job.jobId = 1;  // the same number alone and at once
      for (int p = 0; p < js.pages; ++p) {
        kw::EnginePage page;
        // Device mode pages are drawn by the driver's hooks; nothing draws
        // on them here, and the engine keeps no bitmap to copy a picture to.
        if (js.printMode == 1) page.image = &pictures_[size_t(p % 3)].image;
        job.pages.push_back(page);
      }
      if (!kw::EngineHostRunJob(host, job)) result = "failed: " + kw::EngineHostTrace(host);
      kw::EngineHostClose(host);
    }
    if (jobId && result.empty() && !EndDocPrinter(printer)) result = "failed: end";
    if (!result.empty() && jobId) AbortPrinter(printer);
    ClosePrinter(printer);
    if (!result.empty()) return result;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    return bytes;
  }

  HMODULE module_ = nullptr;
  std::string out_;
  std::vector<kadu::DriverDevmode> devmodes_;
  std::vector<Picture> pictures_;
};

int JobsPerThread() {
  const char* env = std::getenv("KADU_STRESS_JOBS");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 3;
}

TEST_F(ConcurrentJobs, EveryJobIsTheJobPrintedAlone) {
  std::vector<std::string> alone;
  for (int s = 0; s < kSettingCount; ++s) {
    alone.push_back(PrintJob(s, "alone" + std::to_string(s)));
    ASSERT_GT(alone.back().size(), 100u) << alone.back();
    ASSERT_NE(alone.back().rfind("failed", 0), 0u) << alone.back();
  }
  constexpr int kThreads = 8;
  const int jobs = JobsPerThread();
  std::vector<std::vector<std::string>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int j = 0; j < jobs; ++j)
        got[size_t(t)].push_back(PrintJob((t + j) % kSettingCount, "t" + std::to_string(t) + "j" + std::to_string(j)));
    });
  for (std::thread& th : threads) th.join();
  int different = 0;
  for (int t = 0; t < kThreads; ++t)
    for (int j = 0; j < jobs; ++j) {
      int s = (t + j) % kSettingCount;
      if (got[size_t(t)][size_t(j)] != alone[size_t(s)]) {
        ++different;
        ADD_FAILURE() << "thread " << t << " job " << j << " (setting " << s << ") differs"
                      << (got[size_t(t)][size_t(j)].rfind("failed", 0) == 0 ? ": " + got[size_t(t)][size_t(j)]
                                                                             : std::string());
      }
    }
  EXPECT_EQ(different, 0) << "of " << kThreads * jobs << " jobs";
}

}  // namespace
}  // namespace kadu_test
