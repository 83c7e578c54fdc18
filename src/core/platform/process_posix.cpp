#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/platform/process.h"

namespace eitool {

void ReopenClosedStandardStreams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // Opens take the lowest free number, which is this one: lower ones were
    // open already or have just been filled.
    int opened = -1;
    do {
      opened = ::open("/dev/null", O_RDWR);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) return;
    if (opened != descriptor) {
      (void)::dup2(opened, descriptor);
      ::close(opened);
    }
  }
}

}  // namespace eitool
