#pragma once
// What the fuzz targets share: scratch files of their own, the messages the
// readers show (recorded, not printed), and checks that stop the run as a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/messages.h"

namespace stillreel::fuzz {

// A path named name in a folder of this process's own (under $TMPDIR or /tmp),
// made on first use and removed when the process ends normally.
std::string ScratchPath(const std::string& name);

// Replaces the file at path with exactly these bytes.
void WriteBytes(const std::string& path, const uint8_t* data, size_t size);

// Prints what failed and aborts, which libFuzzer reports as a crash with its input.
[[noreturn]] void Fail(const std::string& what);
inline void Require(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// Installed for the whole run: keeps the texts shown since the last Clear().
class RecordedMessages final : public MessageService {
 public:
  static RecordedMessages& Installed();
  void Show(const std::string& text, const std::string& title, MessageIcon icon) override;
  void Clear() { texts_.clear(); }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
};

}  // namespace stillreel::fuzz
