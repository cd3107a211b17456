// Page pictures of a job, checked before the job starts and each read when
// its page starts (the page before is dropped first), so memory stays the
// size of one page however many pages the job has.
#pragma once
#include <string>
#include <vector>

#include "tools/kadu-print/page_image.h"

namespace kadu_print {

struct PageReader {
  std::vector<std::string> paths;
  ULONG loadedPage = 0;  // page of `current`, from 1; 0 before the first
  PageImage current;
  std::string error;     // why the last page could not be read
};

// Checks that every path is a readable PBM file with a usable header (the
// picture data of P4 files is checked to be all there).
bool OpenPageReader(const std::vector<std::string>& paths, PageReader* out, std::string* error);
// The picture of `page` (from 1); nullptr with `error` set when it cannot be
// read.
const kw::EnginePageImage* PageReaderGet(PageReader* reader, ULONG page);

}  // namespace kadu_print
