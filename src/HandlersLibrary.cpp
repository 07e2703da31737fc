// Handlers of the functions served by the licence-manager facade.
#include "HandlerRegistry.h"

#include "ModuleGlobals.h"
#include "async/Dispatch.h"
#include "params/Entry.h"
#include "types/JsConvert.h"

#include <functional>

using Mod::Async::dispatchCall;
using std::placeholders::_1;

namespace Mod::Handlers {

namespace {

// Always synchronous; a callback is neither read nor called.
NAN_METHOD(isAvailable) {
    // The library is initialised on the JavaScript thread, and the result is set before the
    // function returns. No dispatchCall is involved, so this is the one handler here that sets its
    // return value itself.
    info.GetReturnValue().Set(Nan::New<v8::Boolean>(libraryObject()->initialize()));
}

NAN_METHOD(abortTask) {
    // With no parameter to read, the call info is all that the binding still needs.
    dispatchCall(info, std::bind(&KezLibrary::abortTask, libraryObject(), _1));
}

NAN_METHOD(getVersionInfo) {
    // Converted before the dispatch, so the binding carries a native value and no V8 handle.
    auto filePath = Mod::Params::Entry::fromJs(Mod::Types::argAfterCallback(info),
                                               Mod::Params::EntryKind::FilePath);
    dispatchCall(info,
                 std::bind(&KezLibrary::getVersionInfo, libraryObject(), _1, std::move(filePath)));
}

// Reads the same FilePath entry as getVersionInfo; the two handlers differ in the library method
// they bind.
NAN_METHOD(getFileVersionInfoForPxt) {
    auto filePath = Mod::Params::Entry::fromJs(Mod::Types::argAfterCallback(info),
                                               Mod::Params::EntryKind::FilePath);
    dispatchCall(info, std::bind(&KezLibrary::getFileVersionInfoForPxt, libraryObject(), _1,
                                 std::move(filePath)));
}

} // namespace

// Registration by name is what makes these functions reachable, since the unnamed namespace hides
// them from other files.
const HandlerRegistration registrations[] = {
    {"isAvailable", isAvailable},
    {"abortTask", abortTask},
    {"getVersionInfo", getVersionInfo},
    {"getFileVersionInfoForPxt", getFileVersionInfoForPxt},
};

} // namespace Mod::Handlers
