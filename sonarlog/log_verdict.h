// Whether a file looks like a sonar log that this tool reads, judged from
// its first bytes. The page tells a user who opened some other file (a
// photo, a text, a log of the oldest format) what it is before offering a
// copy; the tool itself reads whatever it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sonarlog/frame_header.h"
#include "sonarlog/newer_format.h"

namespace logtrim {

/// The bytes the verdict looks at: the file header and the first frame
/// header.
inline constexpr std::size_t VERDICT_BYTES = FILE_HEADER_SIZE + FRAME_HEADER_SIZE;

/// The outcome: a sonar log, or the first test that failed, in the order
/// they are tried.
enum class log_verdict {
  sonar_log,
  no_whole_frame,         ///< shorter than a file header and a frame header
  unknown_format,         ///< format number other than 1, 2 or 3
  oldest_format,          ///< format 1: a layout this tool does not read
  first_frame_misplaced,  ///< the first frame's position field is not 8
  block_size_mismatch,    ///< older format: the first frame's block_size is
                          ///< not 144 + packet_size
};

/// Judges the first `size` bytes of a file; bytes past VERDICT_BYTES are
/// not looked at.
[[nodiscard]] log_verdict judge_log_start(const unsigned char* bytes, std::size_t size);

/// The verdict's name for the page: "sonar_log", "oldest_format", ...
[[nodiscard]] const char* verdict_code(log_verdict verdict);

/// Whether the library trusts some frame of a file enough to offer a copy
/// of it: a whole frame (`whole_frames` of them, as a walk found) in a log
/// of a format that it reads, 2 or 3; or, whatever its file header says,
/// frames that the walk found by their chain after a damaged start
/// (`chain_found`). A photo, a text or a file of format 0 has none,
/// whatever a walk makes of its bytes.
[[nodiscard]] bool has_trusted_frames(const unsigned char* bytes, std::size_t size,
                                      std::uint64_t whole_frames, bool chain_found);

/// What the page says in place of Save when the library trusts no frame
/// of the file; "" when it trusts one.
[[nodiscard]] std::string untrusted_message(const unsigned char* bytes, std::size_t size,
                                            std::uint64_t whole_frames, bool chain_found);

/// What the page tells the user about a file whose first bytes are these:
/// "" for a sonar log, else one sentence that names the test that failed.
[[nodiscard]] std::string verdict_message(const unsigned char* bytes, std::size_t size);

}  // namespace logtrim
