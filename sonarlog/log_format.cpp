/*
 * Reads the layout from the file header and gives each channel's group letter.
 */
#include "sonarlog/log_format.h"

#include "sonarlog/channels.h"

namespace logtrim {

log_format format_of(const file_header& header) {
  log_format f;
  // Any number but 3, including 0 and 1, reads as older.
  f.newer = load_u16le(header.bytes + file_field::FORMAT) == NEWER_FORMAT;
  if (f.newer) f.file_version = load_u16le(header.bytes + file_field::FILE_VERSION);
  return f;
}

char format_channel_group(const log_format& f, std::uint16_t channel) {
  if (f.newer) {
    // Newer-only cases come before the shared channel_group.
    if (channel == 7 || channel == 8) return 'P';
    if (channel == SIDESCAN_3D_CHANNEL) return 'S';
  }
  return channel_group(channel);
}

}  // namespace logtrim
