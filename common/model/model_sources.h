// Questions about a model's paper sources and paper types, answered from its
// ModelInfo and the driver's source tables alone (the document defaults
// resolve their cover source with them while the record is being parsed).
#pragma once
#include "common/model/model_record.h"

namespace kadu {

// Sources: the source list holds source table indexes, and 256 + n for entry
// n of the paper-type list.
int SourceIndexOfCode(const ModelInfo& info, int code);
int PaperTypeIndexOfCode(const ModelInfo& info, int code);
// Source code of list entry `index`; an index outside the list means
// "SourceOrder".
int SourceCodeAt(const ModelInfo& info, int index);
// "SourceOrder"'s source; when it is -1, the default paper type.
int DefaultSourceCode(const ModelInfo& info);
// The source code of a list index (below 256: source list, else paper-type
// list at index - 256); false when the index names no entry.
bool SourceCodeOfListIndex(const ModelInfo& info, int index, int* code);

}  // namespace kadu
