// The text of one line while the rules convert it (engine-internal).
//
// A line is held in one of two forms, and the rules see the same text in both, so each rule
// is written once and never knows which form it works on:
// - a copy: a string that every edit changes;
// - the line's own bytes in the text as read, which take the edits that most lines get
//   without a copy: letters turned where they stand, and one stretch replaced, whose new
//   text is kept beside them. An edit that this form cannot hold, or a read of the whole
//   text after the stretch was replaced, first makes the line a copy (exactly the text it
//   held), and the rules go on with it.
//
// The line's end is not part of the text: ends_line() says whether a line feed follows.
// Positions are byte indices into the text as it is now; a position at or past its end
// reads as the end.
#ifndef TX8CONV_ENGINE_LINE_TEXT_H_
#define TX8CONV_ENGINE_LINE_TEXT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/byte_search.h"

namespace tx8conv {

// A change of a line held in place: the bytes from `begin` to `end` of the line as read
// become `replacement`.
struct LineEdit {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string_view replacement;

  // True when bytes are replaced, not only turned where they stand.
  bool replaces() const { return begin != end || !replacement.empty(); }
};

// Where a line in place keeps the new text of its replaced stretch, with the padding that a
// search reads past it. A longer text makes the line a copy.
struct ReplacementRoom {
  static constexpr std::size_t kCapacity = 128;
  std::array<char, kCapacity + kSearchPadding> bytes{};
  std::size_t size = 0;
  std::string_view text() const { return {bytes.data(), size}; }
};

class LineText {
 public:
  // A copy of `original` in `copy`; `original` must outlive the line (changed() reads it).
  static LineText copied(std::string_view original, bool ends_line, std::string& copy) {
    copy.assign(original);
    LineText line(original, ends_line, copy, nullptr);
    line.copied_ = true;
    return line;
  }

  // The line's own `bytes`, after which kSearchPadding readable bytes follow. A copy, when
  // one is needed, goes into `copy`, and a replaced stretch's new text into `room`.
  static LineText in_place(std::span<char> bytes, bool ends_line, std::string& copy,
                           ReplacementRoom& room) {
    LineText line({bytes.data(), bytes.size()}, ends_line, copy, &room);
    line.bytes_ = bytes;
    return line;
  }

  // in_place for a line where it is known where the words of the scanner begin: bit i of
  // `words` for byte i of the bytes as read.
  static LineText in_place(std::span<char> bytes, bool ends_line, std::string& copy,
                           ReplacementRoom& room, std::uint64_t words) {
    LineText line = in_place(bytes, ends_line, copy, room);
    line.words_ = words;
    line.words_known_ = true;
    return line;
  }

  // True while it is known where the words begin: the text is the bytes as read but for
  // turned letters (which are no letters of words).
  bool knows_words() const { return words_known_; }
  // Where the words begin, bit i for byte i, while knows_words().
  std::uint64_t known_words() const { return words_; }
  // The bytes from `pos` on, while knows_words(): the line's own, then what follows them.
  const char* known_bytes(std::size_t pos) const { return bytes_.data() + pos; }

  std::size_t size() const { return size_; }

  // The byte at `pos`, or '\0' at the end.
  char operator[](std::size_t pos) const {
    if (pos >= size()) return '\0';
    if (copied_) return (*copy_)[pos];
    if (!edited_ || pos < edit_begin_) return bytes_[pos];
    if (pos < inserted_end_) return room_->bytes[pos - edit_begin_];
    return bytes_[as_read(pos)];
  }

  // The position of the first of `kBytes` at or after `pos`, or npos.
  template <char... kBytes>
  std::size_t find(std::size_t pos) const {
    if (copied_) return find_first_byte<kBytes...>(*copy_, pos);
    const std::string_view bytes(bytes_.data(), bytes_.size());
    if (!edited_) return find_first_byte_in_padded<kBytes...>(bytes, pos);
    // Before the stretch, in it, and after it.
    if (pos < edit_begin_) {
      const std::size_t found =
          find_first_byte_in_padded<kBytes...>(bytes.substr(0, edit_begin_), pos);
      if (found != std::string_view::npos) return found;
      pos = edit_begin_;
    }
    if (pos < inserted_end_) {
      const std::size_t found =
          find_first_byte_in_padded<kBytes...>(room_->text(), pos - edit_begin_);
      if (found != std::string_view::npos) return edit_begin_ + found;
      pos = inserted_end_;
    }
    const std::size_t found = find_first_byte_in_padded<kBytes...>(bytes, as_read(pos));
    return found == std::string_view::npos ? found : found + inserted_end_ - edit_end_;
  }

  // find for the letters of an array, such as a rule's stops.
  template <const auto& kLetters>
  std::size_t find_any(std::size_t pos) const {
    return [&]<std::size_t... kIndex>(std::index_sequence<kIndex...>) {
      return find<kLetters[kIndex]...>(pos);
    }
    (std::make_index_sequence<kLetters.size()>());
  }

