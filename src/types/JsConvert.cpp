// Conversion between JavaScript values and the module's texts, numbers, GUIDs and result maps.
#include "types/JsConvert.h"

#include "Validators.h"
#include "platform/FreedMemory.h"
#include "types/JsReadScope.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Mod::Types {

namespace {

v8::Local<v8::String> newString(const char16_t* text, size_t length) {
    v8::MaybeLocal<v8::String> made = v8::String::NewFromTwoByte(
        v8::Isolate::GetCurrent(), reinterpret_cast<const uint16_t*>(text),
        v8::NewStringType::kNormal, static_cast<int>(length));
    v8::Local<v8::String> result;
    // A text beyond the engine's maximum string length becomes the empty string.
    if (!made.ToLocal(&result))
        return Nan::EmptyString();
    return result;
}

size_t lengthToNul(const std::u16string& text) {
    size_t n = text.find(u'\0');
    return n == std::u16string::npos ? text.size() : n;
}

// A string of UTF-16 text, up to the first NUL.
v8::Local<v8::String> newTwoByteString(const char16_t* text, size_t length) {
    const size_t nul = std::u16string_view(text, length).find(u'\0');
    return newString(text, nul == std::u16string_view::npos ? length : nul);
}

// A string of one byte per character (Latin-1), up to the first NUL.
v8::Local<v8::String> newOneByteString(const char* text, size_t length) {
    if (const void* nul = std::memchr(text, '\0', length))
        length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    v8::Local<v8::String> result;
    if (!v8::String::NewFromOneByte(v8::Isolate::GetCurrent(),
                                    reinterpret_cast<const uint8_t*>(text),
                                    v8::NewStringType::kNormal, static_cast<int>(length))
             .ToLocal(&result))
        return Nan::EmptyString();
    return result;
}

// Property names repeat in every record of a list; one string per distinct name and
// conversion keeps the conversion cheap. The properties of a list share their name texts, so a
// name is found by the address of its text first and by the text only when that is new.
class NameCache {
public:
    v8::Local<v8::String> get(const std::u16string& name) {
        if (const auto known = byAddress_.find(&name); known != byAddress_.end())
            return known->second;
        v8::Local<v8::String> made = byText(name);
        byAddress_.emplace(&name, made);
        return made;
    }

private:
    v8::Local<v8::String> byText(const std::u16string& name) {
        auto it = names_.find(name);
        if (it != names_.end())
            return it->second;
        v8::Local<v8::String> made;
        size_t length = lengthToNul(name);
        if (!v8::String::NewFromTwoByte(v8::Isolate::GetCurrent(),
                                        reinterpret_cast<const uint16_t*>(name.data()),
                                        v8::NewStringType::kInternalized, static_cast<int>(length))
                 .ToLocal(&made))
            made = Nan::EmptyString();
        names_.emplace(name, made);
        return made;
    }

    // (Every name text of the map exists when the conversion starts and none is made while it
    // runs, so an address never stands for two names, even where released records free theirs.)
    std::unordered_map<const std::u16string*, v8::Local<v8::String>> byAddress_;
    std::unordered_map<std::u16string, v8::Local<v8::String>> names_;
};

void defineReadOnly(v8::Local<v8::Context> context, v8::Local<v8::Object> target,
                    v8::Local<v8::String> name, v8::Local<v8::Value> value) {
    // The outcome is not looked at.
    (void)target->DefineOwnProperty(context, name, value, v8::ReadOnly).FromMaybe(false);
}

void defineRecord(v8::Local<v8::Context> context, v8::Local<v8::Object> target,
                  const Record& record, NameCache& names) {
    for (const prop_t& prop : record)
        defineReadOnly(context, target, names.get(prop.name()), prop.toV8());
}

// The records of a list mostly hold the same names in the same order. Such a record starts as
// a copy of the one before it, whose properties it then redefines: the copy has the shape of
// the finished record at once, where defining each property anew walks through one shape
// after another.
class RecordMaker {
public:
    RecordMaker(v8::Local<v8::Context> context, NameCache& names)
        : context_(context), names_(names) {}

