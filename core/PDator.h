#pragma once

#include "core/PObject.h"

#include <cstdint>
#include <string>

int32_t ParseInt(const std::string& text);
float ParseFloat(const std::string& text);
// Toward zero; what is not a number gives 0 and values beyond 32 bits saturate.
int32_t TruncateToInt(float value);
std::string IntToText(int32_t value);
std::string FloatToText(float value);

// A settings variable: reads, adjusts and prints one program variable from and to text.
class CPDator : public IPObject
{
  public:
    int32_t GetByteSize() const override { return 12; }
    std::string GetTypeName() const override { return "CPDator"; }

    virtual CPDator& Assign(const std::string& text) = 0;
    virtual CPDator& Add(const std::string& text) = 0;
    virtual CPDator& Subtract(const std::string& text) = 0;
    bool Equals(const std::string& text) const { return ToString() == text; }
    bool NotEquals(const std::string& text) const { return !Equals(text); }
    virtual bool IsMultiValued() const { return false; }
    virtual std::string ToString() const = 0;
};

class CPIntDator : public CPDator
{
  public:
    explicit CPIntDator(int32_t* variable) : variable(variable) {}
    CPDator& Assign(const std::string& text) override;
    CPDator& Add(const std::string& text) override;
    CPDator& Subtract(const std::string& text) override;
    std::string ToString() const override { return IntToText(*variable); }

  private:
    int32_t* variable;
};

class CPFloatDator : public CPDator
{
  public:
    explicit CPFloatDator(float* variable) : variable(variable) {}
    CPDator& Assign(const std::string& text) override;
    CPDator& Add(const std::string& text) override;
    CPDator& Subtract(const std::string& text) override;
    std::string ToString() const override { return FloatToText(*variable); }

  private:
    float* variable;
};

// Binds a text setting (a host name) to a fixed-size buffer; not one of the game's keys.
class CPTextDator : public CPDator
{
  public:
    CPTextDator(char* buffer, size_t capacity) : buffer(buffer), capacity(capacity) {}
    CPDator& Assign(const std::string& text) override;
    CPDator& Add(const std::string& text) override { return Assign(ToString() + text); }
    CPDator& Subtract(const std::string&) override { return *this; }
    std::string ToString() const override { return buffer; }

  private:
    char* buffer;
    size_t capacity;
};
