// Walks logs of the newer format (format number 3) and checks that one is
// consistent in itself, as a generated log and every copy must be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/log_builder.h"

namespace logtrim::test {

/// A frame of a newer-format log, as a walk by the frame size at offset 8
/// finds it.
struct newer_frame {
  std::size_t position = 0;
  std::size_t size = 0;         ///< header and data, the u16 at offset 8
  std::size_t header_size = 0;  ///< 168, or 128 for channels above 5 in version 2
  std::uint16_t channel = 0;
};

/// The frames of `log`, from offset 8 on, stepping by each frame's size.
/// Stops before a frame shorter than its header or longer than the bytes
/// left.
[[nodiscard]] std::vector<newer_frame> newer_frames(const bytes& log);

/// Returns "" when `log` is a newer-format log whose frames chain by their
/// sizes to exactly the end of the file, and in every frame offset 0 is
/// its position (low 32 bits), 4 is 10, 10 the previous frame's size (0 in
/// the first), 14 is 0, 44 the frame size less the header size, and the
/// 168-byte headers of channels 0 to 5 and 9 hold the latest-frame slots
/// of channels 0 to 5 at 128 and of channel 9 at 164: the position of the
/// latest frame of that channel up to and including this one, or 0.
/// Otherwise describes the first fault found.
[[nodiscard]] std::string check_newer_log_consistency(const bytes& log);

/// check_log_consistency or check_newer_log_consistency, as the file
/// header's format number says.
[[nodiscard]] std::string check_either_log_consistency(const bytes& log);

/// The same as check_newer_log_consistency without offsets 4, 14 and 44, which a copy keeps as its log
/// recorded them: what every copy of a newer-format log makes consistent,
/// whatever its log holds there.
[[nodiscard]] std::string check_newer_copy_consistency(const bytes& log);

}  // namespace logtrim::test
