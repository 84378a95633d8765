// Console prompts of the path rules.
#include "driver/console_prompt.h"

#include <cstdio>

#include "platform/dos.h"

namespace driver {

bool askReplacement(const PromptTexts& prompt, const char* current, char* answer) {
  std::printf(prompt.oldLine, current);
  std::fputs(prompt.newLine, stdout);
  // The layer flushes standard output before it waits, so the prompt is on the
  // screen (or in the pipe) before the program blocks.
  platform::readConsoleLine(answer, kAnswerRoom);
  return answer[0] != '\0';
}

}  // namespace driver
