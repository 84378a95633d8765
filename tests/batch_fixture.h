// The batch in-process, in a temporary current directory, with a stand-in copy
// step that writes "NEW " and the old content under the temporary name, so the
// batch's side of a run can be tested without the drawing library.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/batch.h"
#include "driver/program_exit.h"
#include "platform/dos.h"
#include "platform_fixture.h"

class BatchTest : public TempDirTest {
 protected:
  struct Call {
    std::string drawingPath, tempPath;
  };

  // The stand-in copy step: copies the drawing (read through the DOS layer) with
  // "NEW " in front under the temporary name; gives 0 when the drawing cannot be
  // read, like the copy pass.
  static int16_t copyThroughLayer(const char* drawingPath, const char* tempPath) {
    std::FILE* in = platform::openStream(drawingPath, "rb");
    if (in == nullptr) return 0;
    std::string content = "NEW ";
    for (int c; (c = std::fgetc(in)) != EOF;) content += static_cast<char>(c);
    std::fclose(in);
    std::FILE* out = platform::openStream(tempPath, "w+b");
    if (out == nullptr) return 0;
    std::fwrite(content.data(), 1, content.size(), out);
    std::fclose(out);
    return 1;
  }

  void SetUp() override {
    TempDirTest::SetUp();
    context.copyDrawing = [this](const char* drawingPath, const char* tempPath) -> int16_t {
      calls.push_back({drawingPath, tempPath});
      return copyStep(drawingPath, tempPath);
    };
  }

  // Runs the batch; the status of its normal end or of a stop.
  int run(const std::vector<std::string>& arguments) {
    context.options = driver::BatchOptions{};
    context.names = driver::DrawingNames{};
    testing::internal::CaptureStdout();
    int status;
    try {
      status = driver::runBatch(context, arguments);
    } catch (const driver::ProgramExit& stop) {
      status = stop.status;
    }
    output = testing::internal::GetCapturedStdout();
    return status;
  }

  std::vector<std::string> drawingsCopied() const {
    std::vector<std::string> names;
    for (const Call& call : calls) names.push_back(call.drawingPath);
    return names;
  }

  // The "Processing" line as a file or pipe (standard output captured) gets it.
  static std::string processingLine(const std::string& drawingPath) {
    return "Processing " + drawingPath + "\n";
  }

  driver::BatchContext context;
  driver::CopyStep copyStep = copyThroughLayer;
  std::vector<Call> calls;
  std::string output;
};
