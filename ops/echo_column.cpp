#include "ops/echo_column.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace logtrim {

namespace {

// Positions are worked out in double: a float range of one unit can be
// far wider or narrower than a row of another.
double length_of(echo_span s) { return static_cast<double>(s.lower) - s.upper; }

double row_height(echo_span s) { return length_of(s) / PICTURE_ROWS; }

bool same_span(echo_span a, echo_span b) { return a.upper == b.upper && a.lower == b.lower; }

echo_span union_of(echo_span a, echo_span b) {
  return {std::min(a.upper, b.upper), std::max(a.lower, b.lower)};
}

// `v` as a whole number from 0 to `high`: rounded down or up first.
int clamped_row(double v, int high) {
  if (!(v > 0)) return 0;
  return v >= high ? high : static_cast<int>(v);
}

std::uint32_t clamped_sample(double v, std::size_t count) {
  if (!(v > 0)) return 0;
  return v >= static_cast<double>(count) ? static_cast<std::uint32_t>(count)
                                         : static_cast<std::uint32_t>(v);
}

// Shares each row's sums and counts out among the rows of `to` that it
// overlaps, as if its samples lay evenly over it, and adds them there:
// one walk down both sets of rows at once. Overlaps below a millionth of a
// row are rounding, not reach.
void spread(const double* sum, const double* count, echo_span from, double* to_sum,
            double* to_count, echo_span to) {
  const double from_height = row_height(from);
  const double to_height = row_height(to);
  const double per_height = 1 / from_height;
  int i = 0;
  int j = std::min(clamped_row(std::floor((from.upper - to.upper) / to_height), PICTURE_ROWS),
                   PICTURE_ROWS - 1);
  while (i < PICTURE_ROWS && j < PICTURE_ROWS) {
    double x0 = from.upper + i * from_height;
    double x1 = from.upper + (i + 1) * from_height;
    double y0 = to.upper + j * to_height;
    double y1 = to.upper + (j + 1) * to_height;
    double overlap = std::min(x1, y1) - std::max(x0, y0);
    if (overlap > 1e-6 * to_height) {
      double share = overlap * per_height;
      to_sum[j] += sum[i] * share;
      to_count[j] += count[i] * share;
    }
    if (x1 <= y1) ++i;
    if (y1 <= x1) ++j;
  }
}

// A column as sums and counts per row: each cell times the samples of its
// row, and those samples, taken as spread evenly over its rows.
void column_sums(const echo_column& c, double* sum, double* count) {
  double per_row = c.samples / PICTURE_ROWS;
  for (int r = 0; r < PICTURE_ROWS; ++r) {
    sum[r] = c.cells[r] * per_row;
    count[r] = per_row;
  }
}

// A level from 0 to 255, rounded half to even, so that merging columns
// again and again does not drift upwards; 0 for what is no number (ranges
// of the tiniest floats can give one).
unsigned char level_of(float mean) {
  if (!(mean > 0)) return 0;
  return static_cast<unsigned char>(std::nearbyint(std::min(mean, 255.0f)));
}

// The mean; 0 for no samples. In single precision, without a branch: it
// runs for every row of every column.
unsigned char mean_of(double sum, double count) {
  return level_of(static_cast<float>(sum) / std::max(static_cast<float>(count), 1.0f));
}

// Where the samples of a frame over `range` fall among the rows of `rows`.
// Sample i lies at row a + i * s, in row floor(a + i * s).
void plan_rows(echo_row_plan& p, echo_span rows, echo_span range, std::size_t samples) {
  p.rows = rows;
  p.range = range;
  p.samples = samples;
  const double height = row_height(rows);
  const double a = (static_cast<double>(range.upper) - rows.upper) / height;
  const double end = (static_cast<double>(range.lower) - rows.upper) / height;
  const double s = (end - a) / static_cast<double>(samples);
  p.first_row = std::min(clamped_row(std::floor(a), PICTURE_ROWS), PICTURE_ROWS - 1);
  p.end_row = std::max(p.first_row + 1, clamped_row(std::ceil(end), PICTURE_ROWS));
  // The samples before row r: those with a + i * s < r.
  for (int r = p.first_row; r <= p.end_row; ++r)
    p.start[r] = clamped_sample(std::ceil((r - a) / s), samples);
  p.start[p.first_row] = 0;
  p.start[p.end_row] = static_cast<std::uint32_t>(samples);
  p.counted = static_cast<std::uint32_t>(samples);
  std::fill(std::begin(p.per_sample), std::end(p.per_sample), 0.0f);
  for (int r = p.first_row; r < p.end_row; ++r) {
    double centre = std::floor((r + 0.5 - a) / s);
    p.nearest[r] = std::min(clamped_sample(centre, samples), static_cast<std::uint32_t>(samples - 1));
    std::uint32_t in_row = p.start[r + 1] - p.start[r];
    if (in_row == 0) ++p.counted;
    p.per_sample[r] = 1.0f / static_cast<float>(std::max<std::uint32_t>(in_row, 1));
  }
}

// The sum of the run's samples before sample i: the sums of four before
// its four, and those of its four before it.
std::uint32_t run_before(const echo_sums& sums, std::uint32_t i) {
  const std::uint16_t* four = sums.run + (i & ~3u);
  std::uint32_t rest = i & 3u;
  return sums.block[i >> 2] + (rest > 0 ? four[0] : 0u) + (rest > 1 ? four[1] : 0u) +
         (rest > 2 ? four[2] : 0u);
}

// Moves the run's sums onto the rows and starts a new run. The run is
// added up four samples at a time, then each row is the difference of the
// sums before its first sample and after its last: a loop over each row's
// few samples would cost several times as much.
void end_run(echo_sums& sums) {
  if (sums.run_frames == 0) return;
  const echo_row_plan& p = sums.plan;
  std::uint32_t* block = sums.block;
  const std::size_t blocks = (p.samples + 3) / 4;
  // Four samples at a time, in one 64-bit word: their sum is the same in
  // whatever order the word holds them.
  for (std::size_t k = 0; k < blocks; ++k) {
    std::uint64_t four;
    std::memcpy(&four, sums.run + 4 * k, sizeof four);
    std::uint64_t pairs = (four & 0x0000FFFF0000FFFFu) + ((four >> 16) & 0x0000FFFF0000FFFFu);
    block[k] = static_cast<std::uint32_t>((pairs & 0xFFFFFFFFu) + (pairs >> 32));
  }
  std::uint32_t acc = 0;
  for (std::size_t k = 0; k < blocks; ++k) {
    std::uint32_t four = block[k];
    block[k] = acc;
    acc += four;
  }
  block[blocks] = acc;
  std::uint32_t before = run_before(sums, p.start[p.first_row]);
  for (int r = p.first_row; r < p.end_row; ++r) {
    std::uint32_t after = run_before(sums, p.start[r + 1]);
    sums.sum[r] += p.start[r + 1] == p.start[r] ? sums.run[p.nearest[r]] : after - before;
    before = after;
  }
  if (!sums.one_plan) {
    const double frames = sums.run_frames;
    for (int r = p.first_row; r < p.end_row; ++r)
      sums.count[r] += std::max<std::uint32_t>(p.start[r + 1] - p.start[r], 1) * frames;
  }
  sums.samples += p.counted * static_cast<double>(sums.run_frames);
  sums.run_frames = 0;
}

// From here on the sums hold frames of more than one plan: the counts of
// those so far, all of the plan, are written out row by row.
void count_rows(echo_sums& sums) {
  if (!sums.one_plan) return;
  sums.one_plan = false;
  const echo_row_plan& p = sums.plan;
  if (sums.frames == 0) return;
  const double frames = sums.frames - sums.run_frames;
  for (int r = p.first_row; r < p.end_row; ++r)
    sums.count[r] = std::max<std::uint32_t>(p.start[r + 1] - p.start[r], 1) * frames;
}

// Widens the span of the sums to `wider`, moving what they hold onto its rows.
void widen_sums(echo_sums& sums, echo_span wider) {
  end_run(sums);
  count_rows(sums);
  double sum[PICTURE_ROWS] = {};
  double count[PICTURE_ROWS] = {};
  spread(sums.sum, sums.count, sums.span, sum, count, wider);
  std::copy(std::begin(sum), std::end(sum), sums.sum);
  std::copy(std::begin(count), std::end(count), sums.count);
  sums.span = wider;
}

}  // namespace

