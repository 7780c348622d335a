#pragma once

#include <string>

bool IsSpace(char c);
void Trim(std::string& text);
bool IsNumber(const std::string& text);
bool IsInteger(const std::string& text);
void ToLower(std::string& text);
void ToUpper(std::string& text);
// The value with `decimals` digits after the point ("%.2f" for 2), the same in every locale.
std::string FormatFixed(double value, int decimals);
