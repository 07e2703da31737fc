// Request parameter License: the record, the name and serial-id formats and the fragment.
#include "params/License.h"

#include "FormatWString.h"
#include "xml/Transcode.h"

#include <climits>
#include <string_view>

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace Mod::Params {

namespace {

// One compiled expression, built on first use and only read afterwards (shared by threads;
// a matcher is made per match).
class WholeMatch {
public:
    explicit WholeMatch(std::u16string_view pattern) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString source(false, pattern.data(),
                                        static_cast<int32_t>(pattern.size()));
        pattern_.reset(icu::RegexPattern::compile(source, 0, status));
        if (U_FAILURE(status))
            pattern_.reset();
    }

    bool matches(const std::u16string& text) const {
        if (!pattern_ || text.size() > static_cast<size_t>(INT32_MAX))
            return false;
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString input(false, text.data(), static_cast<int32_t>(text.size()));
        std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(input, status));
        if (U_FAILURE(status) || !matcher)
            return false;
        const bool matched = matcher->matches(status);
        return U_SUCCESS(status) && matched;
    }

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

// Licence-key name: 1 to 260 characters, no control character (C0, DEL, C1).
constexpr std::u16string_view kNamePattern = uR"re([^\u0000-\u001F\u007F-\u009F]{1,260})re";
// Serial id: 1 to 64 of ASCII letters, digits, blank and - _ . : / # +
constexpr std::u16string_view kSerialIdPattern = uR"re([A-Za-z0-9 _.:/#+\-]{1,64})re";

const LicenseData kEmptyData{};

} // namespace

bool License::isLicenseName(const std::u16string& text) {
    static const WholeMatch name(kNamePattern);
    return name.matches(text);
}

bool License::isSerialId(const std::u16string& text) {
    static const WholeMatch serialId(kSerialIdPattern);
    return serialId.matches(text);
}

const char* License::objectNameOf(LicenseKind kind) {
    switch (kind) {
    case LicenseKind::License:
        return "license";
    case LicenseKind::OldLicense:
        return "oldlicense";
    default:
        return "newlicense";
    }
}

bool License::readsPathAndPcName(LicenseKind kind) {
    return kind != LicenseKind::License;
}

License License::fromFields(LicenseKind kind, const LicenseData& fields) {
    auto data = std::make_unique<LicenseData>(fields);
    if (!readsPathAndPcName(kind)) {
        data->path.clear();
        data->pcname.clear();
    }
    return License(std::move(data));
}

License::License(std::unique_ptr<LicenseData> data) : data_(std::move(data)) {}
License::License(License&&) noexcept = default;
License& License::operator=(License&&) noexcept = default;
License::~License() = default;

const LicenseData& License::data() const {
    return data_ ? *data_ : kEmptyData;
}

std::u16string License::toXml() const {
    if (!data_)
        return {};
    const Mod::Xml::Transcode escaper;
    return formatWString(
        u"<licensekey><name>%s</name><serialid>%s</serialid><path>%s</path>"
        u"<pcname>%s</pcname><plugintype>%s</plugintype></licensekey>",
        escaper.escapeAttribute(data_->name), escaper.escapeAttribute(data_->serialid),
        escaper.escapeAttribute(data_->path), escaper.escapeAttribute(data_->pcname),
        Mod::Platform::formatGuid(data_->plugintype));
}

bool License::hasValidName() const {
    return data_ && isLicenseName(data_->name);
}

bool License::hasValidSerialId() const {
    return data_ && (data_->serialid.empty() || isSerialId(data_->serialid));
}

bool License::isValid() const {
    return hasValidName() && hasValidSerialId() && !data_->plugintype.isNil();
}

} // namespace Mod::Params
