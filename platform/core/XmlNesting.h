#pragma once
// How deep the elements of a markup file nest, found without parsing it. Every reader of a
// file a player can edit (levels, prefabs, GUI scenes) refuses files nested deeper than
// kMaxNestingDepth before building anything: RapidXML and our own readers recurse once per
// level, so a file of a few megabytes of nested elements would otherwise exhaust the stack.
#include <string_view>

namespace Brenmor::Core {

// Deepest nesting a readable file may have; the root element is level 1. Real levels,
// prefabs and scenes stay below 20.
constexpr int kMaxNestingDepth = 128;

// The 1-based line of the first element opened deeper than iMaxDepth, or 0 when none is.
// Comments, CDATA sections, processing instructions, declarations and quoted attribute
// values are skipped; "<x/>" opens nothing. Text the scan cannot follow (an unclosed tag
// or comment) ends the scan: the parser reports that itself.
int FindXmlTooDeep(std::string_view text, int iMaxDepth = kMaxNestingDepth);

} // namespace Brenmor::Core
