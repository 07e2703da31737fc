// The error-result record and the comparison of two result maps.
#include "types/ResultMap.h"

namespace Mod::Types {

// Builds the one-record map that reports an error, and compares two result maps key by key, record
// by record and property by property.
ResultMap makeErrorResult(int32_t exitcode, const std::u16string& errortext) {
    ResultMap map;
    Record record;
    // Each emplace_front goes before what is already there, so exitcode, added second, is read
    // first.
    record.emplace_front(u"errortext", errortext);
    record.emplace_front(u"exitcode", exitcode);
    map[rootProp_t(u"result", RootKind::Object)].push_back(std::move(record));
    return map;
}

bool resultMapsEqual(const ResultMap& a, const ResultMap& b) {
    if (a.size() != b.size())
        return false;
    // With equal sizes, finding every key of a in b proves the key sets equal, whatever the bucket
    // order.
    for (const auto& [key, records] : a) {
        auto other = b.find(key);
        if (other == b.end() || other->second.size() != records.size())
            return false;
        for (size_t i = 0; i < records.size(); ++i) {
            auto p = records[i].begin();
            auto q = other->second[i].begin();
            for (; p != records[i].end() && q != other->second[i].end(); ++p, ++q)
                if (!p->equals(*q))
                    return false;
            // A forward_list has no size(), so a leftover property on either side is what shows
            // unequal lengths.
            if (p != records[i].end() || q != other->second[i].end())
                return false;
        }
    }
    return true;
}

} // namespace Mod::Types
