/*
 * Replays the raster graphics of a PCL job byte stream onto one bitmap per printed side.
 * RenderPages builds a Renderer, whose Run loop scans for escape and form feed bytes; ParseEscape
 * splits each escape, including combined ones that share a group and parameter, into Escape
 * records with any data payload, and Act updates the page, cursor, raster and duplex state from
 * each. Transfers go through TransferRows, which decodes a row or a block by the current
 * compression method, and PutRow ORs each row into the side's bitmap, which EnsureSide creates on
 * first use. Eject closes the side into the result with its sheet number and face, and problems,
 * including the decoders' own, are kept up to a cap of twenty.
 */
#include "tests/support/page_renderer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "tests/support/pcl_raster_decoder.h"

namespace kadu_test {

namespace {

// Positions are kept in 1/7200 inch, which every resolution divides.
constexpr long kUnit = 7200;

// Looked up by code in both SelectPaper and PclPaperSize; a code missing from kPapers is unknown
// to both.
struct PaperRow {
  int code;
  long width, height, logicalOffset;  // 300 dpi dots
};

// PCL page size codes and the sheet sizes the printer language gives them.
constexpr PaperRow kPapers[] = {
    {1, 2175, 3150, 75},   // Executive
    {2, 2550, 3300, 75},   // Letter
    {3, 2550, 4200, 75},   // Legal
    {6, 3300, 5100, 75},   // Ledger
    {24, 1240, 1748, 71},  // A6
    {25, 1748, 2480, 71},  // A5
    {26, 2480, 3508, 71},  // A4
    {27, 3508, 4961, 71},  // A3
    {45, 2150, 3035, 71},  // JIS B5
    {71, 1181, 1748, 71},  // Hagaki
    {80, 1162, 2250, 75},  // Monarch
    {81, 1237, 2850, 75},  // Com 10
    {90, 1299, 2598, 71},  // DL
    {91, 1913, 2704, 71},  // C5
    {100, 2078, 2952, 71}, // ISO B5
};

// One parameter of an escape sequence; a combined sequence such as "\e*r1s2T" gives two, both with
// group '*' and parameter 'r', one with value 1 and terminator 'S', then one with value 2 and
// terminator 'T'.
struct Escape {
  char group = 0;  // '*', '&', '/', '%', ...
  char param = 0;  // lower case
  char terminator = 0;  // upper case
  bool hasValue = false;
  bool signedValue = false;  // written with + or -: relative
  // Integer part only: ParseValue skips any fraction, and a leading minus makes it negative.
  long value = 0;
};

// The whole state of the printer while Run walks the job once; job is a reference, so the string
// must outlive the Renderer, which RenderPages ensures by keeping it on its own stack.
struct Renderer {
  const std::string& job;
  PageRenderOptions options;
  PageRender out;
  // Index of the next unread byte of job; every parser advances it and checks it against
  // job.size() before reading.
  size_t at = 0;

  // Page state.
  int pageSize = 2;
  // Starts as Letter, code 2, the same state a printer reset sets.
  long paperW = 2550, paperH = 3300, logicalLeft = 75;  // 300 dpi dots
  int orientation = 0;
  long unitsPerInch = 300;
  // 1200 units by default, six lines per inch.
  long vmi = kUnit / 6;           // line spacing
  // 3600 units, half an inch.
  long topMargin = kUnit / 2;
  long curX = 0, curY = 0;        // PCL coordinates, from the logical page's left edge and the top margin
  // The value of "\e&l#S"; nonzero means duplex, which makes Eject alternate front and back.
  long duplex = 0;
  // Set by "\e*t#R" or the private "\e/t#R" forms; 75 again after a reset.
  long rasterDpiX = 75, rasterDpiY = 75;
  // Set by "\e%#B", cleared by "\e%#A" or a UEL; while set, Act ignores every non-'%' escape, and
  // neither form feeds nor "\eE" act.
  bool hpgl = false;

  // Raster graphic.
  bool inGraphic = false;
  // Set when the graphic started with "\e*r32768A"; only then does an end with value 32768 eject
  // the side.
  bool fixedBlock = false;
  // From "\e*b#M"; applies to every later transfer until changed or reset.
  int method = 0;
  long rasterWidth = -1;          // "\e*r#S", dots
  // Used only to check the row count of method 131 blocks.
  long blockRows = -1;            // "\e*r#T"
  long rowX = 0;                  // sheet position of the graphic's left edge, 1/7200 inch
  long rowY = 0;                  // of the next row
  // The previous row, reference for delta rows and the adaptive decoder; its size in bytes fixes
  // the width of every decoded row.
  RasterRow seed;
  // Shared by all transfers; Transfer reads the change in its clippedNonzero around each call.
  RasterDiagnostics diag;

