// Channel numbers, their display names and the deletion groups that the
// letters P, D and S select.
#pragma once

#include <cstdint>

namespace logtrim {

/// Display name of channels 0 to 5; "Invalid" for any higher number.
[[nodiscard]] const char* channel_name(std::uint16_t channel);

/// The letter of the group that covers `channel`: 'P' for 0 and 1, 'D' for
/// 2, 'S' for 3 to 5; 0 for a channel above 5, which no letter covers.
[[nodiscard]] char channel_group(std::uint16_t channel);

/// The channel groups that the letters P, D and S drop.
struct dropped_groups {
  bool traditional = false;
  bool downscan = false;
  bool sidescan = false;
};

/// True when `dropped` holds the group of `letter` ('P', 'D' or 'S'; 0 for
/// no group).
[[nodiscard]] bool letter_dropped(const dropped_groups& dropped, char letter);

/// The groups that the run's letters drop, as run_options holds them.
[[nodiscard]] dropped_groups run_dropped_groups();

/// True when the run's letters drop `channel` from the copy.
[[nodiscard]] bool is_channel_deleted(std::uint16_t channel);

}  // namespace logtrim
