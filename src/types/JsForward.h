// Forward declarations of the engine's value handles, for headers whose classes are built from
// JavaScript values but must compile without the engine's headers.
#pragma once

namespace v8 {
class Value;
class String;
template <class T> class Local;
} // namespace v8
