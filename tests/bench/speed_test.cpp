#include <gtest/gtest.h>

#include <cstdint>

#include "bench/speed.h"

namespace lw {
namespace {

TEST(FormatSpeed, ReadsCharacterForCharacter) {
  const struct {
    uint32_t ms;
    const char* text;
  } kCases[] = {
      {100, "10."},      {800, "1.25"},     {1000, "1."},         {1528, "0.6544"},
      {1600, "0.625"},   {6400, "0.1562"},  {12345, "0.0810"},    {7, "142.8571"},
      {10'000'000, "0.0001"}, {10'000'001, "0"}, {4'294'967'295u, "0"},
      // A whole number keeps its point; cutting is not rounding.
      {16, "62.5"},      {3, "333.3333"},   {2000, "0.5"},        {1, "1000."},
      {3000, "0.3333"},  {40'000, "0.025"},
      // Shorter than one tick: counted as one millisecond.
      {0, "1000."},
  };
  for (const auto& c : kCases) EXPECT_EQ(FormatSpeed(c.ms), c.text) << c.ms << " ms";
}

}  // namespace
}  // namespace lw
