// Which files at a record's path are records of ours, and which are left as
// they are when the picture's path was not named.
#include "record/record_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "record/sheet_record.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;

// Checks how a file is recognised as a sheet record, first from its text alone and then from a
// path on disk. The text counts when it parses as a JSON object whose "format" is the expected
// string; the version does not matter, so a record numbered 9 is still accepted. The path check
// adds a flag saying whether the program chose the path, and an error comes back just when that
// flag is set and the path holds a foreign file.
TEST(RecordCheck, OnlyAnObjectNamingTheRecordFormatIsARecordOfOurs) {
  SheetRecord written;
  written.videoPath = "clip.mp4";
  written.cells.resize(4);
  const struct {
    const char* name;
    std::string text;
    bool ours;
  } cases[] = {
      {"what the writer writes", SheetRecordJson(written), true},
      {"a later version", R"({"format": "stillreel-sheet-record", "format_version": 9})", true},
      {"empty", "", false},
      {"not JSON", "my notes about the holiday", false},
      {"cut short", SheetRecordJson(written).substr(0, 40), false},
      {"an array", R"(["stillreel-sheet-record"])", false},
      {"another program's JSON", R"({"format": "something-else"})", false},
      {"the name as a number", R"({"format": 1})", false},
      {"the previews' record", R"({"format": "stillreel-previews"})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSheetRecordText(c.text), c.ours) << c.name;
}

TEST(RecordCheck, AForeignFileIsRefusedOnlyAtAPathTheProgramChose) {
  // The process id keeps test processes running at the same time out of one another's folder.
  const fs::path folder = fs::temp_directory_path() / ("record_check_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const auto write = [&](const std::string& name, const std::string& text) {
    // The stream is a temporary, so the file is closed and complete before its path is returned.
    std::ofstream(folder / name, std::ios::binary) << text;
    return (folder / name).string();
  };
  const std::string ours = write("ours.jpg.json", SheetRecordJson(SheetRecord{}));
  const std::string foreign = write("notes.jpg.json", "{\"tags\": [\"holiday\"]}");
  fs::create_symlink(foreign, folder / "link.jpg.json");

  // A returned error means refusal and carries the file's path for the message; an empty result
  // lets the caller go on.
  const std::optional<JobError> refused = RefuseForeignRecord(foreign, true);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->what, MessageId::ForeignRecord);
  EXPECT_EQ(refused->file, foreign);
  EXPECT_FALSE(RefuseForeignRecord(foreign, false)) << "a picture path the user named";
  EXPECT_FALSE(RefuseForeignRecord(ours, true));
  EXPECT_FALSE(RefuseForeignRecord((folder / "link.jpg.json").string(), true)) << "a link is replaced, its target kept";
  EXPECT_FALSE(RefuseForeignRecord((folder / "missing.jpg.json").string(), true));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace stillreel
