/*
 * Keeps at most one decoded page in memory: OpenPageReader checks every file's header up front and
 * stores the paths, and PageReaderGet decodes a file only when asked for a page other than the one
 * held.
 */
#include "tools/kadu-print/page_reader.h"

namespace kadu_print {

bool OpenPageReader(const std::vector<std::string>& paths, PageReader* out, std::string* error) {
  for (const std::string& p : paths)
    if (!CheckPbm(p, error)) return false;
  out->paths = paths;
  out->loadedPage = 0;
  out->current = PageImage{};
  return true;
}

const kw::EnginePageImage* PageReaderGet(PageReader* reader, ULONG page) {
  if (page < 1 || page > reader->paths.size()) {
    reader->error = "no page image for page " + std::to_string(page);
    return nullptr;
  }
  if (reader->loadedPage != page) {
    reader->current = PageImage{};  // the page before goes first
    // Cleared before the read so a failed read never leaves the old page number paired with an
    // emptied picture.
    reader->loadedPage = 0;
    if (!ReadPbm(reader->paths[page - 1], &reader->current, &reader->error)) return nullptr;
    reader->loadedPage = page;
  }
  return &reader->current.image;
}

}  // namespace kadu_print
