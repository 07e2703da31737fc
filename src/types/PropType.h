// Type code of one result property: one type bit, optionally with the NoValue flag.
#pragma once
#include <cstdint>

namespace Mod::Types {

// Keeps a property's value kind and its missing-value mark in one 32-bit word: a Text property
// without a value is 1 | 64 = 65, and masking with ~NoValue brings back 1.
enum class PropType : uint32_t {
    Text = 1,
    Int32 = 2,
    UInt32 = 4,
    Bool = 8,
    Char = 16,
    NoValue = 64,
};

constexpr PropType operator|(PropType a, PropType b) {
    return static_cast<PropType>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr PropType operator&(PropType a, PropType b) {
    return static_cast<PropType>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr PropType operator~(PropType a) {
    return static_cast<PropType>(~static_cast<uint32_t>(a));
}
constexpr PropType& operator&=(PropType& a, PropType b) {
    return a = a & b;
}
constexpr PropType& operator|=(PropType& a, PropType b) {
    return a = a | b;
}
// A scoped enum does not convert to bool, so mask tests need this.
constexpr bool any(PropType a) {
    return static_cast<uint32_t>(a) != 0;
}

} // namespace Mod::Types
