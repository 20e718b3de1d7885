#pragma once
// Names of parameterised tests that run over fixture files: the file's name
// with every character but a letter or a digit as '_' ("h264_bframes.mp4"
// gives "h264_bframes_mp4").
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace stillreel::test_support {

inline std::string FileTestName(std::string file) {
  for (char& c : file)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return file;
}

// For INSTANTIATE_TEST_SUITE_P: a parameter that is the file's name, or a
// case whose `file` member is.
template <typename Param>
std::string FileParamName(const ::testing::TestParamInfo<Param>& info) {
  if constexpr (std::is_convertible_v<Param, std::string>) return FileTestName(info.param);
  else return FileTestName(info.param.file);
}

}  // namespace stillreel::test_support
