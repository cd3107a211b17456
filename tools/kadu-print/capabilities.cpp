/*
 * Lists every DrvDeviceCapabilities answer of the installed interface library for one printer.
 * kIndexes names each index and the layout of its answer. PrintCapabilities calls the function
 * once per index with no buffer to get the count or value. For list shapes it calls again with a
 * buffer sized by ElementBytes and prints each entry. All calls share one copy of the given
 * DEVMODE.
 */
#include "tools/kadu-print/capabilities.h"

#include <cstring>
#include <vector>

#include "kw/wide.h"
#include "tools/kadu-print/install.h"
#include "windows.h"

namespace kadu_print {
namespace {

using DeviceCapabilitiesFn = DWORD(WINAPI*)(HANDLE, PWSTR, WORD, PVOID, PDEVMODEW);

// Number answers are the return value alone, and Extent packs the width in the low word and the
// height in the high word. The others are arrays of 2-byte words, pairs of LONGs, or
// wide-character names of 24 or 64 characters; OneName64 is a single name whatever the count.
enum class Shape { Number, Words, Points, Names24, Names64, Pairs, Extent, OneName64 };
struct Index {
  WORD index;
  const char* name;
  Shape shape;
};
// The order here is the order of the output lines.
const Index kIndexes[] = {
    {DC_FIELDS, "DC_FIELDS", Shape::Number},          {DC_PAPERS, "DC_PAPERS", Shape::Words},
    {DC_PAPERSIZE, "DC_PAPERSIZE", Shape::Points},    {DC_MINEXTENT, "DC_MINEXTENT", Shape::Extent},
    {DC_MAXEXTENT, "DC_MAXEXTENT", Shape::Extent},    {DC_BINS, "DC_BINS", Shape::Words},
    {DC_DUPLEX, "DC_DUPLEX", Shape::Number},          {DC_SIZE, "DC_SIZE", Shape::Number},
    {DC_EXTRA, "DC_EXTRA", Shape::Number},            {DC_VERSION, "DC_VERSION", Shape::Number},
    {DC_DRIVER, "DC_DRIVER", Shape::Number},          {DC_BINNAMES, "DC_BINNAMES", Shape::Names24},
    {DC_ENUMRESOLUTIONS, "DC_ENUMRESOLUTIONS", Shape::Pairs},
    {DC_FILEDEPENDENCIES, "DC_FILEDEPENDENCIES", Shape::Number},
    {DC_TRUETYPE, "DC_TRUETYPE", Shape::Number},      {DC_PAPERNAMES, "DC_PAPERNAMES", Shape::Names64},
    {DC_ORIENTATION, "DC_ORIENTATION", Shape::Number}, {DC_COPIES, "DC_COPIES", Shape::Number},
    {DC_BINADJUST, "DC_BINADJUST", Shape::Number},    {DC_EMF_COMPLIANT, "DC_EMF_COMPLIANT", Shape::Number},
    {DC_DATATYPE_PRODUCED, "DC_DATATYPE_PRODUCED", Shape::Number},
    {DC_COLLATE, "DC_COLLATE", Shape::Number},        {DC_MANUFACTURER, "DC_MANUFACTURER", Shape::Number},
    {DC_MODEL, "DC_MODEL", Shape::Number},            {DC_PERSONALITY, "DC_PERSONALITY", Shape::Number},
    {DC_PRINTRATE, "DC_PRINTRATE", Shape::Number},    {DC_PRINTRATEUNIT, "DC_PRINTRATEUNIT", Shape::Number},
    {DC_PRINTERMEM, "DC_PRINTERMEM", Shape::Number},  {DC_MEDIAREADY, "DC_MEDIAREADY", Shape::OneName64},
    {DC_STAPLE, "DC_STAPLE", Shape::Number},          {DC_PRINTRATEPPM, "DC_PRINTRATEPPM", Shape::Number},
    {DC_COLORDEVICE, "DC_COLORDEVICE", Shape::Number}, {DC_NUP, "DC_NUP", Shape::Number},
};

// Size in bytes of one entry, where 0 means the answer has no buffer form; 48 and 128 are 24 and
// 64 two-byte characters.
size_t ElementBytes(Shape s) {
  switch (s) {
    case Shape::Words: return 2;
    case Shape::Points: case Shape::Pairs: return 8;
    case Shape::Names24: return 48;
    case Shape::Names64: case Shape::OneName64: return 128;
    default: return 0;
  }
}

}  // namespace

bool PrintCapabilities(const std::u16string& printer, const kadu::DriverDevmode& devmode, FILE* out,
                       std::string* error) {
  std::u16string path;
  if (!InstallInterfaceLibrary(&path, error)) return false;
  HMODULE ui = LoadLibraryW(path.c_str());
  if (!ui) {
    *error = "the interface library cannot be loaded from " + kw::Narrow(path);
    return false;
  }
  auto fn = reinterpret_cast<DeviceCapabilitiesFn>(GetProcAddress(ui, "DrvDeviceCapabilities"));
  HANDLE h = nullptr;
  std::u16string name = printer;
  if (!fn || !OpenPrinterW(name.data(), &h, nullptr)) {
    FreeLibrary(ui);
    *error = fn ? "cannot open the printer " + kw::Narrow(printer) : "KADU_UI has no DrvDeviceCapabilities";
    return false;
  }
  // A copy, since the function takes a non-const DEVMODE.
  kadu::DriverDevmode dm = devmode;
  for (const Index& ix : kIndexes) {
    DWORD n = fn(h, name.data(), ix.index, nullptr, &dm.dm);
    // The count is printed as a signed value, so DWORD(-1) shows as -1.
    std::fprintf(out, "%s (%u): %ld", ix.name, ix.index, long(LONG(n)));
    size_t bytes = ElementBytes(ix.shape);
    // For example, n = 200 * 65536 + 100 prints " = 100 x 200".
    if (ix.shape == Shape::Extent) std::fprintf(out, " = %u x %u", LOWORD(n), HIWORD(n));
    // Failures (-1) and zero counts get no second call.
    if (bytes && n != DWORD(-1) && n > 0) {
      size_t count = ix.shape == Shape::OneName64 ? 1 : n;
      std::vector<BYTE> buf(count * bytes + 2, 0);
      fn(h, name.data(), ix.index, buf.data(), &dm.dm);
      for (size_t i = 0; i < count; ++i) {
        const BYTE* e = buf.data() + i * bytes;
        std::fputs(i ? ", " : " [", out);
        switch (ix.shape) {
          // Each entry is assembled little-endian from its two bytes.
          case Shape::Words: std::fprintf(out, "%u", unsigned(e[0] | e[1] << 8)); break;
          case Shape::Points: case Shape::Pairs: {
            LONG v[2];
            std::memcpy(v, e, 8);
            std::fprintf(out, "%ld x %ld", long(v[0]), long(v[1]));
            break;
          }
          default: {
            const auto* w = reinterpret_cast<const WCHAR*>(e);
            size_t len = 0;
            while (len < bytes / 2 && w[len]) ++len;
            std::fprintf(out, "\"%s\"", kw::Narrow(std::u16string(w, len)).c_str());
          }
        }
      }
      std::fputs("]", out);
    }
    std::fputs("\n", out);
  }
  ClosePrinter(h);
  FreeLibrary(ui);
  return true;
}

}  // namespace kadu_print
