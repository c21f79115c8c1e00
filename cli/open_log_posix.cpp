// Opening the log on the hosts with POSIX files: the tool's own, and the
// page's, whose log is a file of its read-only folder.
#include <sys/stat.h>

#include "cli/platform.h"

namespace logtrim {

std::FILE* open_log_file(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  // A directory opens for reading here but holds no log.
  struct stat st;
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

}  // namespace logtrim
