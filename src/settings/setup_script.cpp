// The "$" setup script: lines of "$Key=value" that override titles, directory, command and behaviour flags.
#include "settings/setup_script.h"

#include "common/text.h"
#include "format/format.h"
#include "state/work_area.h"

namespace {

constexpr uint32_t ValueCapacity = 256;

// The bits of a "$Flag=" value. The low ones turn a setting on and mean what the same bits of SettingsFlags mean
// (bit 3: do not skip); the bit eight places higher undoes what the lower one does.
constexpr uint16_t ScriptAutoStart = FlagAutoStart;
constexpr uint16_t ScriptOverwriteWithoutAsking = FlagOverwriteWithoutAsking;
constexpr uint16_t ScriptNoSkipNotOlder = FlagNoSkipNotOlder;
constexpr uint16_t ScriptRestoreAttributes = 0x0010;  // no bit of SettingsFlags: the block has a byte of its own
constexpr uint16_t ScriptKeepControlsEnabled = 0x2000;  // on only: nothing turns it off
constexpr uint16_t Undo(uint16_t bit) { return static_cast<uint16_t>(bit << 8); }
constexpr uint8_t RestoreAttributesOn = '/';  // what the bit stores in RestoreAttributes, tested for zero only

bool IsText(char c) { return static_cast<uint8_t>(c) >= 32; }

// Moves over bytes 1..31; true when text remains.
bool SkipControlBytes(const char*& cursor) {
  while (*cursor != 0 && !IsText(*cursor)) ++cursor;
  return *cursor != 0;
}

void CopyScriptValue(const char*& cursor, char* destination, uint32_t capacity) {
  uint32_t copied = 0;
  while (IsText(*cursor) && copied < capacity - 1) destination[copied++] = *cursor++;
  destination[copied] = 0;
}

void SkipToLineEnd(const char*& cursor) {
  while (IsText(*cursor)) ++cursor;
}

// Decimal as the C library's atoi reads it; values beyond 32 bits wrap, and only the low 16 bits are used.
uint16_t ReadFlagNumber(const char* text) {
  while (*text == ' ') ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<uint32_t>(*text - '0');
  return static_cast<uint16_t>(negative ? 0u - value : value);
}

// In this order, so that when both bits of a pair are given the one that undoes wins.
void ApplyFlags(const char* value) {
  const uint16_t bits = ReadFlagNumber(value);
  uint8_t& restore = Work->Settings.RestoreAttributes;
  if (bits & ScriptAutoStart) AutoStart = true;
  if (bits & ScriptOverwriteWithoutAsking) OverwriteWithoutAsking = true;
  if (bits & ScriptNoSkipNotOlder) SkipNotOlder = false;
  if (bits & ScriptRestoreAttributes) restore = RestoreAttributesOn;
  if (bits & Undo(ScriptAutoStart)) AutoStart = false;
  if (bits & Undo(ScriptOverwriteWithoutAsking)) OverwriteWithoutAsking = false;
  if (bits & Undo(ScriptNoSkipNotOlder)) SkipNotOlder = true;
  if (bits & Undo(ScriptRestoreAttributes)) restore = 0;
  if (bits & ScriptKeepControlsEnabled) KeepControlsEnabled = true;
}

// Titles hold 79 characters: a longer value is cut there.
void SetWindowTitle(const char* value) { CopyText(Work->WindowTitle, value, sizeof Work->WindowTitle); }
void SetInstallTitle(const char* value) { CopyText(Work->InstallTitle, value, sizeof Work->InstallTitle); }
// Only while no directory is set: the settings block's, or an earlier line's, wins.
void SetInstallDir(const char* value) {
  char* installDir = Work->Settings.InstallDir;
  if (installDir[0] == 0) CopyText(installDir, value, sizeof Work->Settings.InstallDir);
}
void SetCommand(const char* value) { CopyText(Work->Settings.Command, value, sizeof Work->Settings.Command); }

// A key, "=" included, and what its value does.
struct ScriptKey {
  const char* text;
  uint32_t length;
  void (*apply)(const char* value);
};

template <uint32_t Size>
constexpr ScriptKey Key(const char (&text)[Size], void (*apply)(const char* value)) {
  return {text, Size - 1, apply};
}

// Looked for in this order.
constexpr ScriptKey ScriptKeys[] = {
    Key("$WindowTitle=", SetWindowTitle), Key("$InstallTitle=", SetInstallTitle), Key("$InstallDir=", SetInstallDir),
    Key("$Command=", SetCommand),         Key("$Flag=", ApplyFlags),
};

// The first key the text at the cursor begins with, in any case, and the cursor past it; null when none does.
const ScriptKey* MatchScriptKey(const char*& cursor) {
  for (const ScriptKey& key : ScriptKeys) {
    if (EqualsIgnoringCase(cursor, key.text, key.length)) {
      cursor += key.length;
      return &key;
    }
  }
  return nullptr;
}

}  // namespace

void RunSetupScript() {
  const char* cursor = Work->ScriptText;
  char value[ValueCapacity];
  if (!SkipControlBytes(cursor)) return;
  do {
    if (const ScriptKey* key = MatchScriptKey(cursor)) {
      CopyScriptValue(cursor, value, ValueCapacity);
      key->apply(value);
    }
    SkipToLineEnd(cursor);
  } while (SkipControlBytes(cursor));
}
