/*
 * Scans from the start field by field, so finding field n takes n+1 searches, and any missing,
 * empty, too long or cut-off field on the way makes the result empty.
 */
#include "update/extract_field.h"

namespace lw {

std::string ExtractField(std::string_view text, size_t limit, int n) {
  text = text.substr(0, text.find('\0'));
  std::string_view rest = text;
  std::string_view field;
  for (int i = 0; i <= n; ++i) {
    if (rest.empty()) return {};
    const size_t k = rest.find(kFieldEnd);
    if (k == std::string_view::npos || k == 0 || k > kMaxFieldLength || k >= limit) return {};
    field = rest.substr(0, k);
    rest.remove_prefix(k + 1);
  }
  return std::string(field);
}

}  // namespace lw
