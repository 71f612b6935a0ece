/*
 * Trims ASCII white space from both ends of a string view by narrowing the view, without copying
 * any characters.
 */
#include "text/trim.h"

namespace kestrova {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// All-blank input shrinks to an empty view.
std::string_view trim_space(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace kestrova
