#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// What tests do to files and streams behind the file layer's back, in each
// system's own terms (test_files_posix.cpp, test_files_win32.cpp).
namespace eitool::test {

long long ThisProcessId();

/// True when standard stream `number` (0 input, 1 output, 2 error) is the
/// null device, both for the system and for the C library's stream.
bool StandardStreamIsNullDevice(int number);

/// Takes away every right to write the file.
void MakeReadOnly(const std::string& path);

/// The permission bits of a file; nothing where files have none (Windows).
std::optional<unsigned> PermissionBits(const std::string& path);
void SetPermissionBits(const std::string& path, unsigned bits);

/// True when a descriptor of the file layer was opened without write access.
bool OpenedForReadingOnly(int descriptor);

/// Opens a file for writing from its start, emptied or created, as a
/// descriptor that FileStream::Adopt takes: a writer that writes in place.
int OpenForRewrite(const std::string& path);

/// A descriptor on a device that refuses every write as full; -1 where the
/// system has none (only Linux has /dev/full).
int OpenFullDevice();
/// The same as a C stream; nullptr where there is none.
std::FILE* OpenFullDeviceStream();

/// A C stream writing into a pipe whose reading end is already closed.
std::FILE* PipeWithoutReader();

/// What the C library says of a write into a pipe whose reader is gone:
/// "Broken pipe" on POSIX systems; Windows' library says "Invalid argument".
const char* BrokenPipeReason();

/// While it lives, a pipe whose reader went away fails writes (EPIPE)
/// instead of ending the process by a signal (POSIX's SIGPIPE).
class BrokenPipesFailWrites {
 public:
  BrokenPipesFailWrites();
  ~BrokenPipesFailWrites();
  BrokenPipesFailWrites(const BrokenPipesFailWrites&) = delete;
  BrokenPipesFailWrites& operator=(const BrokenPipesFailWrites&) = delete;

 private:
  void (*previous_)(int) = nullptr;
};

/// Holds a file open the way a writer of this tool holds its temporary,
/// until Release: no other opener may lock it meanwhile. -1 on failure.
int HoldExclusively(const std::string& path);
void Release(int descriptor);

/// Makes a file of `size` bytes, zeros, without writing them where the
/// system allows (a sparse file).
void MakeFileOfSize(const std::string& path, std::uint64_t size);

/// The errno value of "disk quota exceeded"; 0 where the C library has none.
int QuotaExceededErrorNumber();

}  // namespace eitool::test