echo_fault judge_frame_echo(std::size_t samples, echo_span range) {
  if (samples == 0) return echo_fault::no_samples;
  if (!std::isfinite(range.upper) || !std::isfinite(range.lower)) return echo_fault::limits_not_finite;
  if (!(range.upper < range.lower)) return echo_fault::limits_reversed;
  return echo_fault::none;
}

const char* echo_fault_message(echo_fault fault) {
  switch (fault) {
    case echo_fault::none: return "";
    case echo_fault::no_samples: return "No picture: its frames carry no echo samples.";
    case echo_fault::limits_not_finite:
      return "No picture: its frames' range limits are not numbers, so their echo has no place.";
    case echo_fault::limits_reversed:
      return "No picture: its frames' upper range limit is not above their lower limit, so their "
             "echo has no place.";
  }
  return "";
}

void clear_echo(echo_sums& sums) {
  sums.frames = 0;
  sums.one_plan = true;
  sums.run_frames = 0;
  sums.samples = 0;
  std::fill(std::begin(sums.sum), std::end(sums.sum), 0);
  std::fill(std::begin(sums.count), std::end(sums.count), 0);
  sums.plan.samples = 0;
}

void add_frame_echo(echo_sums& sums, const unsigned char* samples, std::size_t count,
                    echo_span range) {
  if (sums.frames == 0) {
    sums.span = range;
    sums.one_plan = true;
  } else if (range.upper < sums.span.upper || range.lower > sums.span.lower) {
    widen_sums(sums, union_of(sums.span, range));
  }
  echo_row_plan& p = sums.plan;
  bool same_run = p.samples == count && same_span(p.rows, sums.span) && same_span(p.range, range);
  if (!same_run || sums.run_frames == 256) end_run(sums);
  if (!same_run) {
    // A second plan for the same sums: their counts go row by row.
    if (sums.frames > 0) count_rows(sums);
    plan_rows(p, sums.span, range, count);
  }
  // The run's first frame writes over what an earlier run left. The
  // samples never lie in the run: saying so lets the compiler add many
  // samples at a time.
  std::uint16_t* __restrict run = sums.run;
  if (sums.run_frames == 0) {
    for (std::size_t i = 0; i < count; ++i) run[i] = samples[i];
    // The last sums of four take in zeros past the frame's end.
    run[count] = run[count + 1] = run[count + 2] = 0;
  } else {
    for (std::size_t i = 0; i < count; ++i) run[i] = static_cast<std::uint16_t>(run[i] + samples[i]);
  }
  ++sums.run_frames;
  ++sums.frames;
}

