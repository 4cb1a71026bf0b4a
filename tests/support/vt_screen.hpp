// A small model of a VT100 screen for tests: what a program writes to a
// terminal is fed in, and the rows and the cursor can be read back. It
// knows the sequences the console editor and the core write (cursor
// movement, erasing, carriage return, line feed with scrolling, the wrap at
// the right edge); others are skipped. A UTF-8 character takes the cells
// glibc's wcwidth gives it: a double-width one two (one that would start in
// the last column wraps first, as xterm does), a combining mark none (it
// joins the character before it).
#pragma once

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace jixtest {

class VtScreen {
 public:
  VtScreen(int width, int height)
      : width_(width), height_(height), cells_(static_cast<size_t>(height), Row(static_cast<size_t>(width), " ")) {}

  void feed(const std::string &bytes) {
    for (char c : bytes) feed_byte(static_cast<unsigned char>(c));
  }

  // Row r without its trailing blanks.
  std::string row(int r) const {
    std::string out;
    for (const std::string &cell : cells_[static_cast<size_t>(r)]) out += cell;
    size_t end = out.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : out.substr(0, end + 1);
  }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  int height() const { return height_; }
  // Every row, numbered, for failure messages.
  std::string dump() const {
    std::string out;
    for (int r = 0; r < height_; r++) out += std::to_string(r) + "|" + row(r) + "\n";
    return out + "cursor " + std::to_string(row_) + "," + std::to_string(column_) + "\n";
  }

 private:
  using Row = std::vector<std::string>;

  void feed_byte(unsigned char c) {
    if (!utf8_.empty()) {
      if ((c & 0xC0) == 0x80) {
        utf8_ += static_cast<char>(c);
        if (utf8_.size() == utf8_length_) put(std::exchange(utf8_, std::string()));
        return;
      }
      utf8_.clear();
    }
    if (state_ == State::kOsc) {
      // An operating-system command (a window title) ends at BEL or ESC \.
      if (c == 7)
        state_ = State::kText;
      else if (c == 27)
        state_ = State::kEscape;
      return;
    }
    if (state_ == State::kEscape) {
      state_ = c == '[' ? State::kCsi : c == ']' ? State::kOsc : State::kText;
      params_.clear();
      return;
    }
    if (state_ == State::kCsi) {
      if (c >= 0x40 && c <= 0x7E) {
        state_ = State::kText;
        csi(static_cast<char>(c));
      } else {
        params_ += static_cast<char>(c);
      }
      return;
    }
    switch (c) {
      case 27: state_ = State::kEscape; return;
      case '\r':
        column_ = 0;
        pending_wrap_ = false;
        return;
      case '\n': line_feed(); return;
      case '\b':
        if (column_ > 0) column_--;
        pending_wrap_ = false;
        return;
      case '\t': column_ = std::min(width_ - 1, (column_ / 8 + 1) * 8); return;
      case 7: return;
      default: break;
    }
    if (c < 32) return;
    if (c >= 0xC0) {
      utf8_length_ = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      utf8_ = std::string(1, static_cast<char>(c));
      return;
    }
    put(std::string(1, static_cast<char>(c)));
  }

  static int cell_width(const std::string &cell) {
    if (cell.size() == 1) return 1;
    wchar_t wc = 0;
    mbstate_t state{};
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    const locale_t before = uselocale(utf8);
    const size_t n = mbrtowc(&wc, cell.data(), cell.size(), &state);
    const int w = n == cell.size() ? wcwidth(wc) : 1;
    uselocale(before);
    return w < 0 ? 1 : w;
  }

  void put(const std::string &cell) {
    const int w = cell_width(cell);
    if (w == 0) {
      // A combining mark: onto the cell written last.
      int c = pending_wrap_ ? column_ : column_ - 1;
      while (c > 0 && cells_[static_cast<size_t>(row_)][static_cast<size_t>(c)].empty()) c--;
      if (c >= 0) cells_[static_cast<size_t>(row_)][static_cast<size_t>(c)] += cell;
      return;
    }
    if (pending_wrap_ || (w == 2 && column_ == width_ - 1)) {
      column_ = 0;
      line_feed();
    }
    Row &r = cells_[static_cast<size_t>(row_)];
    r[static_cast<size_t>(column_)] = cell;
    if (w == 2) r[static_cast<size_t>(++column_)].clear();  // the right half reads as nothing
    if (column_ == width_ - 1)
      pending_wrap_ = true;
    else
      column_++;
  }

  void line_feed() {
    pending_wrap_ = false;
    if (row_ == height_ - 1) {
      cells_.erase(cells_.begin());
      cells_.emplace_back(static_cast<size_t>(width_), " ");
    } else {
      row_++;
    }
  }

  int param(size_t index, int fallback) const {
    size_t start = 0;
    for (size_t i = 0; i < index; i++) {
      start = params_.find(';', start);
      if (start == std::string::npos) return fallback;
      start++;
    }
    int n = std::atoi(params_.c_str() + start);
    return n > 0 ? n : fallback;
  }

  void erase(int r, int from_column) {
    // assign(1, ' '): g++ 12 at -O3 reports a false -Wrestrict for cell = " ".
    for (int c = from_column; c < width_; c++) cells_[static_cast<size_t>(r)][static_cast<size_t>(c)].assign(1, ' ');
  }

  void csi(char final) {
    pending_wrap_ = false;
    const int n = param(0, 1);
    switch (final) {
      case 'A': row_ = std::max(0, row_ - n); break;
      case 'B': row_ = std::min(height_ - 1, row_ + n); break;
      case 'C': column_ = std::min(width_ - 1, column_ + n); break;
      case 'D': column_ = std::max(0, column_ - n); break;
      case 'H':
        row_ = std::min(height_ - 1, param(0, 1) - 1);
        column_ = std::min(width_ - 1, param(1, 1) - 1);
        break;
      case 'K': erase(row_, column_); break;
      case 'J':
        if (params_ == "2") {
          for (int r = 0; r < height_; r++) erase(r, 0);
        } else {
          erase(row_, column_);
          for (int r = row_ + 1; r < height_; r++) erase(r, 0);
        }
        break;
      default: break;  // cursor shape and the like
    }
  }

  enum class State { kText, kEscape, kCsi, kOsc };
  int width_, height_;
  std::vector<Row> cells_;
  int row_ = 0, column_ = 0;
  bool pending_wrap_ = false;
  State state_ = State::kText;
  std::string params_;
  std::string utf8_;
  size_t utf8_length_ = 0;
};

}  // namespace jixtest