  // The side being printed.
  PrintedSide side;
  bool marked = false;            // anything printed (raster started) on the side
  // In duplex, whether the side being built goes on a back; Eject flips it after each side.
  bool nextIsBack = false;

  explicit Renderer(const std::string& j) : job(j) {}

  // Only the first 20 problems are kept, so a broken stream cannot grow the list without bound.
  void Problem(const std::string& what) {
    if (out.problems.size() < 20) out.problems.push_back(what);
  }

  void SelectPaper(int code) {
    for (const PaperRow& p : kPapers) {
      if (p.code == code) {
        pageSize = code;
        paperW = p.width;
        paperH = p.height;
        logicalLeft = p.logicalOffset;
        return;
      }
    }
    // An unknown code leaves pageSize and the sheet size as they were.
    Problem("page size " + std::to_string(code) + " is not one the renderer knows");
  }

  // Only the margin and cursor are reset; line spacing and unit of measure stay.
  void ResetMargins() {
    topMargin = kUnit / 2;
    curX = 0;
    curY = 0;
  }

  void Eject() {
    side.pclPageSize = pageSize;
    // A blank side never got a grid from EnsureSide, so it takes the sheet size in 300 dpi dots.
    if (side.bits.empty()) {
      side.width = paperW;
      side.height = paperH;
    }
    side.back = duplex != 0 && nextIsBack;
    side.sheet = 0;
    if (!out.sides.empty()) {
      const PrintedSide& last = out.sides.back();
      // A back follows its front on the same sheet and every other side starts a new one: front,
      // back, front gives sheets 0, 0, 1, and simplex sides get 0, 1, 2.
      side.sheet = last.sheet + (side.back && !last.back ? 0 : 1);
    }
    out.sides.push_back(std::move(side));
    // Reassigned after the move so the next side starts with no bits, resolution or clipped count.
    side = PrintedSide{};
    marked = false;
    // Simplex keeps every side a front; duplex alternates.
    nextIsBack = duplex != 0 && !nextIsBack;
    curX = curY = 0;
    // An open graphic does not carry over; a later transfer starts a new one at the logical page's
    // left edge.
    inGraphic = false;
  }

  void EjectIfMarked() {
    if (marked) Eject();
  }

  // The side's grid is fixed by its first raster graphic.
  bool EnsureSide() {
    if (!side.bits.empty()) {
      if (side.dpiX != rasterDpiX || side.dpiY != rasterDpiY) {
        Problem("raster resolutions change within a side");
        // PutRow then drops the row, so a side keeps one grid.
        return false;
      }
      return true;
    }
    side.dpiX = rasterDpiX;
    side.dpiY = rasterDpiY;
    // Example: Letter at 600 dpi gives 2550*600/300 = 5100 by 3300*600/300 = 6600 dots.
    side.width = paperW * rasterDpiX / 300;
    side.height = paperH * rasterDpiY / 300;
    // Stride is computed from the width just set, so this must follow the width assignment.
    side.bits.assign(side.Stride() * size_t(side.height), 0);
    return true;
  }

  // value is the "\e*r#A" start mode: modes 1 and 3 start rows at the cursor's x, others at the
  // left edge, and every non-fixed start takes the cursor's y.
  void StartGraphic(long value, bool fixed) {
    if (orientation != 0) Problem("raster on a page in orientation " + std::to_string(orientation));
    inGraphic = true;
    fixedBlock = fixed;
    marked = true;
    long widthDots = rasterWidth;
    // The raster width rounded up to whole bytes, e.g. 1201 dots give 151 bytes; empty without a
    // width, and TransferRows then sizes it to the page edge.
    seed.assign(widthDots > 0 ? size_t((widthDots + 7) / 8) : 0, 0);
    if (fixed) {
      // The fixed-block raster fills the logical page from the top margin;
      // the driver sends its own margins as white.
      rowX = logicalLeft * kUnit / 300;
      rowY = topMargin;
    } else {
      // Example: logicalLeft 75 with curX 0 gives rowX = 75*7200/300 = 1800, a quarter inch.
      rowX = logicalLeft * kUnit / 300 + ((value == 1 || value == 3) ? curX : 0);
      rowY = topMargin + curY;
    }
    // The result is not needed here: a resolution mismatch is reported now and PutRow checks again
    // before placing any row.
    EnsureSide();
  }

