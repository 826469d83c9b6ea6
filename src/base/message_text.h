// Text from outside (a file name, an option's value) as a message may show
// it: one line that no terminal takes as a command, whatever the bytes are.
#pragma once

#include <string>
#include <string_view>

// `bytes` made safe to print as part of a one-line message:
//   - a backslash is "\\", a newline "\n", a tab "\t", and any other C0
//     control or DEL "\xhh";
//   - a byte that is not part of well-formed UTF-8 (a stray continuation
//     byte, a lead byte without its continuations, an overlong form, a
//     surrogate, a code point past U+10FFFF) is "\xhh", each byte of such a
//     sequence on its own;
//   - the C1 controls U+0080..U+009F and the line and paragraph separators
//     U+2028 and U+2029 are "\uhhhh".
// Hex digits are lower case. Every other character, ASCII or well-formed
// UTF-8, is kept as it is, so a name in any script reads as it is.
std::string PrintableText(std::string_view bytes);
