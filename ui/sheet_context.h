// The per-sheet state of the property pages: one zero-initialised movable
// block per open sheet; the pages get its address as their page parameter.
#pragma once
#include <cstdint>

#include "common/devmode/devmode_record.h"
#include "common/model/model_record.h"
#include "windows.h"

namespace kadu::ui {

enum SheetFlag : WORD { kSheetApplied = 0x1, kSheetDevice = 0x8000 };

struct SheetContext {
  HGLOBAL block;  // the block that holds this context
  HANDLE printer;
  WCHAR printerName[65];
  DWORD fMode;
  DEVMODEW* pdmIn;
  DEVMODEW* pdmOut;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  DriverDevmode printerDefault;  // carries the data stamps
  DriverDevmode base;            // default merged with the stored and incoming DEVMODEs
  DriverDevmode edited;          // what the pages change
  DriverDevmode* current;
  PrivateDevmode* currentPriv;
  ModelInfo model;  // bit 15 of wFinisherType from bit 0 of wDeviceOptions
  HMODULE strings, dialogs;  // held by this sheet; dialogs == strings when no dialogs module loaded
  int mayChange;
  int measure;  // 0 metric, 1 U.S.
  WORD flags;
  bool committed;  // the commit step ran (OK, then the Setup page's release)
};

}  // namespace kadu::ui
