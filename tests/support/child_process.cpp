#include "support/child_process.h"

#include <map>

namespace eitool::test {

namespace {

// The word that makes a started test program a role rather than a test run;
// no option of GoogleTest's starts this way.
constexpr const char* kRoleOption = "--eitool-child-role";

// Filled while static objects are made, read-only once main() runs.
std::map<std::string, ChildBody>& Roles() {
  static std::map<std::string, ChildBody> roles;
  return roles;
}

}  // namespace

ChildRole::ChildRole(std::string name, ChildBody body) : name_(std::move(name)) {
  Roles().emplace(name_, body);
}

ProgramOutcome ChildRole::Run(const std::vector<std::string>& arguments, ProgramRun streams) const {
  streams.program = ThisProgram();
  streams.arguments = {kRoleOption, name_};
  streams.arguments.insert(streams.arguments.end(), arguments.begin(), arguments.end());
  return RunProgram(streams);
}

std::optional<int> RunAsChildIfAsked(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) != kRoleOption) return std::nullopt;
  std::vector<std::string> arguments = ArgumentsOfThisProgram(argc, argv);
  if (arguments.size() < 2) return 98;
  const auto role = Roles().find(arguments[1]);
  if (role == Roles().end()) return 98;
  arguments.erase(arguments.begin(), arguments.begin() + 2);
  try {
    return role->second(arguments);
  } catch (...) {
    return 99;
  }
}

}  // namespace eitool::test
