// The result shape of every operation: root keys mapped to lists of records of properties.
#pragma once
#include "types/Enums.h"
#include "types/Prop.h"

#include <cstdint>
#include <deque>
#include <forward_list>
#include <functional>
#include <string>
#include <unordered_map>

namespace Mod::Types {

// How the conversion shapes a root entry; any value but Records is one object.
enum class RootKind : uint32_t {
    Object = 0,
    Records = 1,
};

// Key of a root entry, hashed and compared by its name alone.
class rootProp_t {
public:
    rootProp_t() = default;
    rootProp_t(std::u16string name, RootKind kind) : name_(std::move(name)), kind_(kind) {}
    const std::u16string& name() const { return name_; }
    RootKind kind() const { return kind_; }

private:
    std::u16string name_;
    RootKind kind_ = RootKind::Object;
};

struct RootPropHash {
    size_t operator()(const rootProp_t& key) const {
        return std::hash<std::u16string>()(key.name());
    }
};
struct RootPropEqual {
    bool operator()(const rootProp_t& a, const rootProp_t& b) const { return a.name() == b.name(); }
};

using Record = std::forward_list<prop_t>;
using Records = std::deque<Record>;

} // namespace Mod::Types

using ResultMap = std::unordered_map<Mod::Types::rootProp_t, Mod::Types::Records,
                                     Mod::Types::RootPropHash, Mod::Types::RootPropEqual>;

namespace Mod::Types {

// The result of a notification operation: a map and what it means for the loop.
class extResult_t {
public:
    extResult_t() = default;
    explicit extResult_t(Mod::Enums::NotifyState state) : state_(state) {}
    extResult_t(const extResult_t&) = default;
    extResult_t(extResult_t&& other) noexcept : map(std::move(other.map)), state_(other.state_) {
        other.map.clear();
    }
    extResult_t& operator=(const extResult_t&) = default;
    extResult_t& operator=(extResult_t&& other) noexcept {
        map = std::move(other.map);
        other.map.clear();
        state_ = other.state_;
        return *this;
    }
    Mod::Enums::NotifyState state() const { return state_; }
    void setState(Mod::Enums::NotifyState state) { state_ = state; }

    ResultMap map;

private:
    Mod::Enums::NotifyState state_ = Mod::Enums::NotifyState::None;
};

// The error result: key "result" with one record of exitcode and errortext.
ResultMap makeErrorResult(int32_t exitcode, const std::u16string& errortext);

// True when two maps hold the same keys, record counts and pairwise equal properties.
bool resultMapsEqual(const ResultMap& a, const ResultMap& b);

} // namespace Mod::Types
