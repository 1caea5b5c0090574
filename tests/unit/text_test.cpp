// The bounded text helpers: removing the double quotes from a typed directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "common/text.h"

namespace {

// The text's bytes in a heap block of exactly capacity bytes (plus a guard byte that must stay), unterminated
// when the text fills it, so that a look or a write past capacity is caught here or by the sanitizer.
struct Block {
  Block(const std::string& text, uint32_t capacity) : bytes(std::make_unique<char[]>(capacity + 1)), size(capacity) {
    std::memset(bytes.get(), '#', capacity + 1);
    std::memcpy(bytes.get(), text.data(), std::min<size_t>(text.size() + 1, capacity));
  }
  std::string Text() const { return std::string(bytes.get(), strnlen(bytes.get(), size)); }
  std::unique_ptr<char[]> bytes;
  uint32_t size;
};

TEST(RemoveQuotes, DeletesEveryQuoteWithinTheCapacity) {
  struct Case {
    const char* text;
    uint32_t capacity;
    const char* result;
  };
  const Case cases[] = {
      {"\"C:\\Program Files\\App\"", 256, "C:\\Program Files\\App"},
      {"C:\\My\" \"App", 256, "C:\\My App"},
      {"\"\"\\\\server\\share\"", 256, "\\\\server\\share"},
      {"\"\"\"", 256, ""},
      {"", 256, ""},
      {"C:\\App", 256, "C:\\App"},
      // Exactly full: the terminator is the last byte of the capacity.
      {"\"ab\"", 5, "ab"},
      // No terminator within the capacity: the quotes among its bytes go and the shorter text is terminated.
      {"\"abc\"def", 5, "abc"},
      {"ab\"cdef", 4, "abc"},
      // Without a quote among them the bytes stay as they were, and nothing is written past them.
      {"abcdef", 4, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.capacity));
    Block block(c.text, c.capacity);
    RemoveQuotes(block.bytes.get(), c.capacity);
    EXPECT_EQ(block.Text(), c.result);
    EXPECT_EQ(block.bytes[c.capacity], '#') << "a byte past the capacity was written";
  }
}

}  // namespace
