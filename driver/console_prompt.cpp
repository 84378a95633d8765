// Console prompts of the path rules.
#include "driver/console_prompt.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/dos.h"
#include "platform/stop_signals.h"
#include "support/text_compare.h"

namespace driver {
namespace {

const std::function<void()>* gBeforeQuestion = nullptr;

}  // namespace

BeforeEachQuestion::BeforeEachQuestion(std::function<void()> step) : step_(std::move(step)) {
  gBeforeQuestion = &step_;
}

BeforeEachQuestion::~BeforeEachQuestion() { gBeforeQuestion = nullptr; }

bool askReplacement(const PromptTexts& prompt, const char* current, std::size_t most, char* answer) {
  answer[0] = '\0';
  if (platform::stopSignal() != 0) return false;
  if (gBeforeQuestion != nullptr) (*gBeforeQuestion)();
  std::printf(prompt.oldLine, current);
  std::fputs(prompt.newLine, stdout);
  // One character more than an answer may hold tells a longer line. The layer
  // flushes standard output before it waits, so the prompt is on the screen (or
  // in the pipe) before the program blocks.
  char line[kAnswerRoom + 1];
  platform::readConsoleLine(line, sizeof line);
  answer[0] = '\0';
  if (line[0] == '\0') return false;
  if (std::strlen(line) > most) {
    std::printf("\n%s too long (at most %zu characters): %s kept.\n", prompt.what, most, current);
    return false;
  }
  support::copyText(answer, kAnswerRoom, line);
  return true;
}

}  // namespace driver
