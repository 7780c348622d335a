#pragma once

#include <string>

bool IsSpace(char c);
void Trim(std::string& text);
bool IsNumber(const std::string& text);
bool IsInteger(const std::string& text);
void ToLower(std::string& text);
void ToUpper(std::string& text);
