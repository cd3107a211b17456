// Feeds arbitrary bytes to the model data readers as data files (parsed by the
// interface library) and as caches (taken by the rendering library), then asks
// every accessor and checks that each answer lies inside its table.
//
// Input: the first byte chooses the route.
//   0: the rest is split at "\x00\x01" into DefaultFile, CustomFile and paper table;
//   1: the rest is a model cache file, as it is;
//   2: the rest is laid over a valid model cache (size word, filled flag and name kept);
//   3: the rest is laid over a valid common cache, then a model is parsed against it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "common/model/builtin_tables.h"
#include "common/model/dither_table.h"
#include "common/model/halftone_choice.h"
#include "common/model/model_accessors.h"
#include "common/model/model_cache.h"
#include "common/model/model_files.h"
#include "common/model/model_store.h"
#include "kw/world.h"

using namespace kadu;

namespace {

// Must match the model section that Init writes into KADU.DAT.
const char16_t* kName = u"Halvorn Fuzz Model";
std::string g_folder;
std::string g_root;

void RemoveWorld() {
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Runs once per process, guarded by g_folder. The PID in the root name keeps parallel fuzzer
// processes apart, and atexit removes the tree. KADU.DAT names M.INI, C.INI and P.INI, which the
// routes write and remove.
void Init() {
  if (!g_folder.empty()) return;
  std::string root = (std::filesystem::temp_directory_path() / ("kadu-fuzz-model-" + std::to_string(getpid()))).string();
  kw::WorldSetRoot(root);
  g_root = root;
  std::atexit(RemoveWorld);
  g_folder = root + "/C/Drivers";
  std::filesystem::create_directories(g_folder);
  SetDriverFolder(u"C:\\Drivers");
  std::ofstream(g_folder + "/KADU.DAT") << "[Common]\r\nInitDataFile1=D.DLL\r\nInitDataFile2=P.INI\r\nInitDataFile3=W.INI\r\n"
                                           "[Halvorn Fuzz Model]\r\nDefaultFile=M.INI\r\nCustomFile=C.INI\r\n";
}

void Write(const std::string& name, const void* data, size_t size) {
  std::ofstream(g_folder + "/" + name, std::ios::binary | std::ios::trunc)
      .write(static_cast<const char*>(data), std::streamsize(size));
}

std::string HostOf(const std::u16string& win) { return kw::WorldMapPath(win); }

// A source code is valid when it is in the fixed source table or in the paper type code range.
bool IsSourceCode(int code) {
  for (const auto& s : kSourceTable)
    if (s.code == code) return true;
  return code >= kPaperTypeCodeBase && code < kPaperTypeCodeBase + int(kPaperTypeTableSize);
}

bool IsPaperCode(int code) {
  for (int i = 0; i < PaperTableCount(); ++i)
    if (PaperTableRows()[i].code == code) return true;
  return false;
}

void CheckModel(const WCHAR* name) {
  ModelRecord* rec = FindModelRecord(name);
  if (!rec) return;
  const ModelInfo& info = rec->info;
  const PaperRecord* rows = PaperTableRows();
  // The model must list 1 to 64 papers, and each item must index into the paper table unless that
  // table is empty.
  Check(info.paper.count >= 1 && info.paper.count <= 64);
  for (int i = 0; i < info.paper.count; ++i)
    Check(PaperTableCount() == 0 || info.paper.items[i] < uint32_t(PaperTableCount()));
  Check(DefaultPaperIndex(info) >= 0 && DefaultPaperIndex(info) < info.paper.count);
  // Indices run below 0 and past the largest count of 64, so every accessor is also asked for
  // out-of-range positions.
  for (int i = -3; i < 70; ++i) {
    int code = PaperCodeAt(info, i);
    Check(code == 0 || IsPaperCode(code));
    const PaperRecord* r = PaperRecordAt(info, i);
    Check(!r || (r >= rows && r < rows + PaperTableCount()));
    // The second argument alternates between 1 and 2 by parity. Any area returned must point
    // inside the paper table rows.
    const uint16_t* area = PrintableAreaAt(info, i, i & 1 ? 1 : 2);
    Check(!area || (reinterpret_cast<const void*>(area) >= rows &&
                    reinterpret_cast<const void*>(area) < rows + PaperTableCount()));
    int w, l;
    PaperSizeAt(info, i, &w, &l);
    PaperFlagsAt(info, i);
    Check(IsSourceCode(SourceCodeAt(info, i)));
    int media = MediaCodeAt(info, i);
    Check(media >= 0 && media <= 19);
    MediaMaskAt(info, i);
    MediaStringAt(info, i);
    // The codes i*7 include negative ones and ones absent from the table. The answer must be the
    // code unchanged, 0, or a listed paper code.
    int duplex = DuplexPaperOfCode(info, i * 7, i & 1);
    Check(duplex == i * 7 || duplex == 0 || IsPaperCode(duplex));
    PaperIndexOfCode(info, i * 7);
    SourceIndexOfCode(info, i * 7);
    MediaIndexOfCode(info, i);
  }
  Check(IsSourceCode(DefaultSourceCode(info)));
  // Every level from -6 to 1 must map to -1 or to a code in kQualityTable.
  for (int level = -6; level <= 1; ++level) {
    int q = QualityCodeOfLevel(info, level);
    bool known = q == -1;
    for (const auto& row : kQualityTable) known = known || row.code == q;
    Check(known);
  }
  int16_t limits[8];
  CustomSizeLimits(info, limits);
  // Each of the 4 x 5 x 2 = 40 resolution, subtype and selector combinations must choose a valid
  // dither table.
  for (int res : {75, 300, 600, 1200})
    for (uint16_t diz : {0x0001, 0x0003, 0xFD03, 0xFF01, 0x1203})
      for (int sub : {0, 2}) Check(DitherTableIsValid(ChooseHalftoneTable(name, res, sub, diz)));
  DefaultQuality(rec);
  DefaultUiQuality(rec);
}

// Example: "ab\x00\x01cd" writes "ab" to M.INI and "cd" to C.INI and removes P.INI. After two
// separators, later separators stay in the paper table's bytes.
void SplitFiles(const uint8_t* data, size_t size) {
  const char* names[] = {"M.INI", "C.INI", "P.INI"};
  size_t start = 0, part = 0;
  for (size_t i = 0; i + 1 < size && part < 2; ++i) {
    if (data[i] == 0 && data[i + 1] == 1) {
      Write(names[part++], data + start, i - start);
      start = i + 2;
      ++i;
    }
  }
  Write(names[part++], data + start, size - start);
  // Files the input did not produce are removed so that none is left over from a previous input.
  for (; part < 3; ++part) std::filesystem::remove(g_folder + "/" + names[part]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Init();
  if (size == 0) return 0;
  // The route byte is taken modulo 4 and then dropped from the input.
  uint8_t route = data[0] % 4;
  ++data;
  --size;
  // Each input starts from the same state: the store freed, the shared cache folder and the data
  // files removed.
  ModelStoreFree();
  std::filesystem::remove_all(HostOf(SharedDataFolder()));
  std::filesystem::remove(g_folder + "/M.INI");
  std::filesystem::remove(g_folder + "/C.INI");
  std::filesystem::remove(g_folder + "/P.INI");
  ModelFiles files = FindModelFiles(kName);
  if (route == 0) {
    SplitFiles(data, size);
    ModelStoreInit(StoreRole::Interface);
    LoadModelRecord(kName, nullptr, FALSE, nullptr);
  } else if (route == 1 || route == 2) {
    std::filesystem::create_directories(HostOf(SharedDataFolder()));
    std::unique_ptr<ModelCache> c(new ModelCache);
    if (route == 1) {
      std::ofstream(HostOf(ModelCachePath(files)), std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    } else {
      std::memset(c.get(), 0, sizeof *c);
      std::memcpy(c.get(), data, std::min(size, sizeof *c));
      // Restoring the size word, the filled flag and the name lets the cache pass those checks, so
      // the remaining fuzzed fields reach the accessors. The name copy includes its terminating
      // zero.
      c->size = kModelCacheSize;
      c->record.filled = 1;
      std::memcpy(c->record.defaults.driverName, kName, (std::char_traits<char16_t>::length(kName) + 1) * 2);
      WriteModelCache(ModelCachePath(files), *c);
    }
    // The renderer role takes the cache, while routes 0 and 3 use the interface role, which parses
    // the data files.
    ModelStoreInit(StoreRole::Renderer);
    LoadModelRecord(kName, nullptr, FALSE, nullptr);
  } else {
    std::filesystem::create_directories(HostOf(SharedDataFolder()));
    std::unique_ptr<CommonCache> c(new CommonCache);
    std::memset(c.get(), 0, sizeof *c);
    std::memcpy(c.get(), data, std::min(size, sizeof *c));
    c->size = kCommonCacheSize;
    c->paperStamp = c->watermarkStamp = 0;  // the stamps of missing files
    WriteCommonCache(CommonCachePath(files), *c);
    ModelStoreInit(StoreRole::Interface);
    LoadModelRecord(kName, nullptr, FALSE, nullptr);
  }
  // CheckModel does nothing when no record was loaded, so inputs that fail to load only exercise
  // the readers.
  CheckModel(kName);
  ModelStoreFree();
  return 0;
}
