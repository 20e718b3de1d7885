#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "startup/ini_file.h"
#include "support/scratch.h"
#include "startup/settings.h"

namespace stillreel {
namespace {

using test_support::ScratchFolder;
namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  // Settings as read from a file with these bytes, starting from a record
  // whose fields all differ from every expected value.
  JobSettings LoadFrom(const std::string& bytes) {
    test_support::WriteWholeFile(file_, bytes);
    return Load();
  }
  JobSettings Load() {
    JobSettings job;
    job.Position = -99;
    job.ScreenSize = "stale";
    job.Thumbnails = "stale";
    job.Quality = 1;
    job.AVSInput = -99;
    job.Record = -99;
    job.Format = "stale";
    LoadSettingsFrom(file_.string(), job);
    return job;
  }
  std::string Value(const std::string& bytes, const std::string& key) {
    test_support::WriteWholeFile(file_, bytes);
    return ReadIniValue("Setting", key, file_.string(), "<default>");
  }

  ScratchFolder scratch_;
  fs::path file_ = scratch_.path() / "stillreel.ini";
};

void ExpectDefaults(const JobSettings& job) {
  EXPECT_EQ(job.Position, 0);
  EXPECT_EQ(job.ScreenSize, "");
  EXPECT_EQ(job.Thumbnails, "1x1");
  EXPECT_EQ(job.Quality, 85);
  EXPECT_EQ(job.AVSInput, 0);
  EXPECT_EQ(job.Record, 0);
  EXPECT_EQ(job.Format, ".jpg");
}

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndIsNotCreated) {
  ExpectDefaults(Load());
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(SettingsFileTest, MissingSectionGivesDefaults) {
  ExpectDefaults(LoadFrom("[Other]\nPosition=12\nQuality=50\nThumbnails=3x3\nAVSInput=1\n"));
}

TEST_F(SettingsFileTest, AllKeysRead) {
  JobSettings job = LoadFrom("[Setting]\r\nPosition=12\r\nScreenSize=320x240\r\nThumbnails=4x4\r\n"
                             "Quality=90\r\nAVSInput=1\r\nRecord=1\r\n");
  EXPECT_EQ(job.Position, 12);
  EXPECT_EQ(job.ScreenSize, "320x240");
  EXPECT_EQ(job.Thumbnails, "4x4");
  EXPECT_EQ(job.Quality, 90);
  EXPECT_EQ(job.AVSInput, 1);
  EXPECT_EQ(job.Record, 1);
}

// Pick names a word: even or shots in any case; missing or empty is even
// spacing, and another word keeps what the field held (here 7).
TEST_F(SettingsFileTest, PickReadsEvenOrShots) {
  const struct {
    const char* line;
    int32_t pickShots;
  } cases[] = {{"Pick=shots", 1}, {"Pick= Shots ", 1}, {"Pick=EVEN", 0}, {"Pick=", 0}, {"Other=1", 0},
               {"Pick=scenes", 7}, {"Pick=1", 7}};
  for (const auto& c : cases) {
    test_support::WriteWholeFile(file_, std::string("[Setting]\n") + c.line + "\n");
    JobSettings job;
    job.PickShots = 7;
    LoadSettingsFrom(file_.string(), job);
    EXPECT_EQ(job.PickShots, c.pickShots) << c.line;
  }
}

struct ValueCase {
  const char* line;
  int32_t position;
  uint8_t quality;
};

// Present but not convertible keeps what the field held (here -99 and 1: in a
// run, the defaults 0 and 85); an empty value gives the default.
TEST_F(SettingsFileTest, NumericValues) {
  const ValueCase cases[] = {
      {"Quality=abc", 0, 1},      {"Quality=300", 0, 1},    {"Quality=", 0, 85},
      {"Quality=100", 0, 100},    {"Quality= 70 ", 0, 70},  {"Quality=-1", 0, 1},
      {"Quality=18446744073709551871", 0, 1},
      {"Position=7.5", 8, 85},    {"Position=6.5", 6, 85},  {"Position=ten", -99, 85},
      {"Position=-4", -4, 85},    {"Position=1e3", -99, 85}, {"Position='12'", 12, 85},
      {"Position=18446744073709551620", -99, 85},
  };
  for (const ValueCase& c : cases) {
    JobSettings job = LoadFrom(std::string("[Setting]\n") + c.line + "\n");
    EXPECT_EQ(job.Position, c.position) << c.line;
    EXPECT_EQ(job.Quality, c.quality) << c.line;
  }
}

// A grid or size that gives no cell keeps what the field held, and says so
// on standard error, naming the key and the value.
TEST_F(SettingsFileTest, GridAndSizeValuesThatGiveNoCellDoNotConvert) {
  struct Case {
    const char* line;
    const char* thumbnails;
    const char* screenSize;
  } const cases[] = {
      {"Thumbnails=3X3", "stale", ""},
      {"Thumbnails=0x0", "stale", ""},
      {"Thumbnails=18446744073709551619x1", "stale", ""},
      {"Thumbnails=4x3", "4x3", ""},
      {"Thumbnails=", "1x1", ""},
      {"ScreenSize=big", "1x1", "stale"},
      {"ScreenSize=320x0", "1x1", "stale"},
      {"ScreenSize=320x240", "1x1", "320x240"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const JobSettings job = LoadFrom(std::string("[Setting]\n") + c.line + "\n");
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(job.Thumbnails, c.thumbnails) << c.line;
    EXPECT_EQ(job.ScreenSize, c.screenSize) << c.line;
    const bool refused = std::string(c.thumbnails) == "stale" || std::string(c.screenSize) == "stale";
    EXPECT_EQ(warnings.find(c.line) != std::string::npos, refused) << c.line << ": " << warnings;
    if (refused) {
      EXPECT_NE(warnings.find("lower-case x"), std::string::npos) << warnings;
    }
  }
}

// The picture format by name, in any case: a name that is none keeps what the
// field held and says so, naming the key, the value and the names there are.
TEST_F(SettingsFileTest, PictureFormatByName) {
  struct Case {
    const char* line;
    const char* format;
  } const cases[] = {
      {"Format=png", ".png"}, {"Format= WebP ", ".webp"}, {"Format=JPEG", ".jpg"}, {"Format=", ".jpg"},
      {"Format=gif", "stale"}, {"Format=.png", "stale"}, {"Format=jpg", "stale"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const JobSettings job = LoadFrom(std::string("[Setting]\n") + c.line + "\n");
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(job.Format, c.format) << c.line;
    if (std::string(c.format) == "stale") {
      EXPECT_NE(warnings.find(std::string(c.line) + " is not used"), std::string::npos) << warnings;
      EXPECT_NE(warnings.find("jpeg, png or webp"), std::string::npos) << warnings;
    } else {
      EXPECT_EQ(warnings, "") << c.line;
    }
  }
}

TEST_F(SettingsFileTest, FileIsLeftUnchanged) {
  const std::string bytes = "[Setting]\nPosition=3\n";
  test_support::WriteWholeFile(file_, bytes);
  chmod(file_.c_str(), 0444);
  const auto before = fs::last_write_time(file_);
  Load();
  EXPECT_EQ(test_support::ReadWholeFile(file_), bytes);
  EXPECT_EQ(fs::last_write_time(file_), before);
}

struct IniCase {
  const char* bytes;
  const char* key;
  const char* value;
};

TEST_F(SettingsFileTest, ReaderProperties) {
  const IniCase cases[] = {
      {"[SETTING]\nposition=12\n", "Position", "12"},                 // names ignore case
      {"  [ Setting ]  \n  Position  =  12  \n", "Position", "12"},  // blanks dropped
      {"[Setting]\nPosition=\t12\t\n", "Position", "12"},
      {"[Setting]\nScreenSize=\"320x240\"\n", "ScreenSize", "320x240"},
      {"[Setting]\nScreenSize=' a b '\n", "ScreenSize", " a b "},     // quotes keep inner blanks
      {"[Setting]\nScreenSize=\"320x240'\n", "ScreenSize", "\"320x240'"},  // unmatched quotes stay
      {"[Setting]\nScreenSize=\"\n", "ScreenSize", "\""},
      {"[Setting]\nScreenSize=a=b\n", "ScreenSize", "a=b"},
      {"\xEF\xBB\xBF[Setting]\r\nPosition=5\r\n", "Position", "5"},   // byte-order mark, CR LF
      {"[Setting]\nPosition=5", "Position", "5"},                     // no final line end
      {"[Setting]\nPosition=5\nPosition=6\n", "Position", "5"},      // first one wins
      {"[Other]\nPosition=1\n[Setting]\nPosition=2\n", "Position", "2"},
      {"[Setting]\nPosition=1\n[Other]\nPosition=2\n", "Position", "1"},
      {"[Setting]\nPositions=1\n", "Position", "<default>"},
      {"[Setting]\nPosition\n", "Position", "<default>"},
      {"Position=1\n", "Position", "<default>"},                      // before any section
      {"[Setting]\nPosition=\n", "Position", ""},                     // present and empty
  };
  for (const IniCase& c : cases) EXPECT_EQ(Value(c.bytes, c.key), c.value) << "file: " << c.bytes;
}

TEST_F(SettingsFileTest, LongValueIsCutTo4095Characters) {
  const std::string longValue(5000, 'v');
  EXPECT_EQ(Value("[Setting]\nScreenSize=" + longValue + "\n", "ScreenSize"), longValue.substr(0, 4095));
  EXPECT_EQ(LoadFrom("[Setting]\nThumbnails=" + longValue + "\n").Thumbnails, "stale") << "no grid, so not used";
}

// Only the first megabyte is read; a line that runs past it counts as absent,
// so that a value is never taken cut short.
TEST_F(SettingsFileTest, OnlyTheFirstMegabyteIsRead) {
  const std::string top = "[Setting]\nPosition=7\n";
  // A filler line so that `line` starts at byte `at`.
  auto placed = [&top](const std::string& line, size_t at) {
    return top + std::string(at - top.size() - 1, 'x') + "\n" + line + "[Setting]\nScreenSize=1x1\n";
  };
  const std::string quality = "Quality=55\n";
  struct Case {
    const char* name;
    size_t at;
    const char* quality;
  } const cases[] = {
      {"ends at the limit", kMaxIniFileBytes - quality.size(), "55"},
      {"cut by the limit", kMaxIniFileBytes - quality.size() + 2, "<default>"},
      {"past the limit", kMaxIniFileBytes + 10, "<default>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Value(placed(quality, c.at), "Quality"), c.quality);
    EXPECT_EQ(Value(placed(quality, c.at), "Position"), "7");
    EXPECT_EQ(Value(placed(quality, c.at), "ScreenSize"), "<default>");
  }
}

// A huge sparse file reads as its first megabyte: the settings at its top,
// the defaults for the rest.
TEST_F(SettingsFileTest, HugeSparseFileGivesItsTopSettings) {
  test_support::WriteWholeFile(file_, "[Setting]\nThumbnails=3x3\n");
  fs::resize_file(file_, uintmax_t{1} << 30);
  const JobSettings job = Load();
  EXPECT_EQ(job.Thumbnails, "3x3");
  EXPECT_EQ(job.Quality, 85);
  EXPECT_EQ(job.Position, 0);
}

TEST_F(SettingsFileTest, MissingFileGivesTheFallback) {
  EXPECT_EQ(ReadIniValue("Setting", "Position", (scratch_.path() / "none.ini").string(), "fb"), "fb");
  EXPECT_EQ(ReadIniValue("Setting", "Position", scratch_.path().string(), "fb"), "fb");  // a folder
}

// A FIFO in the settings file's place once made start-up wait for a writer
// forever. The read runs in a child process that an alarm ends if it waits.
TEST_F(SettingsFileTest, FifoIsNotWaitedFor) {
  ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
  constexpr unsigned kHangSeconds = 20;
  EXPECT_EXIT(
      {
        alarm(kHangSeconds);
        JobSettings job = Load();
        std::exit(job.Thumbnails == "1x1" && job.Quality == 85 && job.Position == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A program at <prefix>/bin/grab with its three possible settings files; each
// file sets a Position of its own, and only the installed defaults set a grid.
class SettingsSearchTest : public ::testing::Test {
 protected:
  enum Place { kBeside, kUserConfig, kInstalled };

  void Write(Place place) {
    const fs::path file = File(place);
    fs::create_directories(file.parent_path());
    const std::string grid = place == kInstalled ? "Thumbnails=4x4\n" : "";
    test_support::WriteWholeFile(file, "[Setting]\nPosition=" + std::to_string(10 + place) + "\n" + grid);
  }
  fs::path File(Place place) const {
    switch (place) {
      case kBeside: return bin_ / "grab.ini";
      case kUserConfig: return config_ / "stillreel" / "grab.ini";
      case kInstalled: break;
    }
    return prefix_ / "share" / "stillreel" / "grab.ini";
  }
  std::string Found() const { return FindSettingsFile(bin_.string(), "grab"); }

  ScratchFolder scratch_;
  fs::path prefix_ = scratch_.MakeFolder("prefix");
  fs::path bin_ = scratch_.MakeFolder("prefix/bin");
  fs::path config_ = scratch_.path() / "config";
  test_support::ScopedEnv configHome_{"XDG_CONFIG_HOME", config_.c_str()};
};

struct SearchCase {
  const char* name;
  bool beside, userConfig, installed;
  int winner;  // a Place, or -1: no file, the built-in defaults
};

// The first file found is read whole: the installed grid never mixes into a
// file found earlier.
TEST_F(SettingsSearchTest, FirstFileFoundWinsWhole) {
  const SearchCase cases[] = {
      {"none: built-in defaults", false, false, false, -1},
      {"installed defaults only", false, false, true, kInstalled},
      {"user file only", false, true, false, kUserConfig},
      {"user file over installed", false, true, true, kUserConfig},
      {"beside only", true, false, false, kBeside},
      {"beside over installed", true, false, true, kBeside},
      {"beside over user file", true, true, false, kBeside},
      {"beside over both", true, true, true, kBeside},
  };
  for (const SearchCase& c : cases) {
    for (Place place : {kBeside, kUserConfig, kInstalled}) fs::remove(File(place));
    if (c.beside) Write(kBeside);
    if (c.userConfig) Write(kUserConfig);
    if (c.installed) Write(kInstalled);

    const std::string found = Found();
    EXPECT_EQ(found, c.winner < 0 ? std::string{} : File(static_cast<Place>(c.winner)).string()) << c.name;
    JobSettings job;
    LoadSettingsFrom(found, job);
    EXPECT_EQ(job.Position, c.winner < 0 ? 0 : 10 + c.winner) << c.name;
    EXPECT_EQ(job.Thumbnails, c.winner == kInstalled ? "4x4" : "1x1") << c.name;
  }
}

// Without a usable $XDG_CONFIG_HOME the user's file is ~/.config/stillreel/.
TEST_F(SettingsSearchTest, UserConfigFolderFallsBackToHome) {
  const fs::path home = scratch_.MakeFolder("home");
  test_support::ScopedEnv homeEnv("HOME", home.c_str());
  const fs::path homeFile = home / ".config" / "stillreel" / "grab.ini";
  fs::create_directories(homeFile.parent_path());
  test_support::WriteWholeFile(homeFile, "[Setting]\n");
  Write(kUserConfig);

  EXPECT_EQ(Found(), File(kUserConfig).string());
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    test_support::ScopedEnv configHome("XDG_CONFIG_HOME", unusable);
    EXPECT_EQ(Found(), homeFile.string()) << (unusable ? unusable : "(unset)");
  }
}

// Only regular files count: a folder in a settings file's place is passed over.
TEST_F(SettingsSearchTest, FolderInTheWayIsPassedOver) {
  fs::create_directories(File(kBeside));
  Write(kInstalled);
  EXPECT_EQ(Found(), File(kInstalled).string());
}

TEST(SettingsSearchPathsTest, OrderAndNames) {
  test_support::ScopedEnv configHome("XDG_CONFIG_HOME", "/home/u/.cfg");
  EXPECT_EQ(SettingsSearchPaths("/opt/tools/bin", "grab"),
            (std::vector<std::string>{"/opt/tools/bin/grab.ini", "/home/u/.cfg/stillreel/grab.ini",
                                      "/opt/tools/share/stillreel/grab.ini"}));
}

}  // namespace
}  // namespace stillreel
