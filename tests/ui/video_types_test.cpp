// The one list of video extensions: what a name must end in, and the types
// the desktop entry claims for it in the shared MIME database.
#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <QSet>
#include <QString>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "common/video_extensions.h"

namespace stillreel {
namespace {

TEST(VideoExtensions, ANameMatchesByItsLastExtensionInAnyCase) {
  const struct {
    const char* name;
    bool video;
  } cases[] = {
      {"talk.mkv", true},       {"HOLIDAY.MTS", true},        {"/v/disc.M2TS", true},
      {"card/CLIP.MXF", true},  {"raw.y4m", true},            {"song.ogg", true},
      {"clip.final.webm", true}, {"/v.mkv/notes.txt", false}, {"photo.jpg", false},
      {".mkv", false},          {"mkv", false},               {"archive.mkv.gz", false},
      {"trailing.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasVideoExtension(c.name), c.video) << c.name;
}

std::set<QString> DesktopEntryTypes() {
  std::ifstream entry(STILLREEL_DESKTOP_ENTRY);
  std::string line;
  std::set<QString> types;
  while (std::getline(entry, line)) {
    if (line.rfind("MimeType=", 0) != 0) continue;
    for (const QString& type : QString::fromStdString(line.substr(9)).split(u';', Qt::SkipEmptyParts))
      types.insert(type);
  }
  return types;
}

// Every extension the program takes maps, in the MIME database, to a type the
// desktop entry claims (under its own name or an alias), so the file manager
// offers the program for each; extensions the database knows no type for have
// none to claim.
TEST(VideoExtensions, EachMapsToATypeTheDesktopEntryClaims) {
  const std::set<QString> claimed = DesktopEntryTypes();
  ASSERT_FALSE(claimed.empty());
  const QMimeDatabase database;
  const QSet<QString> unregistered = {"pmp", "dat", "m1v", "dsm", "cin", "trp", "m2v", "y4m"};
  // Matroska's sound-only name (audio/x-matroska): offering the program for
  // music would be wrong, though a folder walk takes the few that hold video.
  const QSet<QString> soundFirst = {"mka"};
  for (std::string_view extension : kVideoExtensions) {
    const QString suffix = QString::fromLatin1(extension.data(), qsizetype(extension.size()));
    if (soundFirst.contains(suffix)) continue;
    const QList<QMimeType> types = database.mimeTypesForFileName(QStringLiteral("x.") + suffix);
    if (unregistered.contains(suffix)) {
      EXPECT_TRUE(types.isEmpty()) << extension << " now has a type: claim it in the desktop entry";
      continue;
    }
    bool found = false;
    QStringList names;
    for (const QMimeType& type : types) {
      names << type.name();
      found = found || claimed.count(type.name()) > 0;
      for (const QString& alias : type.aliases()) found = found || claimed.count(alias) > 0;
    }
    EXPECT_TRUE(found) << extension << " is " << names.join(u' ').toStdString() << ", which the entry does not claim";
  }
}

}  // namespace
}  // namespace stillreel
