// The type of the value that each answer element carries, by element name.
#pragma once
#include "types/PropType.h"

#include <string>

namespace Mod::Library {

// Builds the table; called once while the module loads. The table is also built on first use,
// so look-ups work whether or not this ran.
void initPropTypeTable();
// Kept for the module's start-up and exit order; the table itself lives until static
// destruction.
void destroyPropTypeTable();
// The type of an element's value: exact, case-sensitive look-up; Text for an unknown name.
Mod::Types::PropType propTypeOf(const std::u16string& elementName);

} // namespace Mod::Library
