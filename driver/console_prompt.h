// The console prompts of the path rules: the current text on one line, the
// question on the next, and one answer line read from standard input.
#pragma once

#include <cstddef>
#include <functional>

namespace driver {

constexpr std::size_t kAnswerRoom = 80;  // one line of at most 79 characters

struct PromptTexts {
  const char* oldLine;  // printf format with one %s for the current text
  const char* newLine;  // the question; the answer is typed after it
  const char* what;     // the text's name in the line that refuses an answer
};

constexpr PromptTexts kMenuPrompt = {"\nOld menu name: %s", "\nNew menu name (Return for no change): ",
                                     "Menu name"};
constexpr PromptTexts kFontPrompt = {"\nOld font name: %s", "\nNew font name (Return for no change): ",
                                     "Font name"};
constexpr PromptTexts kXrefPrompt = {"\nOld XREF: %s", "\nNew XREF (Return for no change): ", "XREF"};

// Shows the prompt and reads the answer into `answer` (kAnswerRoom bytes). True
// when the answer is not empty and holds at most `most` characters (at most
// 79); an empty line or the end of the input is no answer. A longer answer is
// refused with one line that says the limit, never cut into some other name:
// the current text stays. The rest of a long line is dropped, so it never
// answers the next prompt. After a stop signal nothing is asked and there is no
// answer (the copy in hand is then abandoned).
bool askReplacement(const PromptTexts& prompt, const char* current, std::size_t most, char* answer);

// While it lives, `step` runs before each question is shown (the batch puts the
// drawings copied so far in place, so the answers given to one drawing are in its
// file before the next question waits for the user). One at a time.
class BeforeEachQuestion {
 public:
  explicit BeforeEachQuestion(std::function<void()> step);
  ~BeforeEachQuestion();
  BeforeEachQuestion(const BeforeEachQuestion&) = delete;
  BeforeEachQuestion& operator=(const BeforeEachQuestion&) = delete;

 private:
  std::function<void()> step_;
};

}  // namespace driver
