// What the web host keeps beyond cli/platform.h: the name of the copy.
#pragma once

#include <string>

namespace logtrim {

/// The device the page's worker creates before a run; whatever the tool
/// writes as its copy goes there, and the worker saves it under the name.
/// The page's tests, built for a host without the device, name a file of
/// their own instead.
#ifndef LOGTRIM_WEB_COPY_DEVICE
#define LOGTRIM_WEB_COPY_DEVICE "/dev/logtrim-copy"
#endif
inline constexpr const char* WEB_COPY_DEVICE = LOGTRIM_WEB_COPY_DEVICE;

/// The tool's output name of the last copy created, "" when none was.
extern std::string web_copy_name;

}  // namespace logtrim
