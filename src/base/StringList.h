// A list of texts with the name=value reading used all over the agent: the name
// ends at the first "=", names compare without regard to case, an absent name
// reads as empty text, and setting a name replaces its first entry or appends one.
// Look-ups go through an index so lists of thousands of tests stay fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvane {

class TStringList {
 public:
  size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const std::string& operator[](size_t i) const { return items_[i]; }
  const std::vector<std::string>& Items() const { return items_; }

  void Add(std::string line);
  void Insert(size_t index, std::string line);
  void Clear();

  // Name=value access.
  int IndexOfName(std::string_view name) const;  // first entry with that name, or -1
  std::string Value(std::string_view name) const;
  void SetValue(std::string_view name, std::string_view value);
  static std::string_view NameOf(std::string_view line);   // text before the first "="
  static std::string_view ValueOf(std::string_view line);  // text after the first "="

  // The items each ended by CR LF, as a list is saved to a file.
  std::string Text() const;
  // The lines of a text: CR LF, LF and CR each end a line; a line break at the
  // very end adds no empty line, so an empty text has no lines.
  static TStringList FromLines(std::string_view text);

  // Grows with every change, so a view can tell when to refresh.
  uint64_t ChangeCount() const { return changes_; }

 private:
  void IndexLine(size_t i) const;
  void RebuildIndex() const;

  std::vector<std::string> items_;
  mutable std::unordered_map<std::string, size_t> index_;  // lower-cased name -> first entry
  mutable bool indexValid_ = true;
  uint64_t changes_ = 0;
};

}  // namespace korvane
