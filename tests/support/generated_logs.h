// Logs made by the project's generator, in memory, for the tests.
#pragma once

#include <cstdint>

#include "support/log_builder.h"
#include "tools/log_generator.h"

namespace logtrim::test {

/// The log that write_generated_log writes with these settings.
[[nodiscard]] bytes generate(const generator_settings& settings);

/// 64-bit FNV-1a: a fingerprint of a whole log that is the same everywhere.
[[nodiscard]] std::uint64_t fingerprint(const bytes& log);

}  // namespace logtrim::test
