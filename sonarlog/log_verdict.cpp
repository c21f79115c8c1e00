/*
 * Judges a file from its first bytes by tests in a fixed order, each returning at its first
 * failure, and turns the verdict into a code and a sentence for the page. has_trusted_frames works
 * apart from the verdict: it decides from a walk's results whether a copy may be offered.
 */
#include "sonarlog/log_verdict.h"

#include "sonarlog/byte_order.h"

namespace logtrim {

log_verdict judge_log_start(const unsigned char* bytes, std::size_t size) {
  // Coming first, this check keeps every later load inside the 152 bytes of file header and first
  // frame header.
  if (size < VERDICT_BYTES) return log_verdict::no_whole_frame;
  std::uint16_t format = load_u16le(bytes);
  // Format 0 or any number above 3 is unknown; format 1 passes here but is turned away before its
  // frame is read.
  if (format < 1 || format > NEWER_FORMAT) return log_verdict::unknown_format;
  if (format == 1) return log_verdict::oldest_format;
  // A recorder writes each frame's own position into it, in both formats;
  // the first one follows the 8-byte file header.
  const unsigned char* frame = bytes + FILE_HEADER_SIZE;
  if (load_u32le(frame + frame_field::FRAME_OFFSET) != FILE_HEADER_SIZE)
    return log_verdict::first_frame_misplaced;
  // A newer-format log passes on its first frame's position alone; the block-size test is for the
  // older format only.
  if (format == NEWER_FORMAT) return log_verdict::sonar_log;
  // For example, packet_size 1000 needs block_size 1144.
  if (load_u16le(frame + frame_field::BLOCK_SIZE) !=
      FRAME_HEADER_SIZE + load_u16le(frame + frame_field::PACKET_SIZE))
    return log_verdict::block_size_mismatch;
  return log_verdict::sonar_log;
}

bool has_trusted_frames(const unsigned char* bytes, std::size_t size, std::uint64_t whole_frames,
                        bool chain_found) {
  // No whole frame means no trust, even when a chain was found.
  if (whole_frames == 0) return false;
  // A found chain is trusted whatever format number the file header gives.
  if (chain_found) return true;
  if (size < FILE_HEADER_SIZE) return false;
  std::uint16_t format = load_u16le(bytes + file_field::FORMAT);
  // Format 1 is not trusted here, though the verdict names it.
  return format == OLDER_FORMAT || format == NEWER_FORMAT;
}

std::string untrusted_message(const unsigned char* bytes, std::size_t size,
                              std::uint64_t whole_frames, bool chain_found) {
  // The empty string is what tells the page that a copy may be offered.
  if (has_trusted_frames(bytes, size, whole_frames, chain_found)) return "";
  return "Nothing is offered to save: logtrim finds no whole frame in this file of a format it "
         "reads (2 or 3), and no chain of frames, so a copy would hold only what it made of "
         "other bytes.";
}

const char* verdict_code(log_verdict verdict) {
  switch (verdict) {
    case log_verdict::sonar_log: return "sonar_log";
    case log_verdict::no_whole_frame: return "no_whole_frame";
    case log_verdict::unknown_format: return "unknown_format";
    case log_verdict::oldest_format: return "oldest_format";
    case log_verdict::first_frame_misplaced: return "first_frame_misplaced";
    case log_verdict::block_size_mismatch: return "block_size_mismatch";
  }
  // Reached only for a value outside the listed enumerators.
  return "";
}

std::string verdict_message(const unsigned char* bytes, std::size_t size) {
  const std::string not_a_log = "This file does not look like a sonar log: ";
  switch (judge_log_start(bytes, size)) {
    case log_verdict::sonar_log:
      return "";
    case log_verdict::no_whole_frame:
      // An empty file gets its own sentence; a 100-byte file is told it holds fewer than 152.
      if (size == 0) return not_a_log + "it is empty.";
      return not_a_log + "it is " + std::to_string(size) +
             " bytes long, too short to hold a single frame (a log holds at least " +
             std::to_string(VERDICT_BYTES) + ").";
    case log_verdict::unknown_format:
      return not_a_log + "its format number is " + std::to_string(load_u16le(bytes)) +
             ", where a sonar log has 1, 2 or 3.";
    case log_verdict::oldest_format:
      return "This is a log of the oldest format (format number 1), whose frames logtrim "
             "does not read: its summary below means nothing, and no copy of it is offered.";
    case log_verdict::first_frame_misplaced:
      return not_a_log + "its first frame does not give its own position, 8, as a "
             "recorder writes it.";
    case log_verdict::block_size_mismatch:
      return not_a_log + "its first frame's block size is not 144 bytes more than its "
             "data, as a recorder writes it.";
  }
  return "";
}

}  // namespace logtrim
