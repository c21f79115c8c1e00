// Small logs built in memory, frame by frame, with chosen fields.
#pragma once

#include <cstdint>
#include <vector>

#include "sonarlog/frame_header.h"
#include "sonarlog/newer_format.h"

namespace logtrim::test {

using bytes = std::vector<unsigned char>;

/// The file header every built log starts with.
inline const bytes BUILT_FILE_HEADER = {'L', 'O', 'G', 'H', 'D', 'R', 0x01, 0x02};

/// A frame header with a recognisable pattern in its recorded bytes and
/// block_size = 144 + packet_size.
[[nodiscard]] frame_header make_frame(std::uint16_t channel,
                                      std::uint32_t frame_index,
                                      std::uint16_t packet_size = 16,
                                      float water_depth = 10, float speed = 2);

/// Writes a recorded position into the header: x and y at offsets 108 and
/// 112, Mercator metres.
void set_position(frame_header& header, std::int32_t x, std::int32_t y);

/// Writes the range the frame's samples span into its recorded bytes: the
/// upper and the lower limit at offsets 40 and 44, feet.
void set_limits(frame_header& header, float upper, float lower);

/// The `packet_size` data bytes of a built frame, each derived from the
/// frame index, channel and its place in the data.
[[nodiscard]] bytes frame_data(const frame_header& header);

/// Appends the frame's header and its frame_data.
void append_frame(bytes& log, const frame_header& header);

/// A frame with data of its own: `data` holds packet_size bytes.
struct built_frame {
  frame_header header;
  bytes data;
};

/// BUILT_FILE_HEADER followed by the frames and their own data.
[[nodiscard]] bytes build_log_with_data(const std::vector<built_frame>& frames);

/// BUILT_FILE_HEADER followed by the frames.
[[nodiscard]] bytes build_log(const std::vector<frame_header>& frames);

/// A frame of a newer-format log to build.
struct newer_frame_spec {
  std::uint16_t channel = 0;
  std::uint32_t frame_index = 0;
  std::int32_t time_ms = 0;
  float water_depth = 10;
  float speed = 2;
  std::uint16_t data_size = 40;
};

/// The Unix time that built newer-format logs record in each channel's
/// first frame.
inline constexpr std::uint32_t BUILT_CLOCK = 1722828006;

/// A newer-format log (file header 3, `file_version`, 3200, 1) of these
/// frames, laid out as recorders write it: headers of 168 bytes, 128 for
/// channels above 5 in version 2; each frame's position, version 10, size,
/// the previous frame's size, the latest-frame slots where a header has
/// them, BUILT_CLOCK at offset 40 of each channel's first frame and its
/// time in the others, limits 0 to 20 feet, and data derived from the
/// index, channel and place.
[[nodiscard]] bytes build_newer_log(const std::vector<newer_frame_spec>& frames,
                                    std::uint16_t file_version = 2);

/// Writes each frame's own position into its frame_offset, as recorders
/// do, walking the frames by packet_size from offset 8.
void locate_frames(bytes& log);

/// The headers of the whole frames of `log`, decoded.
[[nodiscard]] std::vector<frame_header> decode_frames(const bytes& log);

/// The 144 encoded bytes of `header`.
[[nodiscard]] bytes encoded(const frame_header& header);

}  // namespace logtrim::test