  long RowWidthDots() const {
    // Without a raster width the row runs to the logical page's right edge.
    if (rasterWidth > 0) return rasterWidth;
    // Example: Letter, logicalLeft 75, rowX 1800, 600 dpi: right = 2475*7200/300 = 59400, width =
    // (59400-1800)*600/7200 = 4800 dots.
    long right = (paperW - logicalLeft) * kUnit / 300;
    return std::max<long>(0, (right - rowX) * rasterDpiX / kUnit);
  }

  // Bit 7 of each byte is the row's leftmost dot; dots are ORed in, so overlapping graphics merge.
  void PutRow(const RasterRow& row) {
    if (!EnsureSide()) return;
    // Positions go from 1/7200 inch to dots of the side's grid, e.g. rowY 3600 at 600 dpi is row
    // 300.
    long y = rowY * side.dpiY / kUnit;
    long x0 = rowX * side.dpiX / kUnit;
    long width = RowWidthDots();
    for (size_t i = 0; i < row.size(); ++i) {
      uint8_t b = row[i];
      if (!b) continue;
      for (int k = 0; k < 8; ++k) {
        if (!((b >> (7 - k)) & 1)) continue;
        long dx = long(i) * 8 + k;
        long x = x0 + dx;
        // Dots past the raster width or off the sheet are counted, not drawn.
        if (dx >= width || x < 0 || y < 0 || x >= side.width || y >= side.height) {
          ++side.clippedDots;
          continue;
        }
        side.bits[size_t(y) * side.Stride() + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      }
    }
    // One row down on the side's grid: 7200/600 = 12 units at 600 dpi.
    rowY += kUnit / side.dpiY;
  }

  void Transfer(const uint8_t* data, size_t size) {
    // A transfer without "\e*r#A" starts a graphic implicitly at the left edge.
    if (!inGraphic) StartGraphic(0, false);
    // Bytes a row carries past the raster width are clipped too.
    size_t clippedBefore = diag.clippedNonzero;
    TransferRows(data, size);
    // Bytes the decoder clipped past the width are added as dots, as the header describes.
    side.clippedDots += long(diag.clippedNonzero - clippedBefore);
  }

  void TransferRows(const uint8_t* data, size_t size) {
    if (seed.empty()) {
      // No raster width: the row may run to the logical page's edge.
      seed.assign(size_t((RowWidthDots() + 7) / 8), 0);
    }
    RasterRow row(seed.size());
    std::vector<RasterRow> rows;
    switch (method) {
      case 0: DecodeUnencodedRow(data, size, &row, &diag); break;
      case 1: DecodeRunLengthRow(data, size, &row, &diag); break;
      case 2: DecodePackBitsRow(data, size, &row, &diag); break;
      case 3:
        // A delta row edits a copy of the previous row.
        row = seed;
        DecodeDeltaRow(data, size, &row, &diag);
        break;
      case 5:
        // With the option set each block starts from a zero seed; otherwise the seed carries over,
        // and the decoder updates it in place.
        if (options.seedResetPerBlock) std::fill(seed.begin(), seed.end(), 0);
        DecodeAdaptiveBlock(data, size, &seed, &rows, &diag);
        for (const RasterRow& r : rows) PutRow(r);
        // Block methods place their own rows and return, skipping the seed update below.
        return;
      case 131:
        // Method 131 uses no seed from earlier transfers; its rows take the seed's width.
        DecodePredictiveBlock(data, size, seed.size(), &rows, &diag);
        if (blockRows > 0 && long(rows.size()) != blockRows)
          Problem("method 131 block of " + std::to_string(rows.size()) + " rows, expected " +
                  std::to_string(blockRows));
        for (const RasterRow& r : rows) PutRow(r);
        return;
      default:
        Problem("transfer in unknown compression method " + std::to_string(method));
        return;
    }
    // The decoded row becomes the seed for a following delta row.
    seed = row;
    PutRow(row);
  }

  void SetRasterResolution(char group, long value) {
    // '*' sets both axes to the value; the private '/' form accepts only the three forms the
    // header lists.
    if (group == '*') {
      rasterDpiX = rasterDpiY = value;
      return;
    }
    switch (value) {
      case 1200: rasterDpiX = 600, rasterDpiY = 1200; break;
      case 2400: rasterDpiX = 600, rasterDpiY = 2400; break;
      case 12001200: rasterDpiX = rasterDpiY = 1200; break;
      default: Problem("unknown private raster resolution " + std::to_string(value));
    }
  }

  // Converts from the current unit of measure to 1/7200 inch; a signed value moves relative.
  // Example: after "\e&u600D", "\e*p+300X" moves 300*7200/600 = 3600, half an inch right.
  void MoveCursor(const Escape& e, long* pos) {
    long v = e.value * kUnit / unitsPerInch;
    *pos = e.signedValue ? *pos + v : v;
  }

  void Act(const Escape& e, const uint8_t* payload, size_t payloadSize) {
    if (e.group == '%') {
      if (e.terminator == 'B') hpgl = true;
      if (e.terminator == 'A') hpgl = false;
      if (e.terminator == 'X') {  // UEL
        hpgl = false;
        EjectIfMarked();
      }
      return;
    }
    if (hpgl) return;
    if (e.group == '&' && e.param == 'l') {
      switch (e.terminator) {
        // A marked side is ejected first, so the new size applies only to the next side.
        case 'A': EjectIfMarked(); SelectPaper(int(e.value)); ResetMargins(); break;
        case 'O': orientation = int(e.value); ResetMargins(); break;
        case 'D': if (e.value > 0) vmi = kUnit / e.value; break;
        // In 1/48 inch: 8 gives 8*7200/48 = 1200, six lines per inch.
        case 'C': vmi = e.value * kUnit / 48; break;
        // The margin is counted in lines at the spacing in force now; a later spacing change does
        // not move it.
        case 'E': topMargin = e.value * vmi; break;
        case 'S': duplex = e.value; if (!duplex) nextIsBack = false; break;
        default: break;
      }
    } else if (e.group == '&' && e.param == 'a' && e.terminator == 'G') {
      EjectIfMarked();
      // After any marked side goes out, a blank side is ejected when the requested face (1 front,
      // 2 back) is not the next one.
      if (duplex && e.value == 1 && nextIsBack) Eject();
      if (duplex && e.value == 2 && !nextIsBack) Eject();
    } else if (e.group == '&' && e.param == 'u' && e.terminator == 'D') {
      // Zero or negative units are ignored so MoveCursor never divides by zero.
      if (e.value > 0) unitsPerInch = e.value;
    } else if (e.group == '*' && e.param == 'p') {
      if (e.terminator == 'X') MoveCursor(e, &curX);
      if (e.terminator == 'Y') MoveCursor(e, &curY);
    } else if ((e.group == '*' || e.group == '/') && e.param == 't' && e.terminator == 'R') {
      SetRasterResolution(e.group, e.value);
    } else if (e.group == '*' && e.param == 'r') {
      switch (e.terminator) {
        case 'S': rasterWidth = e.value; break;
        case 'T': blockRows = e.value; break;
        case 'A': StartGraphic(e.hasValue ? e.value : 0, e.value == 32768); break;
        case 'B':
        case 'C':
          inGraphic = false;
          // A fixed-block graphic ended with value 32768 always ejects, even a blank side.
          if (fixedBlock && e.value == 32768) Eject();
          fixedBlock = false;
          break;
        case 'F':
          if (e.value != 0) Problem("raster presentation " + std::to_string(e.value));
          break;
        default: break;
      }
    } else if (e.group == '*' && e.param == 'b') {
      if (e.terminator == 'M') method = int(e.value);
      if (e.terminator == 'W') Transfer(payload, payloadSize);
      // Vertical skip: moves down value rows at the raster resolution and zeroes the seed.
      if (e.terminator == 'Y') {
        if (!inGraphic) StartGraphic(0, false);
        std::fill(seed.begin(), seed.end(), 0);
        rowY += e.value * kUnit / rasterDpiY;
      }
    }
  }

  // A 'W' terminator carries data in every group but "&l", whose 'W' this renderer treats as
  // carrying none.
  static bool Carries(const Escape& e) {
    return e.terminator == 'W' && !(e.group == '&' && e.param == 'l');
  }

  // Reads an optional sign, digits and an ignored fraction: "-12.5" gives value -12, signed; with
  // no digits hasValue is false and value 0.
  void ParseValue(Escape* e) {
    e->signedValue = false;
    bool negative = false;
    if (at < job.size() && (job[at] == '+' || job[at] == '-')) {
      e->signedValue = true;
      negative = job[at++] == '-';
    }
    long v = 0;
    bool digits = false;
    while (at < job.size() && std::isdigit(static_cast<unsigned char>(job[at]))) {
      v = v * 10 + (job[at++] - '0');
      digits = true;
    }
    if (at < job.size() && job[at] == '.') {
      ++at;
      while (at < job.size() && std::isdigit(static_cast<unsigned char>(job[at]))) ++at;
    }
    e->hasValue = digits;
    e->value = negative ? -v : v;
  }

  void ParseEscape() {
    if (at >= job.size()) return;
    auto c = static_cast<unsigned char>(job[at++]);
    // A byte outside 0x21 to 0x2F makes a two-byte escape; only "\eE" is acted on.
    if (c < 0x21 || c > 0x2F) {
      if (c == 'E' && !hpgl) {  // printer reset
        EjectIfMarked();
        pageSize = 2;
        SelectPaper(2);
        orientation = 0;
        unitsPerInch = 300;
        vmi = kUnit / 6;
        ResetMargins();
        duplex = 0;
        nextIsBack = false;
        rasterDpiX = rasterDpiY = 75;
        method = 0;
        rasterWidth = blockRows = -1;
        inGraphic = false;
      }
      return;
    }
    Escape e;
    e.group = char(c);
    // '%' sequences have no parameter character, so the value follows the group directly.
    if (c != '%') {
      if (at >= job.size()) return;
      e.param = char(std::tolower(static_cast<unsigned char>(job[at++])));
    }
    for (;;) {
      ParseValue(&e);
      if (at >= job.size()) {
        Problem("escape sequence cut short");
        return;
      }
      auto t = static_cast<unsigned char>(job[at++]);
      // An upper-case terminator ends the sequence; a lower-case one continues it with the same
      // group and parameter.
      bool last = t >= 0x40 && t <= 0x5E;
      if (!last && !(t >= 0x60 && t <= 0x7E)) {
        Problem("bad escape terminator");
        return;
      }
      e.terminator = char(std::toupper(t));
      const uint8_t* payload = nullptr;
      size_t count = 0;
      if (Carries(e) || (e.group == '&' && e.param == 'n' && e.terminator == 'W') ||
          (e.group == '&' && e.param == 'p' && e.terminator == 'X') ||
          (e.group == '(' && e.param == 's' && e.terminator == 'W') ||
          (e.group == ')' && e.param == 's' && e.terminator == 'W')) {
        count = e.value > 0 ? size_t(e.value) : 0;
        // A payload cut short is clipped to the bytes left, so at never passes job.size().
        if (count > job.size() - at) {
          Problem("data of an escape run past the stream");
          count = job.size() - at;
        }
        payload = reinterpret_cast<const uint8_t*>(job.data()) + at;
        at += count;
      }
      Act(e, payload, count);
      if (last) return;
    }
  }

  void Run() {
    while (at < job.size()) {
      // Bytes other than escape and form feed, text included, are skipped.
      auto b = static_cast<unsigned char>(job[at++]);
      if (b == 0x1B) {
        ParseEscape();
      } else if (b == 0x0C && !hpgl) {
        Eject();
      }
    }
    // A side still marked at the end was never ejected by the stream.
    if (marked) Problem("the stream ends with a side not ejected");
    for (const std::string& p : diag.problems) Problem(p);
  }
};

}  // namespace

// Padding bits past width stay zero because PutRow clips at side.width, so the count is of dots on
// the sheet.
long PrintedSide::BlackDots() const {
  long n = 0;
  for (uint8_t b : bits) n += __builtin_popcount(b);
  return n;
}

bool PclPaperSize(int code, long* width300, long* height300, long* logicalOffset300) {
  for (const PaperRow& p : kPapers) {
    if (p.code == code) {
      *width300 = p.width;
      *height300 = p.height;
      *logicalOffset300 = p.logicalOffset;
      return true;
    }
  }
  return false;
}

// Options are copied in before Run; the result is moved out of the local Renderer.
PageRender RenderPages(const std::string& job, const PageRenderOptions& options) {
  Renderer r(job);
  r.options = options;
  r.Run();
  return std::move(r.out);
}

// Binary PBM uses 1 for black and rows padded to whole bytes, the same layout as bits, so rows are
// written unchanged; a blank side writes white rows at the sheet size.
bool WriteSidePbm(const PrintedSide& side, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P4\n%ld %ld\n", side.width, side.height);
  std::vector<uint8_t> blank(side.Stride(), 0);
  for (long y = 0; y < side.height; ++y) {
    const uint8_t* row = side.bits.empty() ? blank.data() : side.bits.data() + size_t(y) * side.Stride();
    std::fwrite(row, 1, side.Stride(), f);
  }
  // fclose's result also reports a failed final write.
  return std::fclose(f) == 0;
}

}  // namespace kadu_test
