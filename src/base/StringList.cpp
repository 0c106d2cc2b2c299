/*
 * Keeps the lines in items_ and a lazily built map from lower-cased name to first index. Add
 * extends the map, Insert marks it stale, and IndexOfName rebuilds it on demand, which is allowed
 * on a const list through the mutable fields.
 */
#include "base/StringList.h"

#include "base/Win1252.h"

namespace korvane {

std::string_view TStringList::NameOf(std::string_view line) {
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

std::string_view TStringList::ValueOf(std::string_view line) {
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

void TStringList::IndexLine(size_t i) const {
  const std::string_view line = items_[i];
  if (line.find('=') == std::string_view::npos) return;  // a line without "=" has no name
  // try_emplace keeps an existing entry, so a duplicate name keeps pointing at its first line.
  index_.try_emplace(LowerCase(NameOf(line)), i);
}

void TStringList::RebuildIndex() const {
  index_.clear();
  for (size_t i = 0; i < items_.size(); ++i) IndexLine(i);
  indexValid_ = true;
}

void TStringList::Add(std::string line) {
  items_.push_back(std::move(line));
  // While the map is stale, appending leaves it stale; the next look-up rebuilds it in full.
  if (indexValid_) IndexLine(items_.size() - 1);
  ++changes_;
}

void TStringList::Insert(size_t index, std::string line) {
  // Any index at or past the end appends.
  if (index >= items_.size()) return Add(std::move(line));
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
  indexValid_ = false;  // positions moved
  ++changes_;
}

void TStringList::Clear() {
  items_.clear();
  index_.clear();
  indexValid_ = true;
  ++changes_;
}

int TStringList::IndexOfName(std::string_view name) const {
  // Rebuilds on the first look-up after an Insert.
  if (!indexValid_) RebuildIndex();
  const auto it = index_.find(LowerCase(name));
  return it == index_.end() ? -1 : static_cast<int>(it->second);
}

std::string TStringList::Value(std::string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : std::string(ValueOf(items_[static_cast<size_t>(i)]));
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  std::string line(name);
  line += '=';
  line += value;
  const int i = IndexOfName(name);
  if (i < 0) return Add(std::move(line));
  // Replaces the whole line, so the name takes the case given here. The lower-cased key is
  // unchanged, so the index stays valid.
  items_[static_cast<size_t>(i)] = std::move(line);
  ++changes_;
}

std::string TStringList::Text() const {
  std::string out;
  size_t size = 0;
  // Two bytes are added per item for the CR LF.
  for (const auto& s : items_) size += s.size() + 2;
  out.reserve(size);
  for (const auto& s : items_) {
    out += s;
    out += "\r\n";
  }
  return out;
}

TStringList TStringList::FromLines(std::string_view text) {
  TStringList lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.Add(std::string(text.substr(start)));
      break;
    }
    lines.Add(std::string(text.substr(start, end - start)));
    // CR LF counts as one break but LF CR as two. Worked case: "a\r\n\r\nb" gives "a", "", "b".
    start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return lines;
}

}  // namespace korvane
