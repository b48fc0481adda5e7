// Text for the JSON documents the program prints.
#pragma once
#include <string>

// A JSON string, quotes included; bytes that are not UTF-8 become U+FFFD, so the
// document stays valid whatever the text holds (a manager's own error line, say).
std::string JsonString(const std::string& text);
