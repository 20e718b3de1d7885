#pragma once
// What the program tests read back from a run: the saved picture (by its
// bytes, whatever its name says), the codes of a sheet's 160x120 cells, and
// the record beside it.
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/frame_code.h"
#include "support/scratch.h"

namespace stillreel::test_support {

inline QImage LoadSavedPicture(const std::filesystem::path& path) {
  QImageReader reader(QString::fromLocal8Bit(path.c_str()));
  reader.setDecideFormatFromContent(true);
  return reader.read();
}

// The codes of a sheet of 160x120 cells under the header band, row by row.
inline std::vector<int> SheetCellCodes(const std::filesystem::path& picture, int columns, int rows) {
  constexpr int kCellWidth = 160, kCellHeight = 120;
  const QImage sheet = LoadSavedPicture(picture);
  std::vector<int> codes;
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      codes.push_back(ReadFrameCode(sheet, 5 + column * 165, 95 + row * 125, kCellWidth, kCellHeight));
  return codes;
}

// The code of a single still at 160x120 (no header band).
inline int StillCode(const std::filesystem::path& picture) {
  return ReadFrameCode(LoadSavedPicture(picture), 0, 0, 160, 120);
}

inline QJsonObject ReadJsonObject(const std::filesystem::path& path) {
  const std::string text = ReadWholeFile(path);
  return QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).object();
}

// The cells of the record beside picture.
inline QJsonArray RecordCells(const std::filesystem::path& picture) {
  return ReadJsonObject(picture.string() + ".json")["cells"].toArray();
}

inline int64_t Microseconds(const QJsonValue& milliseconds) {
  return std::llround(milliseconds.toDouble() * 1000.0);
}

#ifdef STILLREEL_RECORD_VALIDATOR
// Why the record does not meet its schema, or nothing.
inline std::string SchemaProblems(const std::filesystem::path& record) {
  const std::string command = std::string("python3 '") + STILLREEL_RECORD_VALIDATOR + "' '" + STILLREEL_RECORD_SCHEMA +
                              "' '" + record.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 ? "" : "invalid record " + record.string();
}
#endif

}  // namespace stillreel::test_support
