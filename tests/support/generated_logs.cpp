/*
 * Captures what write_generated_log writes, expecting it to return 1, as an in-memory log, and
 * hashes whole logs with 64-bit FNV-1a.
 */
#include "support/generated_logs.h"

#include <gtest/gtest.h>

#include "support/streams.h"

namespace logtrim::test {

bytes generate(const generator_settings& settings) {
  write_capture capture = capture_stream();
  EXPECT_EQ(write_generated_log(capture.out, settings), 1);
  // Closing flushes the stream before its bytes are read.
  std::fclose(capture.out);
  return captured_bytes(capture);
}

std::uint64_t fingerprint(const bytes& log) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char b : log) h = (h ^ b) * 0x100000001b3ULL;
  return h;
}

}  // namespace logtrim::test
