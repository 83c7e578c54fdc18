#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "support/program_run.h"

namespace eitool::test {

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
};

void CloseQuietly(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

std::string ReadAll(int descriptor) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// In the child: gives `target` (0, 1 or 2) what `setup` asks for.
void SetUp(int target, const StreamSetup& setup, const Pipe& pipe) {
  int source = -1;
  switch (setup.use) {
    case StreamUse::kClosed:
      ::close(target);
      return;
    case StreamUse::kNullDevice:
      source = ::open("/dev/null", O_RDWR);
      break;
    case StreamUse::kFile:
      source = target == 0 ? ::open(setup.path.c_str(), O_RDONLY)
                           : ::open(setup.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case StreamUse::kCaptured:
    case StreamUse::kReaderGone:
      source = target == 0 ? pipe.read : pipe.write;
      break;
  }
  if (source < 0) ::_exit(127);
  if (source == target) return;
  ::dup2(source, target);
  // A file opened here may have taken a lower stream's number, one meant
  // to stay closed; pipes were made before, while 0 to 2 were all open.
  if (setup.use == StreamUse::kNullDevice || setup.use == StreamUse::kFile) ::close(source);
}

}  // namespace

ProgramOutcome RunProgram(const ProgramRun& run) {
  const StreamSetup* setups[3] = {&run.input, &run.output, &run.error};
  Pipe pipes[3];
  for (int k = 0; k < 3; ++k) {
    const StreamUse use = setups[k]->use;
    if (use != StreamUse::kCaptured && use != StreamUse::kReaderGone) continue;
    int ends[2];
    if (::pipe(ends) != 0) return {};
    pipes[k] = {ends[0], ends[1]};
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  }
  // Captured input is empty; a reader that is gone is gone before the start.
  CloseQuietly(pipes[0].write);
  for (int k = 1; k < 3; ++k) {
    if (setups[k]->use == StreamUse::kReaderGone) CloseQuietly(pipes[k].read);
  }

  std::vector<std::string> words = {run.program};
  words.insert(words.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    if (!run.folder.empty() && ::chdir(run.folder.c_str()) != 0) ::_exit(127);
    // Lower numbers first, so a stream set up later cannot take a closed one's number.
    for (int k = 0; k < 3; ++k) SetUp(k, *setups[k], pipes[k]);
    ::execv(run.program.c_str(), argv.data());
    ::_exit(127);
  }
  CloseQuietly(pipes[0].read);
  for (int k = 1; k < 3; ++k) CloseQuietly(pipes[k].write);
  ProgramOutcome outcome;
  if (child < 0) return outcome;
  std::thread error_reader([&] {
    if (pipes[2].read >= 0) outcome.error = ReadAll(pipes[2].read);
  });
  if (pipes[1].read >= 0) outcome.output = ReadAll(pipes[1].read);
  error_reader.join();
  for (Pipe& pipe : pipes) CloseQuietly(pipe.read);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return outcome;
  }
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace eitool::test
