// One contact of the directory: an organisation, department or person, and
// its telephone number.
//
// Fields are Windows-1251 byte strings exactly as they stand in the database
// file: no conversion, no line breaks, either may be empty, no length limit.
#pragma once

#include <string>

namespace db {

struct Contact {
    std::string name;
    std::string phone;

    friend bool operator==(const Contact&, const Contact&) = default;
};

}  // namespace db
