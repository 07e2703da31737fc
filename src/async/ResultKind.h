// The four kinds of operation result and how each reaches JavaScript.
#pragma once
#include "async/GuardedCall.h"
#include "types/JsConvert.h"
#include "types/ResultMap.h"

#include <cstddef>
#include <string>
#include <utility>

#include <nan.h>

namespace Mod::Async {

// What a result becomes in JavaScript; an empty handle means "no value".
inline v8::Local<v8::Value> toJsValue(const ResultMap& map) {
    return Mod::Types::resultToJsObject(map);
}
// A map that is no longer needed gives up each record once converted.
inline v8::Local<v8::Value> toJsValue(ResultMap&& map) {
    return Mod::Types::resultToJsObject(std::move(map));
}
inline v8::Local<v8::Value> toJsValue(const Mod::Types::extResult_t& ext) {
    return Mod::Types::resultToJsObject(ext.map);
}
inline v8::Local<v8::Value> toJsValue(const std::u16string& text) {
    return Mod::Types::toJsString(text);
}
inline v8::Local<v8::Value> toJsValue(std::nullptr_t) {
    return v8::Local<v8::Value>();
}

} // namespace Mod::Async
