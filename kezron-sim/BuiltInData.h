// The built-in demo data set: the text of demo-data.xml, compiled into the library.
#pragma once

namespace KezronSim {

extern const char kBuiltInData[];

} // namespace KezronSim
