// loadSettings: the keys of the settings file and what each one switches.
#include "driver/settings.h"

#include <cstring>
#include <optional>

#include "support/text_compare.h"

namespace driver {
namespace {

// Each key is read on its own and changes its setting only when its value is usable, so the values
// already in Settings stand otherwise. Text goes through loadText, while switches are compared
// directly.
constexpr std::size_t kScratchRoom = 1024;

enum class Fit { Cut, Refuse };

// Copies a non-empty value of the key into `field`.
void loadText(support::IniFile& file, const char* section, const char* key, char* field,
              std::size_t room, Fit fit) {
  std::optional<support::String> value = file.GetValue(section, key);
  if (!value) return;
  char scratch[kScratchRoom];
  support::copyText(scratch, sizeof scratch, value->c_str());
  value.reset();
  // An empty value counts as absent, so a key cannot blank a default such as the backup extension.
  if (scratch[0] == '\0') return;
  // The terminator needs a place too: with room 5, ".bak" (4) fits and ".back" (5) is refused.
  if (fit == Fit::Refuse && std::strlen(scratch) >= room) return;
  support::copyText(field, room, scratch);
}

}  // namespace

void loadSettings(support::IniFile& file, Settings& settings) {
  // Each switch is tested only against the opposite of its default; other text leaves the field as
  // it was.
  if (file.ValueMatches("[DWGFiles]", "CreateBackupDWG", "False")) settings.createBackup = false;
  loadText(file, "[DWGFiles]", "BackupExtension", settings.backupExtension,
           sizeof settings.backupExtension, Fit::Refuse);
  if (file.ValueMatches("[DWGFiles]", "RetainOriginalDate", "True")) settings.retainDate = true;
  if (file.ValueMatches("[Menu]", "ExamineMenu", "False")) settings.examineMenu = false;
  loadText(file, "[Menu]", "DefaultMenuName", settings.defaultMenuName,
           sizeof settings.defaultMenuName, Fit::Cut);
  if (file.ValueMatches("[Fonts]", "ExamineFonts", "False")) settings.examineFonts = false;
  if (file.ValueMatches("[Xrefs]", "ExamineXrefs", "False")) settings.examineXrefs = false;
  loadText(file, "[DWGFiles]", "ChangeLog", settings.changeLog, sizeof settings.changeLog,
           Fit::Refuse);
}

}  // namespace driver
