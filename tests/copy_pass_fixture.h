// A temporary folder with the drawing library started, and the copy pass run in
// process on bytes written there, with every name examined by no rule (so a copy
// changes nothing the rules would). A copy that ends the program is a failure of
// the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "driver/batch_options.h"
#include "driver/copy_pass.h"
#include "driver/library_start.h"
#include "driver/program_exit.h"
#include "driver/settings.h"
#include "platform_fixture.h"

class CopyPassInProcessTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(driver::startLibrary());
    settings_.examineMenu = settings_.examineFonts = settings_.examineXrefs = false;
  }
  void TearDown() override {
    driver::stopLibrary();
    TempDirTest::TearDown();
  }

  // 1 when the pass made a copy of `bytes` (written to in.dwg); the copy is then at `to`.
  int16_t copy(const std::string& bytes, const std::string& to = "out.dwg") {
    write("in.dwg", bytes);
    driver::RuleOptions rules{settings_, options_};
    int16_t result = 0;
    try {
      result = driver::copyDrawing(rules, at("in.dwg").c_str(), at(to).c_str());
    } catch (const driver::ProgramExit& e) {
      ADD_FAILURE() << "the copy pass ended the program with status " << e.status;
    }
    return result;
  }

  driver::Settings settings_;
  driver::BatchOptions options_;
};
