// The boundary between JavaScript values and the module's own values (JavaScript thread only).
#pragma once
#include "platform/Guid.h"
#include "types/ResultMap.h"

#include <cstdint>
#include <forward_list>
#include <string>

#include <nan.h>

namespace Mod::Types {

// The parameter argument: the second argument when the first is a function, else the first;
// undefined when there is none.
v8::Local<v8::Value> argAfterCallback(const Nan::FunctionCallbackInfo<v8::Value>& info);

// A new object with one read-only property per root key.
v8::Local<v8::Object> resultToJsObject(const ResultMap& map);
// The same, releasing each record of the map as soon as it has been converted (the map is
// left with its keys and no records).
v8::Local<v8::Object> resultToJsObject(ResultMap&& map);

// A new string from the text up to its first NUL.
v8::Local<v8::String> toJsString(const std::u16string& text);

// Readers: each sets its target only when the value has the expected type and passes its test.
// A text is read whole, NUL characters included.
void jsValueToWString(v8::Local<v8::Value> value, std::u16string& target);
void jsValueToUtf8String(v8::Local<v8::Value> value, std::string& target);
void jsValueToGuid(v8::Local<v8::Value> value, Mod::Platform::Guid& target);
void jsValueToInt32(v8::Local<v8::Value> value, int32_t& target);
void jsValueToUint16(v8::Local<v8::Value> value, uint16_t& target);
void jsValueToBool(v8::Local<v8::Value> value, bool& target);
// Adds the object elements of an array at the front of the list (so in reverse order).
void jsArrayToObjectList(v8::Local<v8::Value> value,
                         std::forward_list<v8::Local<v8::Object>>& list);

// The property of an object, or undefined when the value is no object or has none, or when a
// read of the current JsReadScope has thrown (then nothing is read).
v8::Local<v8::Value> jsProperty(v8::Local<v8::Value> object, const char* name);

} // namespace Mod::Types
