// Imaging speed: halftoning a full 600-dpi A4 24-bit picture into the band,
// the band rasteriser's source copy of a one-bit page, and kadu-print
// --image of an A4 photo from file to job.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kw/engine_drawing.h"
#include "render/ddi/hook_impl.h"
#include "render/imaging/halftone.h"
#include "render/pdev/pdev.h"

namespace {

using namespace kadu::render;

// A4 at 600 dpi: 210 mm and 297 mm times 600 / 25.4 give 4960 x 7016 pixels.
constexpr LONG kA4W = 4960, kA4H = 7016;

// A raster graphics mode PDEV over an A4 band with an 8 x 8 matrix.
struct BandPage {
  // The device surface is created with this PDEV as its DHSURF, so the PDEV must outlive it; the
  // destructor deletes it last.
  PDEV* pdev = new PDEV{};
  HSURF band = nullptr, device = nullptr;
  SURFOBJ* bandSo = nullptr;
  SURFOBJ* deviceSo = nullptr;
  BandPage() {
    pdev->signature1 = pdev->signature2 = kPdevSignature;
    pdev->rasterMode = TRUE;
    pdev->scaleFactor = 1000;
    pdev->pageSize = SIZEL{kA4W, kA4H};
    pdev->devmode.dm.dmYResolution = 600;
    HalftoneMatrix& m = pdev->imaging.render;
    m.width = m.height = 8;
    // Since 37 is odd, i * 37 mod 64 visits each of 0..63 once, so the 64 cells hold each
    // threshold 2, 6, ..., 254 exactly once; i = 1 gives 37 * 4 + 2 = 150, i = 2 gives 10 * 4 + 2
    // = 42.
    for (int i = 0; i < 64; ++i) m.level[i] = BYTE((i * 37) % 64 * 4 + 2);
    pdev->imaging.ready = TRUE;
    band = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{kA4W, kA4H}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    // The locked band is stored in the PDEV as well as here, where the destructor unlocks it.
    pdev->band.locked = bandSo = EngLockSurface(band);
    device = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), SIZEL{kA4W, kA4H}, BMF_24BPP);
    deviceSo = EngLockSurface(device);
  }
  // Each surface is unlocked before it is deleted, the device surface before the band, and the
  // PDEV after both.
  ~BandPage() {
    EngUnlockSurface(deviceSo);
    EngDeleteSurface(device);
    EngUnlockSurface(bandSo);
    EngDeleteSurface(band);
    delete pdev;
  }
};

// A locked top-down bitmap of the given size and format, unlocked and deleted when it goes out of
// scope.
struct Bitmap {
  HSURF h;
  SURFOBJ* so;
  Bitmap(LONG w, LONG hgt, ULONG format) {
    h = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, hgt}, 0, format, BMF_TOPDOWN, nullptr));
    so = EngLockSurface(h);
  }
  ~Bitmap() {
    EngUnlockSurface(so);
    EngDeleteSurface(h);
  }
};

// Rows are lDelta bytes apart with three bytes per pixel; the BYTE casts wrap, e.g. at x = 4959
// the first byte is 247 plus noise up to 15, which can pass 255.
void FillPhoto(SURFOBJ* so) {
  std::mt19937 rng(3);
  auto* bits = static_cast<BYTE*>(so->pvBits);
  for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < so->sizlBitmap.cx; ++x) {
      BYTE* p = bits + size_t(y) * size_t(so->lDelta) + 3 * size_t(x);
      p[0] = BYTE(x / 20 + (rng() & 15));
      p[1] = BYTE(y / 28);
      p[2] = BYTE((x + y) / 48);
    }
}

