#include "video/prepare_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/path_helpers.h"
#include "common/standalone.h"
#include "common/unique_fd.h"
#include "video/frame_server_module.h"

namespace stillreel {
namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr mode_t kScriptFileMode = 0600;

std::string LowerCaseExtension(const std::string& path) {
  std::string extension = TextAfterLast(path, '.');
  for (char& c : extension) c = AsciiLower(c);
  return extension;
}

bool FrameServerInstalled(const std::string& moduleFolder) {
  return FileExists(AddBackslash(moduleFolder) + kFrameServerModuleName);
}

// Creates or truncates the file without following a link at its place, and
// writes all of text.
bool WriteNewFile(const std::string& path, const std::string& text) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kScriptFileMode));
  if (!fd.valid()) return false;
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t written = write(fd.get(), rest.data(), rest.size());
    if (written <= 0) return false;
    rest.remove_prefix(static_cast<size_t>(written));
  }
  return fd.CloseChecked();
}

// The frame server takes a relative path in a script from the script's own
// folder, so a path relative to the working folder is written out in full.
std::string PathForScript(const std::string& inputPath) {
  if (inputPath.empty() || inputPath.front() == kPathSeparator) return inputPath;
  std::error_code error;
  const std::filesystem::path workingFolder = std::filesystem::current_path(error);
  return error ? inputPath : AddBackslash(workingFolder.string()) + inputPath;
}

}  // namespace

// The script quotes the path as it stands, so a quote or a line break in it
// would change the script's meaning.
bool FitsBetweenQuotes(std::string_view path) { return path.find_first_of("\"\r\n") == std::string_view::npos; }

std::string FrameServerScriptText(const std::string& inputPath) {
  std::string text = std::string("SetMemoryMax(32)") + kLineEnd;
  text += "DirectshowSource(\"" + inputPath + "\")" + kLineEnd;
  text += std::string("return last") + kLineEnd;
  return text + kLineEnd;
}

namespace {

// The outcome when no script is to be written, else nothing, with the path the script will name.
std::optional<PreparedInput> WithoutScript(const std::string& inputPath, int32_t avsInput,
                                           const std::string& moduleFolder, std::string& scriptInput) {
  // An empty path is no file; a script naming it would only fail to open later.
  if (inputPath.empty()) return PreparedInput{PrepareOutcome::NoInput, {}, {}, {}};
  const std::string extension = LowerCaseExtension(inputPath);
  const bool directAvi = (extension == "avi" || extension == "divx") && avsInput != 1;
  if (directAvi || (extension == "avs" && FrameServerInstalled(moduleFolder)))
    return PreparedInput{PrepareOutcome::OpenedDirectly, inputPath, {}, {}};
  if (!FrameServerInstalled(moduleFolder)) return PreparedInput{PrepareOutcome::FrameServerMissing, {}, {}, {}};
  scriptInput = PathForScript(inputPath);
  if (!FitsBetweenQuotes(scriptInput)) return PreparedInput{PrepareOutcome::PathRefused, {}, {}, {}};
  return std::nullopt;
}

PreparedInput WriteScript(const std::string& scriptInput, const std::string& scriptFolder,
                          const std::string& scriptFolderProblem) {
  // Without a private folder there is nowhere safe to write, and nothing
  // else (an old script somewhere) may stand in for it.
  if (scriptFolder.empty()) return {PrepareOutcome::NoPrivateFolder, {}, {}, scriptFolderProblem};
  const std::string scriptPath = AddBackslash(scriptFolder) + kScriptFileName;
  const bool written = WriteNewFile(scriptPath, FrameServerScriptText(scriptInput));
  return {written ? PrepareOutcome::ScriptWritten : PrepareOutcome::ScriptNotWritten, scriptPath, scriptPath, {}};
}

}  // namespace

PreparedInput PrepareInputIn(const std::string& inputPath, int32_t avsInput, const PrepareFolders& folders) {
  std::string scriptInput;
  if (auto prepared = WithoutScript(inputPath, avsInput, folders.moduleFolder, scriptInput)) return *prepared;
  return WriteScript(scriptInput, folders.scriptFolder, folders.scriptFolderProblem);
}

// The run's folder is made only when a script is to be written.
PreparedInput PrepareInput(const std::string& inputPath, int32_t avsInput) {
  std::string scriptInput;
  if (auto prepared = WithoutScript(inputPath, avsInput, SystemFolder(), scriptInput)) return *prepared;
  const RunFolder folder = PrivateRunFolder();
  return WriteScript(scriptInput, folder.path, folder.problem);
}

}  // namespace stillreel
