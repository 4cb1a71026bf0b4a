// MEDIAN's kernels, written once and stamped out per element type: the
// selection, the NaN squeeze, the median of a set of values, the selecting
// filter (FLOAT, DOUBLE) and the running-histogram filter (BYTE).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "compiler/interp/executive.hpp"
#include "jix_export.h"

namespace jix::median_kernels {

// Floyd-Rivest selection: values[k] gets the value of rank k within
// values[left .. right]; smaller ranks before it, larger after it. Large
// ranges first narrow the range around k by selecting in a sample.
// A pass over a range this long first looks for an interrupt, which leaves
// the order undefined.
constexpr JIX_MEMINT kSelectPollRange = 1 << 16;
template <class T> void select(T *values, JIX_MEMINT left, JIX_MEMINT right, JIX_MEMINT k) {
  while (left < right) {
    if (right - left > kSelectPollRange && interrupt_pending()) return;
    if (right - left > 600) {
      const JIX_MEMINT n = right - left + 1;
      const JIX_MEMINT i = k - left + 1;
      const double z = std::log(static_cast<double>(n));
      const auto s = static_cast<JIX_MEMINT>(0.5 * std::exp(2.0 * z / 3.0));
      const double sign = static_cast<double>(2 * i / n - 1);
      const auto sd = static_cast<JIX_MEMINT>(
          0.1 * std::sqrt(z * static_cast<double>(s) * static_cast<double>(n - s) / static_cast<double>(n)) * sign);
      const JIX_MEMINT lo = std::max(left, k - i * s / n + sd);
      const JIX_MEMINT hi = std::min(right, k + (n - 1) * s / n + sd);
      select(values, lo, hi, k);
    }
    const T t = values[k];
    JIX_MEMINT i = left, j = right;
    std::swap(values[left], values[k]);
    if (t < values[right]) std::swap(values[right], values[left]);
    while (i < j) {
      std::swap(values[i], values[j]);
      ++i;
      --j;
      while (values[i] < t) ++i;
      while (values[j] > t) --j;
    }
    if (values[left] == t) {
      std::swap(values[left], values[j]);
    } else {
      ++j;
      std::swap(values[j], values[right]);
    }
    if (j <= k) left = j + 1;
    if (k <= j) right = j - 1;
  }
}

// Moves the values that are not NaN to the front, in order; their count.
template <class T> JIX_MEMINT squeeze_nan(T *values, JIX_MEMINT n) {
  JIX_MEMINT kept = 0;
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (!std::isnan(values[i])) values[kept++] = values[i];
  return kept;
}

// The median of values[0 .. n - 1] (reordered): the value of rank n / 2, or
// with even and an even n the mean of ranks n / 2 - 1 and n / 2; NaN when n
// is 0.
template <class T> T median_of(T *values, JIX_MEMINT n, bool even) {
  if (n == 0) return std::numeric_limits<T>::quiet_NaN();
  const JIX_MEMINT k = n / 2;
  select(values, JIX_MEMINT{0}, n - 1, k);
  if (!even || n % 2) return values[k];
  const T below = *std::max_element(values, values + k);  // rank k - 1 after selection
  return static_cast<T>((below + values[k]) * T(0.5));
}

// Outputs of a filter between two looks for an interrupt, which stops the
// filter where it is (the rest of the result is left as it was).
constexpr JIX_MEMINT kInterruptPoll = 4096;

// The selecting filter: each window's values (NaNs left out under nan)
// gathered into scratch (room for w * w values) and their median taken.
template <class T>
void filter_select(const T *src, T *dst, T *scratch, JIX_MEMINT w, int n_dim, JIX_MEMINT d0, JIX_MEMINT d1,
                   bool even, bool nan) {
  const JIX_MEMINT h = w / 2;
  const JIX_MEMINT rows = n_dim == 1 ? 1 : d1;
  const JIX_MEMINT y_lo = n_dim == 1 ? 0 : h, y_hi = n_dim == 1 ? 0 : d1 - h - 1;
  const JIX_MEMINT win_rows = n_dim == 1 ? 1 : w;
  std::memcpy(dst, src, static_cast<size_t>(d0 * rows) * sizeof(T));
  for (JIX_MEMINT y = y_lo; y <= y_hi; ++y)
    for (JIX_MEMINT x = h; x <= d0 - h - 1; ++x) {
      if ((x - h) % kInterruptPoll == 0 && interrupt_pending()) return;
      JIX_MEMINT n = 0;
      for (JIX_MEMINT r = 0; r < win_rows; ++r) {
        const T *row = src + (y - (n_dim == 1 ? 0 : h) + r) * d0 + x - h;
        for (JIX_MEMINT c = 0; c < w; ++c)
          if (!nan || !std::isnan(row[c])) scratch[n++] = row[c];
      }
      dst[y * d0 + x] = median_of(scratch, n, even);
    }
}

// The histogram of a BYTE window of size values and the running median:
// the estimate e with g, the count of window values greater than e.
class ByteWindow {
 public:
  ByteWindow(JIX_MEMINT size, bool even) : size_(size), half_(size / 2), even_(even && size % 2 == 0) {}

