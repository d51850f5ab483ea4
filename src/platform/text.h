#pragma once

// How texts from outside the program (file names, release-list texts, instrument replies,
// system messages) are shown in log records and on screen. A log record is
// one line: a line feed or carriage return in such a text would start a record of its own, and
// bidirectional or invisible characters could make the line read differently from what it holds.

#include <string>
#include <string_view>

namespace tarmel {

// Characters that show nothing, or move or reorder the text around them: format controls, the
// spaces other than the blank, the line and paragraph separators, the C1 controls, private-use
// characters and noncharacters.
bool is_non_printing(char32_t c);

// Characters that break a line or steer a terminal: the C0 controls, DEL, the C1 controls and the
// line and paragraph separators.
bool is_control(char32_t c);

// Whether every byte of a text is printable ASCII other than the blank ('!' to '~'). A web or
// mail address is written that way (anything else percent-encoded, a host in its xn-- form); one
// holding a control character, white space, an invisible or reordering character or a letter
// outside ASCII is no address a launcher should be handed, whatever its scheme.
bool is_printable_ascii(std::string_view text);

// The debug form of a text: in double quotes, with backslash and double quote preceded by a
// backslash, line feed, carriage return, tab and NUL as \n, \r, \t and \0, every other control
// or non-printing character as \u{hex}, and each byte that is not part of valid UTF-8 as \xhh.
// Printable text stays as it is.
std::string debug_text(std::string_view text);
void append_debug_text(std::string& out, std::string_view text);

// For a text that a record shows without quotes: the same escapes for control and non-printing
// characters and for bytes that are not UTF-8, but backslashes and quotes as they are, so that a
// printable text reads exactly as before.
std::string escaped_text(std::string_view text);

// Only the control characters (`is_control`) escaped as above; everything else, backslashes,
// quotes and bytes that are not UTF-8 included, stays as it is. For a value that must stay on
// its line in a file that others read, where a printable value must read exactly as given.
std::string controls_escaped(std::string_view text);

// A text for the screen: each byte that is not part of valid UTF-8 and each control character
// (`is_control`) becomes U+FFFD, so one value stays one line; everything after it stays, and
// printable text is shown as it is.
std::string display_text(std::string_view text);

}  // namespace tarmel
