// The two modal boxes: a file-name box and a yes/no question. Each saves the
// rectangle it covers and puts it back before it returns.
#pragma once

#include <string>
#include <string_view>

// The most characters the file-name box holds.
constexpr int kFileNameMaxLen = 25;

// On return `name` holds the confirmed text, or is empty when the user gave up.
void AskFileName(std::string_view title, std::string& name);
// True only for Y or y; N, n and Esc give false.
bool AskYesNo(std::string_view title, std::string_view prompt);