  // The four bytes from `pos` (what follows the text reading as a line's end), for the
  // scanner's word match: `read` gets them.
  void four_bytes_at(std::size_t pos, std::array<char, 4>& read) {
    if (!copied_ && edited_ && pos + 4 > edit_begin_ && pos < inserted_end_)
      make_copy();  // they would straddle the replaced stretch
    const std::string_view text = copied_ ? std::string_view(*copy_) : std::string_view{};
    if (copied_ && pos + 4 > text.size()) {
      read = {'\n', '\n', '\n', '\n'};
      text.substr(pos).copy(read.data(), 4);
      return;
    }
    // In place, a line's own bytes are followed by its carriage return or line feed.
    const char* at = copied_ ? text.data() + pos
                             : bytes_.data() + (edited_ && pos >= edit_begin_ ? as_read(pos) : pos);
    read = {at[0], at[1], at[2], at[3]};
  }

  // The whole text, which the caller reads at once.
  std::string_view view() {
    if (copied_) return *copy_;
    if (edited_) {
      make_copy();
      return *copy_;
    }
    return {bytes_.data(), bytes_.size()};
  }

  // Turns the letter at `pos` into `to`.
  void turn(std::size_t pos, char to) {
    turned_ = true;
    if (!copied_ && edited_ && pos >= edit_begin_ && pos < inserted_end_) make_copy();
    if (copied_)
      (*copy_)[pos] = to;
    else
      bytes_[edited_ && pos >= edit_begin_ ? as_read(pos) : pos] = to;
  }

  // Replaces the `count` bytes at `pos` by `text`, which must not lie in the line.
  void replace(std::size_t pos, std::size_t count, std::string_view text) {
    if (!copied_ && !edited_ && text.size() <= ReplacementRoom::kCapacity) {
      edited_ = true;
      words_known_ = false;
      size_ = size_ - count + text.size();
      edit_begin_ = pos;
      edit_end_ = pos + count;
      inserted_end_ = pos + text.size();
      room_->size = text.size();
      copy_short(text, room_->bytes.data());
      return;
    }
    if (!copied_) make_copy();
    copy_->replace(pos, count, text);
    size_ = copy_->size();
  }

  bool ends_line() const { return ends_line_; }
  // Gives the line a line feed of its own, as a cycle block has.
  void end_with_line_feed() { ends_line_ = true; }

  // True while the text lies in the line's own bytes (with the edit()).
  bool in_place() const { return !copied_; }
  // The replaced stretch of a line in place (none: an empty edit at 0).
  LineEdit edit() const {
    return edited_ ? LineEdit{edit_begin_, edit_end_, room_->text()} : LineEdit{};
  }

  // True when the text or its line end differs from the line as read.
  bool changed() const {
    if (turned_ || ends_line_ != ended_line_) return true;  // a turned letter stays turned
    if (copied_) return *copy_ != original_;
    return edited_ && room_->text() != original_.substr(edit_begin_, edit_end_ - edit_begin_);
  }

 private:
  LineText(std::string_view original, bool ends_line, std::string& copy, ReplacementRoom* room)
      : original_(original),
        size_(original.size()),
        copy_(&copy),
        room_(room),
        ends_line_(ends_line),
        ended_line_(ends_line) {}

  // Copies `text` to `to`. Mostly a few bytes: up to 16 are copied in two blocks of 8 or 4
  // that overlap as far as needed, where a library call or a loop would cost more.
  static void copy_short(std::string_view text, char* to) {
    const char* from = text.data();
    const std::size_t size = text.size();
    if (size > 16) {
      for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
    } else if (size >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + size - 4, from + size - 4, 4);
    } else {
      for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
    }
  }

  // The position in the bytes as read of `pos`, which lies after the replaced stretch.
  std::size_t as_read(std::size_t pos) const { return edit_end_ + (pos - inserted_end_); }

  void make_copy() {
    const std::string_view bytes(bytes_.data(), bytes_.size());
    if (edited_) {
      copy_->assign(bytes.substr(0, edit_begin_));
      copy_->append(room_->text());
      copy_->append(bytes.substr(edit_end_));
    } else {
      copy_->assign(bytes);
    }
    copied_ = true;
    edited_ = false;
    words_known_ = false;
  }

  std::string_view original_;  // the line as read; in place, its own bytes until one is turned
  std::size_t size_;           // of the text as it is now
  std::string* copy_;
  ReplacementRoom* room_;  // null for a copy
  std::span<char> bytes_;
  std::uint64_t words_ = 0;  // where the words begin in the bytes as read, when words_known_
  std::size_t edit_begin_ = 0;
  std::size_t edit_end_ = 0;
  std::size_t inserted_end_ = 0;  // where the replaced stretch's new text ends
  bool words_known_ = false;      // while the text is the bytes as read but for turned letters
  bool copied_ = false;
  bool edited_ = false;
  bool turned_ = false;
  bool ends_line_;
  bool ended_line_;
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_LINE_TEXT_H_
