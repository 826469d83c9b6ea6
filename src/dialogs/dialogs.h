// The two modal boxes: a file-name box and a yes/no question. Each saves the
// rectangle it covers and puts it back before it returns.
#pragma once

#include <string>
#include <string_view>

// The most characters the file-name box holds.
constexpr int kFileNameMaxLen = 25;

// Whether a character typed into the box stands for itself in the name it
// gives: a backslash and a colon can be typed, but typed they are a path
// separator and a drive.
bool TypesAsItself(unsigned char c);
// Whether the box can hold `name` as it is, so that typing it back names the
// same file: at most kFileNameMaxLen characters, each one typing as itself.
bool BoxHoldsName(std::string_view name);

// On return `name` holds the confirmed text, or is empty when the user gave up.
void AskFileName(std::string_view title, std::string& name);
// True only for Y or y; N, n and Esc give false.
bool AskYesNo(std::string_view title, std::string_view prompt);