void close_echo(echo_sums& sums, echo_column& column) {
  column.frames = sums.frames;
  if (sums.frames == 0) return;
  end_run(sums);
  column.span = sums.span;
  if (sums.one_plan) {
    // Each row's count is its samples a frame times the frames.
    const echo_row_plan& p = sums.plan;
    const float per_frame = 1.0f / static_cast<float>(sums.frames);
    for (int r = 0; r < PICTURE_ROWS; ++r)
      column.cells[r] = level_of(static_cast<float>(sums.sum[r]) * p.per_sample[r] * per_frame);
  } else {
    for (int r = 0; r < PICTURE_ROWS; ++r) column.cells[r] = mean_of(sums.sum[r], sums.count[r]);
    std::fill(std::begin(sums.count), std::end(sums.count), 0.0);
  }
  std::fill(std::begin(sums.sum), std::end(sums.sum), 0.0);
  column.samples = sums.samples;
  sums.samples = 0;
  sums.frames = 0;
  sums.one_plan = true;
}

void merge_echo(echo_column& into, const echo_column& next) {
  if (next.frames == 0) return;
  if (into.frames == 0) {
    into = next;
    return;
  }
  if (same_span(into.span, next.span)) {
    // The same rows: each cell weighs by the samples of its row, the
    // same in both columns when their frames are alike.
    double a = into.samples;
    double b = next.samples;
    if (a == b) {
      for (int r = 0; r < PICTURE_ROWS; ++r) {
        unsigned sum = into.cells[r] + next.cells[r];
        unsigned half = sum >> 1;
        into.cells[r] = static_cast<unsigned char>(half + (sum & half & 1));
      }
    } else {
      float share = static_cast<float>(a / (a + b));
      for (int r = 0; r < PICTURE_ROWS; ++r)
        into.cells[r] = level_of(into.cells[r] * share + next.cells[r] * (1 - share));
    }
    into.frames += next.frames;
    into.samples = a + b;
    return;
  }
  echo_span span = union_of(into.span, next.span);
  double sum[PICTURE_ROWS] = {};
  double count[PICTURE_ROWS] = {};
  double part_sum[PICTURE_ROWS];
  double part_count[PICTURE_ROWS];
  const echo_column* parts[] = {&into, &next};
  for (const echo_column* c : parts) {
    column_sums(*c, part_sum, part_count);
    spread(part_sum, part_count, c->span, sum, count, span);
  }
  double samples = into.samples + next.samples;
  for (int r = 0; r < PICTURE_ROWS; ++r) into.cells[r] = mean_of(sum[r], count[r]);
  into.frames += next.frames;
  into.span = span;
  into.samples = samples;
}