    v8::Local<v8::Object> make(const Record& record) {
        if (!previous_.IsEmpty() && sameNames(record)) {
            v8::Local<v8::Object> object = previous_->Clone();
            size_t i = 0;
            for (const prop_t& prop : record)
                defineReadOnly(context_, object, nameStrings_[i++], prop.toV8());
            previous_ = object;
            return object;
        }
        v8::Local<v8::Object> object = Nan::New<v8::Object>();
        nameTexts_.clear();
        nameStrings_.clear();
        for (const prop_t& prop : record) {
            v8::Local<v8::String> name = names_.get(prop.name());
            defineReadOnly(context_, object, name, prop.toV8());
            nameTexts_.push_back(&prop.name());
            nameStrings_.push_back(name);
        }
        previous_ = object;
        return object;
    }

private:
    // The same names, by the address of the text they share, in the same order.
    bool sameNames(const Record& record) const {
        size_t i = 0;
        for (const prop_t& prop : record) {
            if (i == nameTexts_.size() || nameTexts_[i] != &prop.name())
                return false;
            ++i;
        }
        return i == nameTexts_.size();
    }

    v8::Local<v8::Context> context_;
    NameCache& names_;
    v8::Local<v8::Object> previous_;
    std::vector<const std::u16string*> nameTexts_;
    std::vector<v8::Local<v8::String>> nameStrings_;
};

} // namespace

v8::Local<v8::Value> argAfterCallback(const Nan::FunctionCallbackInfo<v8::Value>& info) {
    const int callbackCount = (info.Length() >= 1 && info[0]->IsFunction()) ? 1 : 0;
    if (info.Length() > callbackCount)
        return info[callbackCount];
    return Nan::Undefined();
}

v8::Local<v8::String> toJsString(const std::u16string& text) {
    return newString(text.data(), lengthToNul(text));
}

namespace {

// A list of more records than this hands the memory of its released records back to the
// system as it goes: small pieces freed one by one stay with the process's heap otherwise, and
// such a list's map would keep its whole size while its JavaScript objects are made. A shorter
// list's map is small beside those objects, and handing back would cost more than it saves:
// every page handed back faults in again when the heap grows, and the pool threads' free
// memory goes back as well.
constexpr size_t kRecordsKeptWhole = 16384;
// Records released between two handings back, in a list that hands back.
constexpr size_t kRecordsPerReturn = 4096;

// Calls fn with each record in order; with Release, each record goes right after.
template <bool Release, class RecordList, class Fn> void eachRecord(RecordList& records, Fn&& fn) {
    if constexpr (Release) {
        const bool handsBack = records.size() > kRecordsKeptWhole;
        size_t released = 0;
        while (!records.empty()) {
            fn(std::as_const(records.front()));
            records.pop_front();
            if (handsBack && ++released % kRecordsPerReturn == 0)
                Mod::Platform::returnFreedMemory();
        }
    } else {
        for (const Record& record : records)
            fn(record);
    }
}

template <bool Release, class Map> v8::Local<v8::Object> convertMap(Map& map) {
    v8::Local<v8::Object> result = Nan::New<v8::Object>();
    v8::Local<v8::Context> context = Nan::GetCurrentContext();
    NameCache names;
    for (auto& [key, records] : map) {
        if (key.kind() == RootKind::Records) {
            v8::Local<v8::Array> array = Nan::New<v8::Array>(static_cast<int>(records.size()));
            uint32_t index = 0;
            RecordMaker maker(context, names);
            eachRecord<Release>(records, [&](const Record& record) {
                // Defined, not assigned: a setter on Array.prototype never sees a record.
                (void)array->CreateDataProperty(context, index++, maker.make(record))
                    .FromMaybe(false);
            });
            defineReadOnly(context, result, names.get(key.name()), array);
        } else if (key.name().empty()) {
            eachRecord<Release>(records, [&](const Record& record) {
                defineRecord(context, result, record, names);
            });
        } else {
            v8::Local<v8::Object> object = Nan::New<v8::Object>();
            eachRecord<Release>(records, [&](const Record& record) {
                defineRecord(context, object, record, names);
            });
            defineReadOnly(context, result, names.get(key.name()), object);
        }
    }
    return result;
}

} // namespace

v8::Local<v8::Object> resultToJsObject(const ResultMap& map) {
    return convertMap<false>(map);
}

v8::Local<v8::Object> resultToJsObject(ResultMap&& map) {
    return convertMap<true>(map);
}