  // Starts the estimate at e once the first window is in.
  void start(UCHAR e) {
    e_ = e;
    g_ = 0;
    for (int v = e + 1; v < 256; ++v) g_ += count_[v];
  }
  void add(UCHAR v) {
    ++count_[v];
    if (v > e_) ++g_;
  }
  void remove(UCHAR v) {
    --count_[v];
    if (v > e_) --g_;
  }

  // The smallest value with at most size / 2 window values above it (the
  // lower middle value for an even size), or with the even-mean rule the
  // truncated mean of the two middle values.
  UCHAR median() {
    while (e_ > 0 && g_ + count_[e_] <= half_) g_ += count_[e_--];
    while (g_ > half_) g_ -= count_[++e_];
    if (!even_) return static_cast<UCHAR>(e_);
    // e is the value of rank half - 1; the rank half value is e itself when
    // more than half of the values are at or below e, else the next above.
    if (size_ - g_ > half_) return static_cast<UCHAR>(e_);
    int next = e_ + 1;
    while (count_[next] == 0) ++next;
    return static_cast<UCHAR>((e_ + next) / 2);
  }

 private:
  JIX_MEMINT count_[256] = {};
  int e_ = 0;
  JIX_MEMINT g_ = 0;
  JIX_MEMINT size_, half_;
  bool even_;
};

// The running-histogram filter of BYTE data. A line slides one value in and
// one out per output; a plane's window travels the interior rows in
// alternating directions, replacing one column per step along a row and one
// row per step down.
inline void filter_byte(const UCHAR *src, UCHAR *dst, JIX_MEMINT w, int n_dim, JIX_MEMINT d0, JIX_MEMINT d1,
                        bool even) {
  const JIX_MEMINT h = w / 2;
  const JIX_MEMINT rows = n_dim == 1 ? 1 : d1;
  std::memcpy(dst, src, static_cast<size_t>(d0 * rows));
  if (n_dim == 1) {
    if (d0 - 2 * h <= 0) return;
    ByteWindow win(w, even);
    for (JIX_MEMINT i = 0; i < w; ++i) win.add(src[i]);
    win.start(src[h]);
    for (JIX_MEMINT p = h; p <= d0 - h - 1; ++p) {
      if ((p - h) % kInterruptPoll == 0 && interrupt_pending()) return;
      dst[p] = win.median();
      const JIX_MEMINT first = p - h;
      if (first + w < d0) {
        win.add(src[first + w]);
        win.remove(src[first]);
      }
    }
    return;
  }
  if (d0 - 2 * h <= 0 || d1 - 2 * h <= 0) return;
  ByteWindow win(w * w, even);
  for (JIX_MEMINT r = 0; r < w; ++r)
    for (JIX_MEMINT c = 0; c < w; ++c) win.add(src[r * d0 + c]);
  win.start(src[h * d0 + h]);
  const JIX_MEMINT x_lo = h, x_hi = d0 - h - 1;
  // The window's top row is y - h and its first column x - h.
  auto column = [&](JIX_MEMINT top, JIX_MEMINT col, bool in) {
    for (JIX_MEMINT r = 0; r < w; ++r)
      in ? win.add(src[(top + r) * d0 + col]) : win.remove(src[(top + r) * d0 + col]);
  };
  auto row = [&](JIX_MEMINT r, JIX_MEMINT left, bool in) {
    for (JIX_MEMINT c = 0; c < w; ++c) in ? win.add(src[r * d0 + left + c]) : win.remove(src[r * d0 + left + c]);
  };
  bool forward = true;
  JIX_MEMINT x = x_lo;
  for (JIX_MEMINT y = h; y <= d1 - h - 1; ++y) {
    if (interrupt_pending()) return;
    const JIX_MEMINT top = y - h;
    for (;;) {
      dst[y * d0 + x] = win.median();
      if (forward ? x == x_hi : x == x_lo) break;
      if (forward) {
        column(top, x - h + w, true);
        column(top, x - h, false);
        ++x;
      } else {
        column(top, x - h - 1, true);
        column(top, x - h - 1 + w, false);
        --x;
      }
    }
    if (y == d1 - h - 1) break;
    row(top + w, x - h, true);
    row(top, x - h, false);
    forward = !forward;
  }
}

}  // namespace jix::median_kernels
