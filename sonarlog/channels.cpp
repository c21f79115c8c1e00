/*
 * Maps channel numbers to display names and to the group letters P, D and S, and checks a group
 * against the groups the run's options drop. is_channel_deleted feeds channel_group into
 * letter_dropped, with the groups read from run_options on each call.
 */
#include "sonarlog/channels.h"

#include "sonarlog/frame_header.h"
#include "sonarlog/run_options.h"

namespace logtrim {

// The spelling of these names is what users and their scripts have always
// seen in the report; it is kept as it is.
static const char* const CHANNEL_NAMES[CHANNEL_COUNT] = {
    "Primary (Tranditional Sonar)",
    "Secondary (Tranditional Sonar)",
    "DSI (DownScan Imaging)",
    "Left (Sidescan)",
    "Right (Sidescan)",
    "Composite (Sidescan)",
};

const char* channel_name(std::uint16_t channel) {
  return channel < CHANNEL_COUNT ? CHANNEL_NAMES[channel] : "Invalid";
}

char channel_group(std::uint16_t channel) {
  switch (channel) {
    case 0:
    case 1:
      return 'P';
    case 2:
      return 'D';
    case 3:
    case 4:
    case 5:
      return 'S';
    default:
      // A channel above 5 gets 0, which letter_dropped answers with false, so the letters never
      // drop such a channel.
      return 0;
  }
}

bool letter_dropped(const dropped_groups& dropped, char letter) {
  switch (letter) {
    case 'P':
      return dropped.traditional;
    case 'D':
      return dropped.downscan;
    case 'S':
      return dropped.sidescan;
    default:
      return false;
  }
}

// Copies the three flags as run_options holds them at the time of the call.
dropped_groups run_dropped_groups() {
  const run_options_record& o = run_options;
  return {.traditional = o.delete_traditional,
          .downscan = o.delete_downscan,
          .sidescan = o.delete_sidescan};
}

bool is_channel_deleted(std::uint16_t channel) {
  return letter_dropped(run_dropped_groups(), channel_group(channel));
}

}  // namespace logtrim