void jsValueToWString(v8::Local<v8::Value> value, std::u16string& target) {
    if (value.IsEmpty() || !value->IsString())
        return;
    v8::Isolate* isolate = v8::Isolate::GetCurrent();
    v8::Local<v8::String> text = value.As<v8::String>();
    std::u16string copy(static_cast<size_t>(text->Length()), u'\0');
    text->Write(isolate, reinterpret_cast<uint16_t*>(copy.data()), 0, text->Length(),
                v8::String::NO_NULL_TERMINATION);
    // The whole text, a NUL included: whoever puts it into a document must see it.
    target = std::move(copy);
}

void jsValueToUtf8String(v8::Local<v8::Value> value, std::string& target) {
    if (value.IsEmpty() || !value->IsString())
        return;
    Nan::Utf8String utf8(value);
    if (*utf8 == nullptr) {
        target.clear();
        return;
    }
    target.assign(*utf8); // up to the first zero byte
}

void jsValueToGuid(v8::Local<v8::Value> value, Mod::Platform::Guid& target) {
    if (value.IsEmpty() || !value->IsString())
        return;
    if (value.As<v8::String>()->Length() != 38)
        return;
    std::u16string text;
    jsValueToWString(value, text);
    if (text.size() != 38 || !Mod::isGuidString(text.c_str()))
        return;
    Mod::Platform::parseGuid(text, target);
}

void jsValueToInt32(v8::Local<v8::Value> value, int32_t& target) {
    if (!value.IsEmpty() && value->IsInt32())
        target = value.As<v8::Int32>()->Value();
}

void jsValueToUint16(v8::Local<v8::Value> value, uint16_t& target) {
    if (value.IsEmpty() || !value->IsUint32())
        return;
    uint32_t number = value.As<v8::Uint32>()->Value();
    if (number <= 65535)
        target = static_cast<uint16_t>(number);
}

void jsValueToBool(v8::Local<v8::Value> value, bool& target) {
    if (!value.IsEmpty() && value->IsBoolean())
        target = value.As<v8::Boolean>()->Value();
}

void jsArrayToObjectList(v8::Local<v8::Value> value,
                         std::forward_list<v8::Local<v8::Object>>& list) {
    if (value.IsEmpty() || !value->IsArray())
        return;
    v8::Local<v8::Array> array = value.As<v8::Array>();
    v8::Local<v8::Context> context = Nan::GetCurrentContext();
    for (uint32_t i = 0; i < array->Length() && !JsReadScope::failed(); ++i) {
        v8::Local<v8::Value> element;
        if (!array->Get(context, i).ToLocal(&element))
            continue;
        if (element->IsObject())
            list.push_front(element.As<v8::Object>());
    }
}

v8::Local<v8::Value> jsProperty(v8::Local<v8::Value> object, const char* name) {
    // After a getter or trap has thrown, nothing more is read.
    if (object.IsEmpty() || !object->IsObject() || JsReadScope::failed())
        return Nan::Undefined();
    v8::Local<v8::Value> property;
    if (!Nan::Get(object.As<v8::Object>(), Nan::New(name).ToLocalChecked()).ToLocal(&property))
        return Nan::Undefined();
    return property;
}

// prop_t's JavaScript side lives here with the rest of the conversion.
v8::Local<v8::Value> prop_t::toV8() const {
    switch (type_) {
    case PropType::Text:
        if (!textWide_)
            return newOneByteString(textData(), textLength_);
        return newTwoByteString(reinterpret_cast<const char16_t*>(textData()), textLength_);
    case PropType::Int32:
        return Nan::New<v8::Int32>(static_cast<int32_t>(number_));
    case PropType::UInt32:
        return Nan::New<v8::Uint32>(number_);
    case PropType::Bool:
        return Nan::New<v8::Boolean>(byte_ != 0);
    case PropType::Char: {
        const char c = static_cast<char>(byte_);
        return Nan::New<v8::String>(&c, 1).ToLocalChecked();
    }
    default:
        // A property without value carries nothing a caller could read.
        return Nan::Undefined();
    }
}

v8::Local<v8::String> prop_t::toV8Name() const {
    return toJsString(name_);
}

} // namespace Mod::Types
