// A PDEV for a job of a shipped model: the printer's default settings, the
// model's record and an output stream bound to a memory printer.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/model/model_store.h"
#include "kw/hooks_engine.h"
#include "kw/hooks_spooler.h"
#include "render/output/escape_writer.h"
#include "render/pdev/pdev.h"
#include "render/output/spool_stream.h"
#include "tests/devmode/devmode_fixture.h"

namespace kadu_test {

using namespace kadu::render;

class PjlJobFixture : public DevmodeWorld {
 protected:
  void SetUp() override {
    DevmodeWorld::SetUp();
    kw::hooks::SpoolerResetHooks();
    kw::hooks::EngineSetAbort(false);
  }
  void TearDown() override {
    if (pdev_) {
      SpoolFreeBuffers(&pdev_->stream);
      CloseHandle(pdev_->hPrinter);
    }
    kw::hooks::SpoolerResetHooks();
    DevmodeWorld::TearDown();
  }

  // A fresh PDEV for `printer` of model `driver` at 600 dpi.
  PDEV& NewPdev(const char16_t* printer, const char16_t* driver) {
    if (pdev_) {
      SpoolFreeBuffers(&pdev_->stream);
      CloseHandle(pdev_->hPrinter);
    }
    pdev_ = std::make_unique<PDEV>();
    PDEV& p = *pdev_;
    p.signature1 = p.signature2 = kPdevSignature;
    p.hPrinter = kw::hooks::SpoolerOpenMemoryPrinter();
    p.resolution = 600;
    SpoolInit(&p.stream, p.hPrinter);
    p.stream.yResolution = 600;
    ResetEscapeCombining(&p.stream);
    EXPECT_TRUE(SpoolAllocBlock(&p.stream));
    p.devmode = Default(printer);
    p.model = kadu::FindModelRecord(driver);
    EXPECT_NE(p.model, nullptr);
    return p;
  }

  std::string Flushed() {
    EXPECT_TRUE(SpoolFlush(&pdev_->stream));
    return kw::hooks::SpoolerPrinterBytes(pdev_->hPrinter);
  }

  std::unique_ptr<PDEV> pdev_;
};

}  // namespace kadu_test