echo_reach echo_reach_on_span(const echo_column& column, echo_span span) {
  if (column.frames == 0) return {};
  if (same_span(column.span, span)) return {0, PICTURE_ROWS - 1};
  // The column's span in rows of `span`; a row is reached by more than
  // the millionth of it that spread takes for rounding.
  const double height = row_height(span);
  const double a = (static_cast<double>(column.span.upper) - span.upper) / height;
  const double b = (static_cast<double>(column.span.lower) - span.upper) / height;
  int first = clamped_row(std::floor(a + 1e-6), PICTURE_ROWS - 1);
  int last = clamped_row(std::ceil(b - 1e-6) - 1, PICTURE_ROWS - 1);
  return last >= first ? echo_reach{first, last} : echo_reach{};
}

echo_reach echo_on_span(const echo_column& column, echo_span span,
                        unsigned char cells[PICTURE_ROWS]) {
  echo_reach reach = echo_reach_on_span(column, span);
  if (reach.first < 0) {
    std::fill(cells, cells + PICTURE_ROWS, 0);
    return reach;
  }
  // Mostly a bucket's frames span the channel's whole range: its rows are
  // the picture's.
  if (same_span(column.span, span)) {
    std::copy(column.cells, column.cells + PICTURE_ROWS, cells);
    return reach;
  }
  double part_sum[PICTURE_ROWS];
  double part_count[PICTURE_ROWS];
  for (int r = 0; r < PICTURE_ROWS; ++r) {
    part_sum[r] = column.cells[r];
    part_count[r] = 1;
  }
  double sum[PICTURE_ROWS] = {};
  double count[PICTURE_ROWS] = {};
  spread(part_sum, part_count, column.span, sum, count, span);
  for (int r = 0; r < PICTURE_ROWS; ++r) cells[r] = mean_of(sum[r], count[r]);
  return reach;
}

}  // namespace logtrim
