// Reading dialog templates within their size.
#include <cstring>

#include "kw/dialog_template.h"

namespace kw {
namespace {

// A little-endian cursor over size bytes. Any read past the end clears ok permanently, and every
// later read returns 0, so callers check ok only after a block of reads.
struct Reader {
  const BYTE* p;
  size_t size, pos = 0;
  bool ok = true;
  bool Need(size_t n) {
    if (!ok || pos + n > size) ok = false;
    return ok;
  }
  WORD Word() {
    if (!Need(2)) return 0;
    WORD v = WORD(p[pos] | (p[pos + 1] << 8));
    pos += 2;
    return v;
  }
  DWORD Dword() {
    DWORD lo = Word();
    return lo | (DWORD(Word()) << 16);
  }
  BYTE Byte() {
    if (!Need(1)) return 0;
    return p[pos++];
  }
  std::u16string Sz() {
    std::u16string s;
    for (;;) {
      WORD c = Word();
      if (!ok || c == 0) break;
      // Strings longer than 4096 characters are cut, but the rest is still consumed so that the
      // position stays correct.
      if (s.size() < 4096) s += WCHAR(c);
    }
    return s;
  }
  // A leading 0xFFFF is followed by an ordinal, a leading 0 means no name, and any other word is
  // the first character of a string.
  DialogName NameOrOrdinal() {
    DialogName n;
    WORD first = Word();
    if (first == 0xFFFF) {
      n.isOrdinal = true;
      n.ordinal = Word();
    } else if (first != 0) {
      n.text += WCHAR(first);
      n.text += Sz();
    }
    return n;
  }
  // Rounds up to a multiple of 4 from the start of the data: 13 becomes 16. This may move pos past
  // size, and the next Need then fails.
  void AlignDword() { pos = (pos + 3) & ~size_t(3); }
};

}  // namespace

bool ParseDialogTemplate(const void* data, size_t size, DialogTemplateInfo* out) {
  if (!data || !out) return false;
  *out = DialogTemplateInfo{};
  Reader r{(const BYTE*)data, size};
  WORD count = 0;
  // Extended templates begin with version 1 and signature 0xFFFF, and they store the help id and
  // swap the order of the style fields.
  if (size >= 4 && r.p[0] == 1 && r.p[1] == 0 && r.p[2] == 0xFF && r.p[3] == 0xFF) {
    out->extended = true;
    r.pos = 4;
    out->helpId = r.Dword();
    out->exStyle = r.Dword();
    out->style = r.Dword();
  } else {
    out->style = r.Dword();
    out->exStyle = r.Dword();
  }
  count = r.Word();
  out->x = short(r.Word());
  out->y = short(r.Word());
  out->cx = short(r.Word());
  out->cy = short(r.Word());
  out->menu = r.NameOrOrdinal();
  out->cls = r.NameOrOrdinal();
  out->title = r.Sz();
  // Font fields exist only with DS_SETFONT; weight, italic and charset are present only in
  // extended templates.
  if (out->style & DS_SETFONT) {
    out->hasFont = true;
    out->pointSize = r.Word();
    if (out->extended) {
      out->weight = r.Word();
      out->italic = r.Byte();
      out->charSet = r.Byte();
    }
    out->face = r.Sz();
  }
  if (!r.ok) return false;
  for (WORD i = 0; i < count; ++i) {
    r.AlignDword();
    DialogItem it;
    if (out->extended) {
      it.helpId = r.Dword();
      it.exStyle = r.Dword();
      it.style = r.Dword();
    } else {
      it.style = r.Dword();
      it.exStyle = r.Dword();
    }
    it.x = short(r.Word());
    it.y = short(r.Word());
    it.cx = short(r.Word());
    it.cy = short(r.Word());
    // Extended items carry a 32-bit id; classic items carry 16 bits.
    it.id = out->extended ? r.Dword() : r.Word();
    it.cls = r.NameOrOrdinal();
    it.title = r.NameOrOrdinal();
    // Counts creation-data bytes that follow. They are copied only if they fit; otherwise ok is
    // already false and the parse fails just below.
    WORD extra = r.Word();
    if (extra && r.Need(extra)) {
      it.creationData.assign(r.p + r.pos, r.p + r.pos + extra);
      r.pos += extra;
    }
    if (!r.ok) return false;
    out->items.push_back(std::move(it));
  }
  return true;
}

}  // namespace kw
