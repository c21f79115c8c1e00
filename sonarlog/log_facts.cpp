/*
 * Gathers a log's facts from frames a walk hands out. learn_frame reads the time origin and the
 * newer format's clock from one frame, learn_log_facts runs a whole walk to feed it, and
 * facts_for_walk decides whether that walk is needed before a pass, then rewinds the stream.
 */
#include "sonarlog/log_facts.h"

#include <sys/types.h>

#include "sonarlog/byte_order.h"

namespace logtrim {

void learn_frame(log_facts& facts, const frame_walk& w) {
  std::uint32_t time = w.header.time_ms;
  // Newer times compare as signed, so times 0xFFFFFF00 (-256) and 5 give origin 0xFFFFFF00.
  if (!facts.format.newer) {
    if (!facts.origin_known) facts.origin = time;
  } else if (!facts.origin_known ||
             static_cast<std::int32_t>(time) < static_cast<std::int32_t>(facts.origin)) {
    // Newer-format times are signed: a log's first ones lie below 0.
    facts.origin = time;
  }
  facts.origin_known = true;
  // After cut_off, bytes is null, so only whole frames supply the clock.
  if (facts.format.newer && !facts.clock_known && w.bytes) {
    std::uint32_t clock = load_u32le(w.bytes + newer_field::UNIT_CLOCK);
    if (clock != time) {
      facts.clock_known = true;
      facts.clock = clock;
    }
  }
}

bool learn_log_facts(std::FILE* in, const log_format& format, log_facts& facts) {
  facts = {.format = format};
  frame_walk w;
  start_walk(w, in, FILE_HEADER_SIZE, format);
  walk_step step;
  // Damage steps are skipped; a cut-off frame still counts, since its header is valid, and then
  // ends the loop.
  while ((step = next_frame(w)) == walk_step::frame || step == walk_step::damage ||
         step == walk_step::cut_off) {
    if (step == walk_step::damage) continue;
    learn_frame(facts, w);
    if (step == walk_step::cut_off) break;
  }
  return step != walk_step::read_error;
}

bool facts_for_walk(std::FILE* in, const file_header& fh, const log_facts* known,
                    bool need_origin, log_facts& facts) {
  facts = known && known->origin_known ? *known : log_facts{};
  facts.format = format_of(fh);
  if (!need_origin || !facts.format.newer || facts.origin_known) return true;
  bool read = learn_log_facts(in, facts.format, facts) && fseeko(in, FILE_HEADER_SIZE, SEEK_SET) == 0;
  // Clears the end-of-file state that the walk left on the stream.
  std::clearerr(in);
  return read;
}

}  // namespace logtrim