void BM_HalftoneA4Picture(benchmark::State& state) {
  BandPage page;
  Bitmap src(kA4W, kA4H, BMF_24BPP);
  FillPhoto(src.so);
  RECTL r{0, 0, kA4W, kA4H};
  POINTL from{0, 0};
  for (auto _ : state) benchmark::DoNotOptimize(ImplCopyBits(page.deviceSo, src.so, nullptr, nullptr, &r, &from));
  // Counts the page's 4960 x 7016 = 34,799,360 pixels per iteration.
  state.SetItemsProcessed(int64_t(state.iterations()) * kA4W * kA4H);
}
BENCHMARK(BM_HalftoneA4Picture)->Unit(benchmark::kMillisecond);

void BM_BandSrcCopyOneBitPage(benchmark::State& state) {
  BandPage page;
  Bitmap src(kA4W, kA4H, BMF_1BPP);
  std::mt19937 rng(5);
  // The AND of two random values sets each bit with probability 1/4, so about a quarter of the
  // pixels take palette index 1, black.
  for (ULONG i = 0; i < src.so->cjBits; ++i) static_cast<BYTE*>(src.so->pvBits)[i] = BYTE(rng() & rng());
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  ULONG bw[] = {0xFFFFFF, 0x000000};
  HPALETTE mono = EngCreatePalette(PAL_INDEXED, 2, bw, 0, 0, 0);
  XLATEOBJ* x = kw::EngineXlateCreate({mono, BMF_1BPP}, {rgb, BMF_24BPP});
  RECTL r{0, 0, kA4W, kA4H};
  POINTL from{0, 0};
  for (auto _ : state)
    benchmark::DoNotOptimize(ImplBitBlt(page.deviceSo, src.so, nullptr, nullptr, x, &r, &from, nullptr, nullptr,
                                        nullptr, 0xCCCC));
  kw::EngineXlateDelete(x);
  EngDeletePalette(rgb);
  EngDeletePalette(mono);
}
BENCHMARK(BM_BandSrcCopyOneBitPage)->Unit(benchmark::kMillisecond);

#ifdef KADU_PRINT_EXE
// An A4 photo at 600 dpi as a PNG file, made once.
std::string PhotoFile(const std::string& dir) {
  std::string path = dir + "/a4-photo.png";
  // An existing file is reused as it is, so the PNG is written only on the first run.
  if (std::filesystem::exists(path)) return path;
  FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, kA4W, kA4H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // 23622 pixels per metre is 600 dpi (600 / 0.0254).
  png_set_pHYs(png, info, 23622, 23622, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  std::vector<BYTE> row(size_t(kA4W) * 3);
  std::mt19937 rng(7);
  for (LONG y = 0; y < kA4H; ++y) {
    for (LONG x = 0; x < kA4W; ++x) {
      // The same three channel formulas as FillPhoto in reverse byte order, with a different noise
      // seed.
      row[3 * size_t(x)] = BYTE((x + y) / 48);
      row[3 * size_t(x) + 1] = BYTE(y / 28);
      row[3 * size_t(x) + 2] = BYTE(x / 20 + (rng() & 15));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return path;
}

void BM_KaduPrintImageA4(benchmark::State& state) {
  std::string dir = std::filesystem::temp_directory_path().string() + "/kadu-bench-image";
  std::filesystem::create_directories(dir);
  std::string photo = PhotoFile(dir);
  // Paper size 9 is DMPAPER_A4; the print mode comes from the benchmark's argument, 1 or 0.
  std::string cmd = std::string(KADU_PRINT_EXE) + " --world '" + dir + "/world' --model J3100 --set dmPaperSize=9" +
                    " --set wPrintMode=" + std::to_string(state.range(0)) + " --image '" + photo + "' -o '" + dir +
                    "/job.prn' >/dev/null 2>&1";
  // One untimed run first, which also checks that the tool works.
  if (std::system(cmd.c_str()) != 0) state.SkipWithError("kadu-print failed");
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
// Two timed runs per print mode, as each runs the whole program on an A4 photo.
BENCHMARK(BM_KaduPrintImageA4)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

}  // namespace

BENCHMARK_MAIN();
