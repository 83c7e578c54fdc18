#include "support/test_support.h"

#include <stdlib.h>

#include <stdexcept>

#include "core/platform/error.h"

namespace eitool::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "eitool-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

std::string TempDir::Write(std::string_view name, const std::string& bytes) const {
  const std::string path = *this / name;
  fs::create_directories(fs::path(path).parent_path());
  samplekit::WriteFile(path, bytes);
  return path;
}

std::vector<std::string> RecordingObserver::Channel(std::string_view prefix) const {
  std::vector<std::string> values;
  for (const std::string& event : events) {
    if (event.rfind(prefix, 0) == 0) values.push_back(event.substr(prefix.size()));
  }
  return values;
}

void Extract(RunState& state, ExtractFunction extract, const std::string& path,
             ExtractOptions options) {
  ExtractContext context{state, state.WorkDir, options, state.ResultLog};
  extract(context, path);
}

const FormatRow& Format(std::string_view log_name) {
  const FormatRow* row = FormatByLogName(log_name);
  if (row == nullptr) throw std::invalid_argument("no such format: " + std::string(log_name));
  return *row;
}

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.what();
  }
  return "(no error)";
}

std::string SharedTestData() {
  for (const char* candidate : {EITOOL_SOURCE_DIR "/../shared/testdata",
                                EITOOL_SOURCE_DIR "/../../shared/testdata"}) {
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return fs::path(candidate).lexically_normal().string();
  }
  return {};
}

}  // namespace eitool::test
